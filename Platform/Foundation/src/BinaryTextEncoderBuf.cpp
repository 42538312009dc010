/*
 * Buffers encoded characters for a target stream and inserts CR LF line breaks. Subclasses turn
 * octets into characters in xsputn() and emit them with put(); close() has them finish through
 * closeImpl() before the buffer is flushed. The destructor writes nothing, so close() must run
 * first.
 */
#include "Tarvo/BinaryTextEncoderBuf.h"

namespace Tarvo {

BinaryTextEncoderBuf::BinaryTextEncoderBuf(std::ostream& ostr, int lineLength):
    _ostr(ostr),
    _lineLength(lineLength),
    _column(0),
    _outLength(0)
{
}

BinaryTextEncoderBuf::~BinaryTextEncoderBuf()
{
}

void BinaryTextEncoderBuf::setLineLength(int lineLength)
{
    _lineLength = lineLength < 0 ? 0 : lineLength;
}

void BinaryTextEncoderBuf::put(char c)
{
    // The break is written before the next character, not after a full line: with length 4, eight
    // characters give two lines and no trailing break.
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

bool BinaryTextEncoderBuf::flushOut()
{
    if (_outLength > 0)
    {
        _ostr.write(_out, _outLength);
        // Emptied even when the write fails, so those characters are not retried.
        _outLength = 0;
    }
    return static_cast<bool>(_ostr);
}

void BinaryTextEncoderBuf::closeImpl()
{
}

BinaryTextEncoderBuf::int_type BinaryTextEncoderBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

int BinaryTextEncoderBuf::sync()
{
    // What the subclass holds stays pending: writing it here (base64 padding)
    // would end the data.
    flushOut();
    _ostr.flush();
    return _ostr ? 0 : -1;
}

bool BinaryTextEncoderBuf::close()
{
    closeImpl();
    flushOut();
    _ostr.flush();
    return static_cast<bool>(_ostr);
}

} // namespace Tarvo
