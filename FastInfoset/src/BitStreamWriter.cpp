#include "Tarvo/FastInfoset/BitStreamWriter.h"

namespace Tarvo {
namespace FastInfoset {

BitStreamWriter::BitStreamWriter(std::ostream& ostr, bool paddingBit):
    _ostr(ostr), _paddingBit(paddingBit), _bitCount(0), _buffer()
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

void BitStreamWriter::writeBits(int count, bool bit)
{
    const std::uint64_t ones = ~std::uint64_t(0);
    while (count > 0)
    {
        const int n = count < 64 ? count : 64;
        append(bit ? ones : 0, n);
        count -= n;
    }
}

void BitStreamWriter::complete(bool bit)
{
    if (_bitCount != 0) writeBits(static_cast<int>(8 - _bitCount), bit);
    _ostr.flush();
}

} } // namespace Tarvo::FastInfoset
