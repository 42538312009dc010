#ifndef Tarvo_FastInfoset_BitStreamWriter_INCLUDED
#define Tarvo_FastInfoset_BitStreamWriter_INCLUDED

#include "Tarvo/Bugcheck.h"
#include "Tarvo/FastInfoset/Utility.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

namespace Tarvo {
namespace FastInfoset {

/// Collects bits, most significant first, and hands every completed byte to
/// an output stream at once. At most 7 bits are pending between calls.
///
/// The short writes are always inlined: a document writer makes millions of
/// them, each a few instructions once its bit count is known, and a call
/// would cost more than the write.
///
/// A buffered writer (constructed with a buffer size) collects the completed
/// bytes in a block of its own instead and hands them over in one call when
/// the block is full, by complete() and at destruction: a document writer
/// produces many short constructs, and one stream call each would cost more
/// than the constructs themselves.
///
/// The writer talks to the buffer the stream has at construction directly
/// (a failed write still sets badbit on the stream) and does not inspect the
/// stream's state otherwise. Destroying the writer completes a partly filled last byte with
/// the padding bit given at construction.
class BitStreamWriter
{
public:
    BitStreamWriter(std::ostream& ostr, bool paddingBit);
    /// Buffered, with a block of bufferSize bytes; 0 is the writer above.
    BitStreamWriter(std::ostream& ostr, bool paddingBit, std::size_t bufferSize);
    virtual ~BitStreamWriter();

    BitStreamWriter(const BitStreamWriter&) = delete;
    BitStreamWriter& operator=(const BitStreamWriter&) = delete;

    /// Appends one bit.
    [[gnu::always_inline]] void write(bool bit);
    /// Appends count copies of bit; nothing when count <= 0.
    void writeBits(int count, bool bit);
    /// Append the low numOfBits bits of value, most significant first.
    [[gnu::always_inline]] void write(signed char value, int numOfBits);
    [[gnu::always_inline]] void write(short value, int numOfBits);
    [[gnu::always_inline]] void write(int value, int numOfBits);
    [[gnu::always_inline]] void write(long long value, int numOfBits);
    /// Appends length bytes; nothing when length is 0 or data is null.
    [[gnu::always_inline]] void write(const char* data, unsigned long length);
    /// Appends the bytes of the string.
    void write(const std::string& bytes);
    /// Appends a NUL-terminated string without its NUL; nothing when null.
    void write(const char* cstr);

    /// Pads the current byte with bit up to the byte boundary, hands every
    /// byte to the stream, then flushes it.
    void complete(bool bit);

    /// Hands every completed byte to the current stream and writes to ostr
    /// (not owned) from then on; the bits of an incomplete byte go to ostr.
    void setOutputStream(std::ostream& ostr);

    /// Bits pending in the current byte, 0 (aligned) to 7.
    unsigned int bitPosition() const { return _bitCount; }

private:
    /// Appends the low numOfBits (1 to 64) bits of value.
    [[gnu::always_inline]] void append(std::uint64_t value, int numOfBits);
    /// append() for n bits that complete the current byte, byte by byte.
    void appendBytes(std::uint64_t value, unsigned int n);
    /// Writes a value that fills whole bytes at position 0, in one call.
    [[gnu::always_inline]] void writeWhole(std::uint64_t value, unsigned int bytes);
    /// writeWhole() for a block without room, or unbuffered.
    void emitWhole(std::uint64_t value, unsigned int bytes);
    /// Hands the first bytes of _buffer, completed by the bit loop, to the stream.
    void writeFullBytesImpl(unsigned int bytes);
    /// write(data, length) for bytes that do not go straight into the block.
    void writeBytes(const char* data, unsigned long length);
    /// Hands completed bytes on in one call: into the block when buffered.
    void emit(const char* data, std::streamsize length);
    /// Room left in the block; always 0 when unbuffered, so that every fast
    /// path below falls through to the stream calls.
    std::size_t room() const { return static_cast<std::size_t>(_pEnd - _pNext); }
    /// Copies bytes into a block that cannot take them: flushes it first, and
    /// hands a run as long as the block itself straight to the stream.
    void stage(const char* data, std::size_t length);
    /// Hands the block's bytes to the stream.
    void flushBlock();

    /// Stores the 8 bytes of value at p, most significant first.
    static void storeBigEndian(char* p, std::uint64_t value);

    std::ostream* _pOstr;      // not owned
    std::streambuf* _pBuf;     // the stream's buffer when it was set; not owned
    bool          _paddingBit;
    std::uint32_t _bitCount;   // pending bits in _buffer[0], 0 to 7 between calls
    unsigned char _buffer[10]; // _buffer[0] holds the pending bits, high bits first; the rest is staging
    std::unique_ptr<char[]> _ptrBlock; // buffered: the completed bytes not yet handed over; else null
    std::size_t   _blockSize;
    char*         _pNext;      // next free byte of the block
    char*         _pEnd;       // end of the block
};


//
// inlines
//

inline void BitStreamWriter::storeBigEndian(char* p, std::uint64_t value)
{
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // One byte swap and one store. Spelt out, because where the caller's bit
    // count is known the compiler assembles only the bytes it needs, one
    // shift and mask each, which costs far more than the swap.
    const std::uint64_t swapped = __builtin_bswap64(value);
    std::memcpy(p, &swapped, 8);
#else
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<char>(value >> (56 - 8 * i));
#endif
}

inline void BitStreamWriter::writeWhole(std::uint64_t value, unsigned int bytes)
{
    if (room() >= 8)
    {
        storeBigEndian(_pNext, value << (64 - 8 * bytes));
        _pNext += bytes;
        return;
    }
    emitWhole(value, bytes);
}

inline void BitStreamWriter::append(std::uint64_t value, int numOfBits)
{
    const unsigned int n = static_cast<unsigned int>(numOfBits);
    if (n < 64) value &= (std::uint64_t(1) << n) - 1;
    const unsigned int room = 8 - _bitCount;
    if (n < room)
    {
        _buffer[0] = static_cast<unsigned char>(_buffer[0] | (value << (room - n)));
        _bitCount += n;
        return;
    }
    if (n <= 56 && this->room() >= 8)
    {
        // The pending bits and the value in one word, stored whole: the bytes
        // past the completed ones are written over by what follows.
        const unsigned int total = _bitCount + n; // 8 to 63
        const std::uint64_t word = (std::uint64_t(_buffer[0]) << 56) | (value << (64 - total));
        storeBigEndian(_pNext, word);
        const unsigned int k = total / 8;
        _pNext += k;
        _bitCount = total % 8;
        _buffer[0] = static_cast<unsigned char>(word >> (56 - 8 * k)); // zero when total is a whole number of bytes
        return;
    }
    appendBytes(value, n);
}

inline void BitStreamWriter::write(bool bit)
{
    if (bit) _buffer[0] = static_cast<unsigned char>(_buffer[0] | Utility::revertedPow2[_bitCount]);
    if (++_bitCount == 8)
    {
        if (_pNext != _pEnd)
            *_pNext++ = static_cast<char>(_buffer[0]);
        else
            writeFullBytesImpl(1);
        _buffer[0] = 0;
        _bitCount = 0;
    }
}

inline void BitStreamWriter::writeBits(int count, bool bit)
{
    while (count > 0)
    {
        const int n = count < 64 ? count : 64;
        append(bit ? ~std::uint64_t(0) : 0, n);
        count -= n;
    }
}

inline void BitStreamWriter::write(signed char value, int numOfBits)
{
    if (!Utility::checkInputParams(Utility::SIZEOFCHARINBIT, numOfBits))
        Tarvo::Bugcheck::assertion("checkInputParams(Utility::SIZEOFCHARINBIT, numOfBits)", "src/BitStreamWriter", __LINE__);
    if (_bitCount == 0 && numOfBits == Utility::SIZEOFCHARINBIT)
        writeWhole(static_cast<unsigned char>(value), 1);
    else
        append(static_cast<unsigned char>(value), numOfBits);
}

inline void BitStreamWriter::write(short value, int numOfBits)
{
    if (!Utility::checkInputParams(Utility::SIZEOFINT16INBIT, numOfBits))
        Tarvo::Bugcheck::assertion("checkInputParams(Utility::SIZEOFINT16INBIT, numOfBits)", "src/BitStreamWriter", __LINE__);
    if (_bitCount == 0 && numOfBits == Utility::SIZEOFINT16INBIT)
        writeWhole(static_cast<unsigned short>(value), 2);
    else
        append(static_cast<unsigned short>(value), numOfBits);
}

inline void BitStreamWriter::write(int value, int numOfBits)
{
    if (!Utility::checkInputParams(Utility::SIZEOFINT32INBIT, numOfBits))
        Tarvo::Bugcheck::assertion("checkInputParams(Utility::SIZEOFINT32INBIT, numOfBits)", "src/BitStreamWriter", __LINE__);
    if (_bitCount == 0 && numOfBits == Utility::SIZEOFINT32INBIT)
        writeWhole(static_cast<unsigned int>(value), 4);
    else
        append(static_cast<unsigned int>(value), numOfBits);
}

inline void BitStreamWriter::write(long long value, int numOfBits)
{
    if (!Utility::checkInputParams(Utility::SIZEOFINT64INBIT, numOfBits))
        Tarvo::Bugcheck::assertion("checkInputParams(Utility::SIZEOFINT64INBIT, numOfBits)", "src/BitStreamWriter", __LINE__);
    if (_bitCount == 0 && numOfBits == Utility::SIZEOFINT64INBIT)
        writeWhole(static_cast<unsigned long long>(value), 8);
    else
        append(static_cast<unsigned long long>(value), numOfBits);
}

inline void BitStreamWriter::write(const char* data, unsigned long length)
{
    if (!data || length == 0) return;
    if (_bitCount == 0 && length <= room())
    {
        std::memcpy(_pNext, data, length);
        _pNext += length;
        return;
    }
    writeBytes(data, length);
}

inline void BitStreamWriter::write(const std::string& bytes)
{
    write(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

inline void BitStreamWriter::write(const char* cstr)
{
    if (cstr) write(cstr, static_cast<unsigned long>(std::strlen(cstr)));
}

} } // namespace Tarvo::FastInfoset

#endif
