#include "Tarvo/Base64Decoder.h"

#include "Tarvo/Exception.h"

namespace Tarvo {

namespace {

// Value of a base64 character, -1 for a character outside the alphabet.
int valueOf(int c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

Base64DecoderBuf::Base64DecoderBuf(std::istream& istr):
    _istr(istr),
    _inPos(0),
    _inLength(0),
    _end(false),
    _pFault(nullptr)
{
}

Base64DecoderBuf::~Base64DecoderBuf()
{
}

int Base64DecoderBuf::nextChar()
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

void Base64DecoderBuf::fail() const
{
    throw DataFormatException("Malformed base64 data", _pFault);
}

Base64DecoderBuf::int_type Base64DecoderBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (_pFault)
        fail();
    if (_end)
        return traits_type::eof();

    // A fault found after some groups of this call were decoded is reported by
    // the next call, so that the reader gets every octet before the fault.
    int length = 0;
    const int capacity = static_cast<int>(sizeof(_out));
    while (length + 3 <= capacity && !_end && !_pFault)
    {
        int values[4];
        int count = 0;
        int padding = 0;
        while (count + padding < 4 && !_pFault)
        {
            const int c = nextChar();
            if (c == -1)
                break;
            if (c == -2)
                _pFault = "the source stream failed"; // not a clean end of the text
            else if (isSpace(c))
                continue;
            else if (c == '=')
            {
                if (count < 2)
                    _pFault = "misplaced padding";
                else
                    ++padding;
            }
            else if (padding > 0)
                _pFault = "data after padding";
            else if (valueOf(c) < 0)
                _pFault = "character outside the base64 alphabet";
            else
                values[count++] = valueOf(c);
        }
        if (_pFault)
            break;
        if (count + padding < 4)
        {
            // The text ended inside a group: two or three characters are an
            // unpadded last group, one cannot encode an octet.
            _end = true;
            if (count == 1 || padding > 0)
                _pFault = "the text ends inside a group";
            if (count < 2 || padding > 0)
                break;
        }
        _out[length++] = static_cast<char>((values[0] << 2) | (values[1] >> 4));
        if (count > 2)
            _out[length++] = static_cast<char>(((values[1] & 0x0F) << 4) | (values[2] >> 2));
        if (count > 3)
            _out[length++] = static_cast<char>(((values[2] & 0x03) << 6) | values[3]);
        if (padding > 0)
        {
            // Padding ends the data; only white space may follow it.
            _end = true;
            for (int c = nextChar(); c != -1; c = nextChar())
            {
                if (c == -2 || !isSpace(c))
                {
                    _pFault = c == -2 ? "the source stream failed" : "data after padding";
                    break;
                }
            }
        }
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

Base64Decoder::Base64Decoder(std::istream& istr):
    Base64DecoderIOS(istr),
    std::istream(&_buf)
{
}

Base64Decoder::~Base64Decoder()
{
}

} // namespace Tarvo
