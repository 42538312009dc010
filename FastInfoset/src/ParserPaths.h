#ifndef Tarvo_FastInfoset_ParserPaths_INCLUDED
#define Tarvo_FastInfoset_ParserPaths_INCLUDED

// Not installed: the library's tests and fuzz targets reach it through the
// source tree.

#include "Tarvo/FastInfoset/FastInfosetParser.h"

namespace Tarvo {
namespace FastInfoset {

/// Turns the parser's byte-level fast paths off, so that the same document
/// is read by the general readers alone and the two can be compared: the
/// fast paths must report exactly what the general readers report.
class ParserPaths
{
public:
    static void setFastPaths(FastInfosetParser& parser, bool on) { parser._fastPaths = on; }
    static bool fastPaths(const FastInfosetParser& parser) { return parser._fastPaths; }

private:
    ParserPaths() = delete;
};

} } // namespace Tarvo::FastInfoset

#endif
