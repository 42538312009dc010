#ifndef Tarvo_FastInfoset_BitStreamReader_INCLUDED
#define Tarvo_FastInfoset_BitStreamReader_INCLUDED

#include "Tarvo/Bugcheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <string>

namespace Tarvo {
namespace FastInfoset {

/// Hands out bits, most significant first, from an input stream (read in
/// blocks of 1024 bytes) or from a block of memory (read in place, never
/// copied and never read beyond its end).
///
/// Every read and peek returns the data flag: false when the source could
/// not supply the bits asked for. A read that runs past the end reports false
/// itself and still advances the position, so that bitPosition() keeps
/// matching what the caller consumed; a peek reports false only when no
/// unread bit is left (missing bits read as 0), so that a short final
/// construct can still be inspected.
class BitStreamReader
{
public:
    static constexpr unsigned int BUFFER_SIZE = 1024;

    /// Stream mode; nothing is read before the first read.
    explicit BitStreamReader(std::istream& istr);
    /// Memory mode over size bytes at data, which must outlive the reader.
    BitStreamReader(const char* data, unsigned long size);
    ~BitStreamReader();

    BitStreamReader(const BitStreamReader&) = delete;
    BitStreamReader& operator=(const BitStreamReader&) = delete;

    bool read(bool& bit);
    /// The next 1 to 8 bits, right-aligned, without advancing.
    bool peek(unsigned char& value, int numOfBits);
    /// Advances past numOfBits bits without looking at them.
    void skip(int numOfBits);
    /// The next 1 to 16 (32, 64) bits as an unsigned number.
    bool read(unsigned short& value, int numOfBits);
    bool read(unsigned int& value, int numOfBits);
    bool read(unsigned long long& value, int numOfBits);
    /// Replaces the contents of bytes with the next count bytes. Memory is
    /// claimed only as the data arrives, so a count that the input cannot
    /// satisfy fails without allocating it.
    bool read(std::string& bytes, unsigned long count);

    /// Bits consumed in the current byte, 0 (aligned) to 7.
    unsigned int bitPosition() const { return static_cast<unsigned int>(_bitPos & 7); }

    /// The byte that holds the read position and those after it that are
    /// buffered (memory mode: the rest of the block), with their number in
    /// count; null with count 0 when none is. For a caller that decodes bytes
    /// in place and then steps over them with skipAtHand(): the pointer
    /// stands until the next read, peek or skip() (skipAtHand() moves the
    /// position only).
    const unsigned char* bytesAtHand(std::size_t& count) const
    {
        if (_bitPos >= _bufferBits)
        {
            count = 0;
            return nullptr;
        }
        count = (_bufferBits - _bitPos + 7) >> 3;
        return _buffer + (_bitPos >> 3);
    }
    /// Advances past numOfBits bits of the bytes bytesAtHand() gave: skip()
    /// for bits known to be buffered.
    void skipAtHand(std::size_t numOfBits)
    {
        tarvo_assert_dbg(_bitPos + numOfBits <= _bufferBits);
        _bitPos += numOfBits;
    }

private:
    /// Keeps the unread bytes, moved to the start of the buffer, and fills
    /// the rest from the stream when fewer than numOfBits bits are buffered.
    void refillBufferIfLessThanImpl(int numOfBits);
    std::size_t remainingBits() const { return _bitPos < _bufferBits ? _bufferBits - _bitPos : 0; }
    /// Makes numOfBits bits available if the source has them; false otherwise.
    bool ensure(unsigned int numOfBits);
    /// The next n (1 to 56) bits at the read position, without advancing;
    /// bits beyond the valid data read as 0.
    std::uint64_t extract(unsigned int n) const;
    /// Reads n (1 to 56) bits and advances.
    bool take(std::uint64_t& value, unsigned int n);
    std::size_t fill(unsigned char* pDest, std::size_t count);
    bool readBytes(std::string& bytes, unsigned long count);
    bool readAligned(std::string& bytes, unsigned long count);

    std::istream*        _pIstr;      // stream mode source, null in memory mode; not owned
    std::size_t          _bufferBits; // valid bits in _buffer, a multiple of 8
    std::size_t          _bitPos;     // next bit to read, counted from the start of _buffer; beyond _bufferBits after reading past the end
    const unsigned char* _buffer;     // stream mode: _pBlock; memory mode: the caller's data
    unsigned char*       _pBlock;     // the block the reader owns in stream mode, else null
    std::size_t          _loadEnd;    // bytes of _buffer that may be loaded eight at a time
};


//
// inlines
//

inline std::uint64_t BitStreamReader::extract(unsigned int n) const
{
    const std::size_t byte = _bitPos >> 3;
    const unsigned int offset = static_cast<unsigned int>(_bitPos & 7);
    std::uint64_t acc;
    if (byte + 8 <= _loadEnd)
    {
        std::memcpy(&acc, _buffer + byte, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        acc = __builtin_bswap64(acc);
#endif
    }
    else
    {
        const std::size_t validBytes = _bufferBits >> 3;
        acc = 0;
        for (std::size_t i = byte; i < byte + 8; ++i)
            acc = (acc << 8) | (i < validBytes ? _buffer[i] : 0u);
    }
    return (acc << offset) >> (64 - n);
}

inline bool BitStreamReader::ensure(unsigned int numOfBits)
{
    if (remainingBits() >= numOfBits) return true;
    refillBufferIfLessThanImpl(static_cast<int>(numOfBits));
    return remainingBits() >= numOfBits;
}

inline bool BitStreamReader::take(std::uint64_t& value, unsigned int n)
{
    tarvo_assert_dbg(n >= 1 && n <= 56);
    if (_bitPos + n <= _bufferBits)
    {
        value = extract(n);
        _bitPos += n;
        return true;
    }
    // Past the end the position still advances, so that bitPosition() keeps
    // telling the layout that the caller expects.
    const bool ok = ensure(n);
    value = extract(n);
    _bitPos += n;
    return ok;
}

inline bool BitStreamReader::read(bool& bit)
{
    std::uint64_t v;
    const bool ok = take(v, 1);
    bit = v != 0;
    return ok;
}

inline bool BitStreamReader::peek(unsigned char& value, int numOfBits)
{
    const unsigned int n = static_cast<unsigned int>(numOfBits);
    tarvo_assert_dbg(n >= 1 && n <= 8);
    if (remainingBits() < n) refillBufferIfLessThanImpl(numOfBits);
    value = static_cast<unsigned char>(extract(n));
    return remainingBits() > 0;
}

inline bool BitStreamReader::read(unsigned short& value, int numOfBits)
{
    std::uint64_t v;
    const bool ok = take(v, static_cast<unsigned int>(numOfBits));
    value = static_cast<unsigned short>(v);
    return ok;
}

inline bool BitStreamReader::read(unsigned int& value, int numOfBits)
{
    std::uint64_t v;
    const bool ok = take(v, static_cast<unsigned int>(numOfBits));
    value = static_cast<unsigned int>(v);
    return ok;
}

inline bool BitStreamReader::read(unsigned long long& value, int numOfBits)
{
    const unsigned int n = static_cast<unsigned int>(numOfBits);
    if (n <= 32)
    {
        std::uint64_t v;
        const bool ok = take(v, n);
        value = v;
        return ok;
    }
    std::uint64_t high, low;
    const bool okHigh = take(high, n - 32);
    const bool okLow = take(low, 32);
    value = (high << 32) | low;
    return okHigh && okLow;
}

inline bool BitStreamReader::read(std::string& bytes, unsigned long count)
{
    if ((_bitPos & 7) == 0 && std::size_t(count) * 8 <= remainingBits())
    {
        bytes.assign(reinterpret_cast<const char*>(_buffer + (_bitPos >> 3)), count);
        _bitPos += std::size_t(count) * 8;
        return true;
    }
    return readBytes(bytes, count);
}

inline void BitStreamReader::skip(int numOfBits)
{
    const std::size_t n = static_cast<std::size_t>(numOfBits);
    if (_bitPos + n < _bufferBits || !_pIstr)
    {
        _bitPos += n;
        return;
    }
    std::uint64_t ignored;
    unsigned int rest = static_cast<unsigned int>(n);
    while (rest > 0)
    {
        const unsigned int step = rest < 32 ? rest : 32;
        if (!take(ignored, step)) return;
        rest -= step;
    }
}

} } // namespace Tarvo::FastInfoset

#endif
