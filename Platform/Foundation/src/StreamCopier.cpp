/*
 * Copies one stream to another in blocks and returns how many characters were written.
 */
#include "Tarvo/StreamCopier.h"

#include <vector>

namespace Tarvo {

std::streamsize StreamCopier::copyStream(std::istream& istr, std::ostream& ostr, std::size_t bufferSize)
{
    std::vector<char> buffer(bufferSize > 0 ? bufferSize : 1);
    const std::streamsize size = static_cast<std::streamsize>(buffer.size());
    std::streamsize total = 0;
    while (istr.good() && ostr.good())
    {
        istr.read(buffer.data(), size);
        // The last read may fail at the end and still deliver part of a block, so the count
        // decides, not the stream state.
        const std::streamsize n = istr.gcount();
        if (n == 0)
            break;
        ostr.write(buffer.data(), n);
        if (!ostr)
            break;
        total += n;
    }
    return total;
}

} // namespace Tarvo
