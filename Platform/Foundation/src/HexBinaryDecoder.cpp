#include "Tarvo/HexBinaryDecoder.h"

#include "Tarvo/Exception.h"

namespace Tarvo {

namespace {

int valueOf(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

HexBinaryDecoderBuf::HexBinaryDecoderBuf(std::istream& istr):
    _istr(istr),
    _inPos(0),
    _inLength(0),
    _pFault(nullptr)
{
}

HexBinaryDecoderBuf::~HexBinaryDecoderBuf()
{
}

int HexBinaryDecoderBuf::nextChar()
{
    if (_inPos == _inLength)
    {
        if (!_istr.good())
            return _istr.bad() ? -2 : -1;
        _istr.read(_in, BUFFER_SIZE);
        _inLength = static_cast<int>(_istr.gcount());
        _inPos = 0;
        if (_inLength == 0)
            return _istr.bad() ? -2 : -1;
    }
    return static_cast<unsigned char>(_in[_inPos++]);
}

void HexBinaryDecoderBuf::fail() const
{
    throw DataFormatException("Malformed hexadecimal data", _pFault);
}

HexBinaryDecoderBuf::int_type HexBinaryDecoderBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (_pFault)
        fail();

    // As in the base64 decoder, a fault after some octets of this call is
    // reported by the next call.
    int length = 0;
    const int capacity = static_cast<int>(sizeof(_out));
    bool end = false;
    while (length < capacity && !end && !_pFault)
    {
        int digits[2];
        int count = 0;
        while (count < 2)
        {
            const int c = nextChar();
            if (c == -1)
            {
                end = true;
                if (count == 1)
                    _pFault = "an odd number of digits";
                break;
            }
            if (c == -2)
            {
                _pFault = "the source stream failed"; // not a clean end of the text
                break;
            }
            if (isSpace(c))
                continue;
            if (valueOf(c) < 0)
            {
                _pFault = "character that is no hexadecimal digit";
                break;
            }
            digits[count++] = valueOf(c);
        }
        if (count == 2)
            _out[length++] = static_cast<char>((digits[0] << 4) | digits[1]);
    }
    if (length == 0)
    {
        if (_pFault)
            fail();
        return traits_type::eof();
    }
    setg(_out, _out, _out + length);
    return traits_type::to_int_type(*gptr());
}

HexBinaryDecoder::HexBinaryDecoder(std::istream& istr):
    HexBinaryDecoderIOS(istr),
    std::istream(&_buf)
{
}

HexBinaryDecoder::~HexBinaryDecoder()
{
}

} // namespace Tarvo
