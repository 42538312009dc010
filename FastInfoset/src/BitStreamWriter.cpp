/*
 * Packs bits and octets, most significant bit first, and passes them to the stream buffer of a
 * std::ostream. An unfinished byte waits in _buffer[0], with _bitCount telling how many of its
 * high bits are taken. With a block, whole bytes gather in memory until flushBlock() or stage()
 * passes them on; without one they go straight to the stream buffer. A failed write shows as
 * badbit on the stream, not as a return value. complete() pads the last byte and pushes everything
 * out.
 */
#include "Tarvo/FastInfoset/BitStreamWriter.h"

namespace Tarvo {
namespace FastInfoset {

BitStreamWriter::BitStreamWriter(std::ostream& ostr, bool paddingBit):
    _pOstr(&ostr), _pBuf(ostr.rdbuf()), _paddingBit(paddingBit), _bitCount(0), _buffer(),
    _blockSize(0), _pNext(nullptr), _pEnd(nullptr)
{
}

// A bufferSize of 0 leaves the writer without a block; 1 to 63 are raised to 64.
BitStreamWriter::BitStreamWriter(std::ostream& ostr, bool paddingBit, std::size_t bufferSize):
    _pOstr(&ostr), _pBuf(ostr.rdbuf()), _paddingBit(paddingBit), _bitCount(0), _buffer(),
    _blockSize(0), _pNext(nullptr), _pEnd(nullptr)
{
    // The fast paths store eight bytes at a time, so a block holds at least that.
    if (bufferSize > 0)
    {
        _blockSize = bufferSize < 64 ? 64 : bufferSize;
        _ptrBlock.reset(new char[_blockSize]);
        _pNext = _ptrBlock.get();
        _pEnd = _pNext + _blockSize;
    }
}

// The stream is still written to and flushed here, so it must outlive the writer.
BitStreamWriter::~BitStreamWriter()
{
    try
    {
        complete(_paddingBit);
    }
    catch (...)
    {
        // A stream that throws on flush must not end the process from a destructor.
    }
}

void BitStreamWriter::complete(bool bit)
{
    // With 3 bits pending, 5 padding bits finish the byte. Padding comes first because the
    // finished byte may land in the block, which has to be emptied before the stream is flushed.
    if (_bitCount != 0) writeBits(static_cast<int>(8 - _bitCount), bit);
    flushBlock();
    _pOstr->flush();
}

void BitStreamWriter::setOutputStream(std::ostream& ostr)
{
    // Staged bytes belong to the old stream, so they leave before the pointers change. The bits of
    // an unfinished byte stay pending and go to the new stream.
    flushBlock();
    _pOstr = &ostr;
    _pBuf = ostr.rdbuf();
}

void BitStreamWriter::emit(const char* data, std::streamsize length)
{
    if (_ptrBlock)
    {
        const std::size_t n = static_cast<std::size_t>(length);
        if (n <= room())
        {
            std::memcpy(_pNext, data, n);
            _pNext += n;
        }
        else
        {
            stage(data, n);
        }
        return;
    }
    if (!_pBuf || _pBuf->sputn(data, length) != length)
        _pOstr->setstate(std::ios_base::badbit);
}

void BitStreamWriter::writeFullBytesImpl(unsigned int bytes)
{
    if (_ptrBlock)
    {
        emit(reinterpret_cast<const char*>(_buffer), static_cast<std::streamsize>(bytes));
        return;
    }
    // At most nine bytes: put one by one through the stream buffer's inline path.
    if (!_pBuf)
    {
        _pOstr->setstate(std::ios_base::badbit);
        return;
    }
    for (unsigned int i = 0; i < bytes; ++i)
    {
        if (_pBuf->sputc(static_cast<char>(_buffer[i])) == std::streambuf::traits_type::eof())
        {
            _pOstr->setstate(std::ios_base::badbit);
            return;
        }
    }
}

void BitStreamWriter::emitWhole(std::uint64_t value, unsigned int bytes)
{
    if (bytes == 1)
    {
        // The single byte borrows _buffer[0], so no bits may be pending here. It is cleared
        // afterwards because appendBytes() ORs the next bits into it.
        _buffer[0] = static_cast<unsigned char>(value);
        writeFullBytesImpl(1);
        _buffer[0] = 0;
        return;
    }
    char out[8];
    for (unsigned int i = 0; i < bytes; ++i)
        out[i] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
    emit(out, static_cast<std::streamsize>(bytes));
}

void BitStreamWriter::writeBytes(const char* data, unsigned long length)
{
    if (_bitCount == 0)
    {
        if (length > 16 || !_pBuf || _ptrBlock)
        {
            emit(data, static_cast<std::streamsize>(length));
            return;
        }
        // A few octets: the stream buffer's inline path costs less than its virtual bulk copy.
        std::streambuf* const pBuf = _pBuf;
        for (unsigned long i = 0; i < length; ++i)
        {
            if (pBuf->sputc(data[i]) == std::streambuf::traits_type::eof())
            {
                _pOstr->setstate(std::ios_base::badbit);
                return;
            }
        }
        return;
    }
    // Unaligned: every byte straddles two output bytes.
    const unsigned int shift = _bitCount;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    // With 3 bits pending, each output byte ends with the 5 high bits of an input byte, whose 3
    // low bits become the new pending ones. Only whole bytes are added, so _bitCount stays as it
    // is.
    unsigned char pending = _buffer[0];
    if (length <= room())
    {
        auto* out = reinterpret_cast<unsigned char*>(_pNext);
        for (unsigned long i = 0; i < length; ++i)
        {
            out[i] = static_cast<unsigned char>(pending | (p[i] >> shift));
            pending = static_cast<unsigned char>(p[i] << (8 - shift));
        }
        _pNext += length;
        _buffer[0] = pending;
        return;
    }
    unsigned char out[256];
    while (length > 0)
    {
        const unsigned long chunk = length < sizeof(out) ? length : sizeof(out);
        for (unsigned long i = 0; i < chunk; ++i)
        {
            out[i] = static_cast<unsigned char>(pending | (p[i] >> shift));
            pending = static_cast<unsigned char>(p[i] << (8 - shift));
        }
        emit(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(chunk));
        p += chunk;
        length -= chunk;
    }
    _buffer[0] = pending;
}

// Needs n of at least 8 - _bitCount, and no bit of value set above the lowest n, as it could be
// ORed over pending bits. With 3 bits pending and n = 20, rest is 15 and k is 2: five bits fill
// the current byte, eight make the next, and seven stay pending.
void BitStreamWriter::appendBytes(std::uint64_t value, unsigned int n)
{
    // Fill the current byte, then whole bytes; what is left starts a new pending byte.
    unsigned int rest = (n - (8 - _bitCount)) & 63; // at most 63: seven more whole bytes
    const unsigned int k = 1 + rest / 8;
    _buffer[0] = static_cast<unsigned char>(_buffer[0] | (value >> rest));
    for (unsigned int i = 1; i < k; ++i)
        _buffer[i] = static_cast<unsigned char>(value >> (rest - 8 * i));
    rest &= 7;
    writeFullBytesImpl(k);
    _buffer[0] = rest ? static_cast<unsigned char>(value << (8 - rest)) : 0;
    _bitCount = rest;
}

void BitStreamWriter::flushBlock()
{
    if (!_ptrBlock || _pNext == _ptrBlock.get()) return;
    const std::streamsize length = _pNext - _ptrBlock.get();
    // Reset before the write, so that a stream buffer that throws is not given the same bytes
    // again when the destructor runs complete().
    _pNext = _ptrBlock.get();
    if (!_pBuf || _pBuf->sputn(_ptrBlock.get(), length) != length)
        _pOstr->setstate(std::ios_base::badbit);
}

void BitStreamWriter::stage(const char* data, std::size_t length)
{
    flushBlock();
    if (length >= _blockSize)
    {
        if (!_pBuf || _pBuf->sputn(data, static_cast<std::streamsize>(length)) != static_cast<std::streamsize>(length))
            _pOstr->setstate(std::ios_base::badbit);
        return;
    }
    std::memcpy(_pNext, data, length);
    _pNext += length;
}

} } // namespace Tarvo::FastInfoset
