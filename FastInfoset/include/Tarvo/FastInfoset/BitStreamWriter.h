#ifndef Tarvo_FastInfoset_BitStreamWriter_INCLUDED
#define Tarvo_FastInfoset_BitStreamWriter_INCLUDED

#include "Tarvo/Bugcheck.h"
#include "Tarvo/FastInfoset/Utility.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

namespace Tarvo {
namespace FastInfoset {

/// Collects bits, most significant first, and hands every completed byte to
/// an output stream at once. At most 7 bits are pending between calls.
///
/// The writer talks to the buffer the stream has at construction directly
/// (a failed write still sets badbit on the stream) and does not inspect the
/// stream's state otherwise. Destroying the writer completes a partly filled last byte with
/// the padding bit given at construction.
class BitStreamWriter
{
public:
    BitStreamWriter(std::ostream& ostr, bool paddingBit);
    virtual ~BitStreamWriter();

    BitStreamWriter(const BitStreamWriter&) = delete;
    BitStreamWriter& operator=(const BitStreamWriter&) = delete;

    /// Appends one bit.
    void write(bool bit);
    /// Appends count copies of bit; nothing when count <= 0.
    void writeBits(int count, bool bit);
    /// Append the low numOfBits bits of value, most significant first.
    void write(signed char value, int numOfBits);
    void write(short value, int numOfBits);
    void write(int value, int numOfBits);
    void write(long long value, int numOfBits);
    /// Appends length bytes; nothing when length is 0 or data is null.
    void write(const char* data, unsigned long length);
    /// Appends the bytes of the string.
    void write(const std::string& bytes);
    /// Appends a NUL-terminated string without its NUL; nothing when null.
    void write(const char* cstr);

    /// Pads the current byte with bit up to the byte boundary, then flushes.
    void complete(bool bit);

    /// Bits pending in the current byte, 0 (aligned) to 7.
    unsigned int bitPosition() const { return _bitCount; }

private:
    /// Appends the low numOfBits (1 to 64) bits of value.
    void append(std::uint64_t value, int numOfBits);
    /// Writes a value that fills whole bytes at position 0, in one call.
    void writeWhole(std::uint64_t value, unsigned int bytes);
    /// Hands the first bytes of _buffer, completed by the bit loop, to the stream.
    void writeFullBytesImpl(unsigned int bytes);
    void emit(const char* data, std::streamsize length);

    std::ostream& _ostr;       // not owned
    std::streambuf* _pBuf;     // _ostr's buffer at construction; not owned
    bool          _paddingBit;
    std::uint32_t _bitCount;   // pending bits in _buffer[0], 0 to 7 between calls
    unsigned char _buffer[10]; // _buffer[0] holds the pending bits, high bits first; the rest is staging
};


//
// inlines
//

inline void BitStreamWriter::emit(const char* data, std::streamsize length)
{
    if (!_pBuf || _pBuf->sputn(data, length) != length)
        _ostr.setstate(std::ios_base::badbit);
}

inline void BitStreamWriter::writeFullBytesImpl(unsigned int bytes)
{
    // At most nine bytes: put one by one through the stream buffer's inline path.
    if (!_pBuf)
    {
        _ostr.setstate(std::ios_base::badbit);
        return;
    }
    for (unsigned int i = 0; i < bytes; ++i)
    {
        if (_pBuf->sputc(static_cast<char>(_buffer[i])) == std::streambuf::traits_type::eof())
        {
            _ostr.setstate(std::ios_base::badbit);
            return;
        }
    }
}

inline void BitStreamWriter::writeWhole(std::uint64_t value, unsigned int bytes)
{
    if (bytes == 1)
    {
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
    // Fill the current byte, then whole bytes; what is left starts a new pending byte.
    unsigned int rest = (n - room) & 63;     // at most 63: seven more whole bytes
    const unsigned int k = 1 + rest / 8;
    _buffer[0] = static_cast<unsigned char>(_buffer[0] | (value >> rest));
    for (unsigned int i = 1; i < k; ++i)
        _buffer[i] = static_cast<unsigned char>(value >> (rest - 8 * i));
    rest &= 7;
    writeFullBytesImpl(k);
    _buffer[0] = rest ? static_cast<unsigned char>(value << (8 - rest)) : 0;
    _bitCount = rest;
}

inline void BitStreamWriter::write(bool bit)
{
    if (bit) _buffer[0] = static_cast<unsigned char>(_buffer[0] | Utility::revertedPow2[_bitCount]);
    if (++_bitCount == 8)
    {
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
    if (_bitCount == 0)
    {
        if (length > 16 || !_pBuf)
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
                _ostr.setstate(std::ios_base::badbit);
                return;
            }
        }
        return;
    }
    // Unaligned: every byte straddles two output bytes.
    const unsigned int shift = _bitCount;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    unsigned char out[256];
    unsigned char pending = _buffer[0];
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
