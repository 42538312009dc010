#include "Tarvo/FastInfoset/BitStreamWriter.h"

namespace Tarvo {
namespace FastInfoset {

BitStreamWriter::BitStreamWriter(std::ostream& ostr, bool paddingBit):
    _ostr(ostr), _pBuf(ostr.rdbuf()), _paddingBit(paddingBit), _bitCount(0), _buffer()
{
}

BitStreamWriter::~BitStreamWriter()
{
    try
    {
        complete(_paddingBit);
    }
    catch (...)
    {
        // A stream that throws on flush must not end the process from a destructor.
    }
}

void BitStreamWriter::complete(bool bit)
{
    if (_bitCount != 0) writeBits(static_cast<int>(8 - _bitCount), bit);
    _ostr.flush();
}

} } // namespace Tarvo::FastInfoset
