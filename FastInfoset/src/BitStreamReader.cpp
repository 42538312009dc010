#include "Tarvo/FastInfoset/BitStreamReader.h"

#include <algorithm>

namespace Tarvo {
namespace FastInfoset {

namespace {
    // Slack behind the stream block lets extract() load eight bytes anywhere in it.
    const std::size_t LOAD_SLACK = 8;
}

BitStreamReader::BitStreamReader(std::istream& istr):
    _pIstr(&istr),
    _bufferBits(0),
    _bitPos(0),
    _buffer(nullptr),
    _pBlock(new unsigned char[BUFFER_SIZE + LOAD_SLACK]()),
    _loadEnd(BUFFER_SIZE + LOAD_SLACK)
{
    _buffer = _pBlock;
}

BitStreamReader::BitStreamReader(const char* data, unsigned long size):
    _pIstr(nullptr),
    _bufferBits(data ? std::size_t(size) * 8 : 0),
    _bitPos(0),
    _buffer(reinterpret_cast<const unsigned char*>(data)),
    _pBlock(nullptr),
    _loadEnd(data ? size : 0)
{
}

BitStreamReader::~BitStreamReader()
{
    delete [] _pBlock;
}

std::size_t BitStreamReader::fill(unsigned char* pDest, std::size_t count)
{
    if (count == 0 || !_pIstr->good()) return 0;
    _pIstr->read(reinterpret_cast<char*>(pDest), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(_pIstr->gcount());
}

void BitStreamReader::refillBufferIfLessThanImpl(int numOfBits)
{
    if (!_pIstr || remainingBits() >= static_cast<std::size_t>(numOfBits)) return;
    std::size_t keep = 0;
    if (_bitPos >= _bufferBits)
    {
        // Everything is consumed; bits skipped beyond the block are skipped in the next one.
        _bitPos -= _bufferBits;
    }
    else
    {
        // Keep the bytes that hold unread bits, the partly read one included.
        const std::size_t first = _bitPos >> 3;
        keep = (_bufferBits >> 3) - first;
        if (first > 0) std::memmove(_pBlock, _pBlock + first, keep);
        _bitPos &= 7;
    }
    const std::size_t got = fill(_pBlock + keep, BUFFER_SIZE - keep);
    std::fill(_pBlock + keep + got, _pBlock + keep + got + LOAD_SLACK, 0);
    _bufferBits = (keep + got) * 8;
}

bool BitStreamReader::readBytes(std::string& bytes, unsigned long count)
{
    bytes.clear();
    if (count == 0) return true;
    if ((_bitPos & 7) == 0) return readAligned(bytes, count);

    // Unaligned: every byte is taken from two buffered bytes.
    const unsigned int shift = static_cast<unsigned int>(_bitPos & 7);
    while (count > 0)
    {
        if (!ensure(8))
        {
            _bitPos += std::size_t(count) * 8;
            return false;
        }
        const std::size_t n = std::min<std::size_t>(count, remainingBits() / 8);
        const unsigned char* p = _buffer + (_bitPos >> 3);
        const std::size_t start = bytes.size();
        bytes.resize(start + n);
        for (std::size_t i = 0; i < n; ++i)
            bytes[start + i] = static_cast<char>((p[i] << shift) | (p[i + 1] >> (8 - shift)));
        _bitPos += n * 8;
        count -= n;
    }
    return true;
}

bool BitStreamReader::readAligned(std::string& bytes, unsigned long count)
{
    const std::size_t buffered = remainingBits() / 8;
    if (!_pIstr)
    {
        // The whole input is in memory: a count beyond it fails before anything is copied.
        if (count > buffered)
        {
            _bitPos += std::size_t(count) * 8;
            return false;
        }
        bytes.assign(reinterpret_cast<const char*>(_buffer + (_bitPos >> 3)), count);
        _bitPos += std::size_t(count) * 8;
        return true;
    }

    const std::size_t fromBuffer = std::min<std::size_t>(count, buffered);
    bytes.assign(reinterpret_cast<const char*>(_buffer + (_bitPos >> 3)), fromBuffer);
    _bitPos += fromBuffer * 8;
    std::size_t missing = count - fromBuffer;
    if (missing == 0) return true;

    // The rest comes straight from the stream, in pieces that grow with what
    // has arrived, so memory follows the data rather than the announced count.
    std::size_t piece = BUFFER_SIZE * 64;
    while (missing > 0)
    {
        const std::size_t want = std::min(missing, piece);
        const std::size_t start = bytes.size();
        bytes.resize(start + want);
        const std::size_t got = fill(reinterpret_cast<unsigned char*>(&bytes[start]), want);
        bytes.resize(start + got);
        if (got < want)
        {
            _bufferBits = 0;
            _bitPos = 0;
            return false;
        }
        missing -= got;
        piece = std::max(piece, bytes.size());
    }
    // Everything buffered was consumed; the next read refills.
    _bufferBits = 0;
    _bitPos = 0;
    return true;
}

} } // namespace Tarvo::FastInfoset
