#include "Tarvo/HexBinaryEncoder.h"

namespace Tarvo {

HexBinaryEncoderBuf::HexBinaryEncoderBuf(std::ostream& ostr):
    _ostr(ostr),
    _lineLength(HexBinaryEncoder::DEFAULT_LINE_LENGTH),
    _column(0),
    _outLength(0),
    _uppercase(false)
{
}

HexBinaryEncoderBuf::~HexBinaryEncoderBuf()
{
}

void HexBinaryEncoderBuf::setLineLength(int lineLength)
{
    _lineLength = lineLength < 0 ? 0 : lineLength;
}

void HexBinaryEncoderBuf::put(char c)
{
    if (_lineLength > 0 && _column >= _lineLength)
    {
        if (_outLength + 2 > OUT_SIZE)
            flushOut();
        _out[_outLength++] = '\r';
        _out[_outLength++] = '\n';
        _column = 0;
    }
    if (_outLength == OUT_SIZE)
        flushOut();
    _out[_outLength++] = c;
    ++_column;
}

bool HexBinaryEncoderBuf::flushOut()
{
    if (_outLength > 0)
    {
        _ostr.write(_out, _outLength);
        _outLength = 0;
    }
    return static_cast<bool>(_ostr);
}

HexBinaryEncoderBuf::int_type HexBinaryEncoderBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize HexBinaryEncoderBuf::xsputn(const char* s, std::streamsize n)
{
    const char* digits = _uppercase ? "0123456789ABCDEF" : "0123456789abcdef";
    for (std::streamsize i = 0; i < n; ++i)
    {
        const unsigned char octet = static_cast<unsigned char>(s[i]);
        put(digits[octet >> 4]);
        put(digits[octet & 0x0F]);
        if (!_ostr)
            return i;
    }
    return n;
}

int HexBinaryEncoderBuf::sync()
{
    flushOut();
    _ostr.flush();
    return _ostr ? 0 : -1;
}

bool HexBinaryEncoderBuf::close()
{
    flushOut();
    _ostr.flush();
    return static_cast<bool>(_ostr);
}

HexBinaryEncoder::HexBinaryEncoder(std::ostream& ostr):
    HexBinaryEncoderIOS(ostr),
    std::ostream(&_buf)
{
}

HexBinaryEncoder::~HexBinaryEncoder()
{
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
