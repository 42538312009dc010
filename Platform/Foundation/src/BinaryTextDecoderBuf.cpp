#include "Tarvo/BinaryTextDecoderBuf.h"

#include "Tarvo/Exception.h"

namespace Tarvo {

BinaryTextDecoderBuf::BinaryTextDecoderBuf(std::istream& istr, const char* message):
    _istr(istr),
    _pMessage(message),
    _inPos(0),
    _inLength(0),
    _pFault(nullptr)
{
}

BinaryTextDecoderBuf::~BinaryTextDecoderBuf()
{
}

int BinaryTextDecoderBuf::nextChar()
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

void BinaryTextDecoderBuf::setFault(const char* what)
{
    if (!_pFault)
        _pFault = what;
}

void BinaryTextDecoderBuf::fail() const
{
    throw DataFormatException(_pMessage, _pFault);
}

BinaryTextDecoderBuf::int_type BinaryTextDecoderBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (_pFault)
        fail();

    // A fault found after some octets of this call were decoded is reported by
    // the next call, so that the reader gets every octet before the fault.
    const int length = readImpl(_out, OUT_SIZE);
    if (length == 0)
    {
        if (_pFault)
            fail();
        return traits_type::eof();
    }
    setg(_out, _out, _out + length);
    return traits_type::to_int_type(*gptr());
}

} // namespace Tarvo
