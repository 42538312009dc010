#include "Tarvo/Base64Encoder.h"

namespace Tarvo {

namespace {

const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

Base64EncoderBuf::Base64EncoderBuf(std::ostream& ostr):
    _ostr(ostr),
    _group(),
    _groupLength(0),
    _lineLength(Base64Encoder::DEFAULT_LINE_LENGTH),
    _column(0),
    _outLength(0)
{
}

Base64EncoderBuf::~Base64EncoderBuf()
{
}

void Base64EncoderBuf::setLineLength(int lineLength)
{
    _lineLength = lineLength < 0 ? 0 : lineLength;
}

void Base64EncoderBuf::put(char c)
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

bool Base64EncoderBuf::flushOut()
{
    if (_outLength > 0)
    {
        _ostr.write(_out, _outLength);
        _outLength = 0;
    }
    return static_cast<bool>(_ostr);
}

void Base64EncoderBuf::writeGroup(const unsigned char* group, int count)
{
    const unsigned b0 = group[0];
    const unsigned b1 = count > 1 ? group[1] : 0;
    const unsigned b2 = count > 2 ? group[2] : 0;
    put(ALPHABET[b0 >> 2]);
    put(ALPHABET[((b0 & 0x03) << 4) | (b1 >> 4)]);
    put(count > 1 ? ALPHABET[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=');
    put(count > 2 ? ALPHABET[b2 & 0x3F] : '=');
}

Base64EncoderBuf::int_type Base64EncoderBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize Base64EncoderBuf::xsputn(const char* s, std::streamsize n)
{
    for (std::streamsize i = 0; i < n; ++i)
    {
        _group[_groupLength++] = static_cast<unsigned char>(s[i]);
        if (_groupLength == 3)
        {
            writeGroup(_group, 3);
            _groupLength = 0;
            if (!_ostr)
                return i;
        }
    }
    return n;
}

int Base64EncoderBuf::sync()
{
    flushOut();
    // A partial group stays pending: padding it here would end the data.
    _ostr.flush();
    return _ostr ? 0 : -1;
}

bool Base64EncoderBuf::close()
{
    if (_groupLength > 0)
    {
        writeGroup(_group, _groupLength);
        _groupLength = 0;
    }
    flushOut();
    _ostr.flush();
    return static_cast<bool>(_ostr);
}

Base64Encoder::Base64Encoder(std::ostream& ostr):
    Base64EncoderIOS(ostr),
    std::ostream(&_buf)
{
}

Base64Encoder::~Base64Encoder()
{
    try
    {
        _buf.close();
    }
    catch (...)
    {
    }
}

void Base64Encoder::close()
{
    if (!_buf.close())
        setstate(std::ios::badbit);
}

} // namespace Tarvo
