#ifndef Tarvo_Foundation_StreamCopier_INCLUDED
#define Tarvo_Foundation_StreamCopier_INCLUDED

#include <cstddef>
#include <ios>
#include <istream>
#include <ostream>

namespace Tarvo {

/// Copies streams through a buffer of a chosen size.
class StreamCopier
{
public:
    /// Copies everything from `istr` to its end into `ostr` through a buffer
    /// of `bufferSize` octets (at least 1) and returns the number of octets
    /// written. Stops early if `ostr` fails; the count then holds what was
    /// written before. An exception from either stream passes through.
    static std::streamsize copyStream(std::istream& istr, std::ostream& ostr, std::size_t bufferSize = 8192);
};

} // namespace Tarvo

#endif
