/*
 * Writes each octet as two hexadecimal digits, high half first, to a target stream.
 */
#include "Tarvo/HexBinaryEncoder.h"

namespace Tarvo {

HexBinaryEncoderBuf::HexBinaryEncoderBuf(std::ostream& ostr):
    BinaryTextEncoderBuf(ostr, HexBinaryEncoder::DEFAULT_LINE_LENGTH),
    _uppercase(false)
{
}

HexBinaryEncoderBuf::~HexBinaryEncoderBuf()
{
}

std::streamsize HexBinaryEncoderBuf::xsputn(const char* s, std::streamsize n)
{
    const char* digits = _uppercase ? "0123456789ABCDEF" : "0123456789abcdef";
    for (std::streamsize i = 0; i < n; ++i)
    {
        // Where char is signed, 0xE9 would be negative and index outside the digits without this
        // cast.
        const unsigned char octet = static_cast<unsigned char>(s[i]);
        put(digits[octet >> 4]);
        put(digits[octet & 0x0F]);
        // The octet during which the target failed is not counted.
        if (!targetGood())
            return i;
    }
    return n;
}

HexBinaryEncoder::HexBinaryEncoder(std::ostream& ostr):
    HexBinaryEncoderIOS(ostr),
    std::ostream(&_buf)
{
}

HexBinaryEncoder::~HexBinaryEncoder()
{
    // No exception may leave a destructor, so a failure here goes unreported; calling close()
    // beforehand shows it as badbit.
    try
    {
        _buf.close();
    }
    catch (...)
    {
    }
}

void HexBinaryEncoder::close()
{
    if (!_buf.close())
        setstate(std::ios::badbit);
}

} // namespace Tarvo
