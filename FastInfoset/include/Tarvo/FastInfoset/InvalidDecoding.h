#ifndef Tarvo_FastInfoset_InvalidDecoding_INCLUDED
#define Tarvo_FastInfoset_InvalidDecoding_INCLUDED

#include "Tarvo/FastInfoset/Encoding.h"

namespace Tarvo {
namespace FastInfoset {

/// The entry of the decoding table at every index without a built-in
/// algorithm (0 and the reserved 11 to 31).
class InvalidDecoding
{
public:
    /// Throws FISException "Invalid decoding defined"; reads nothing.
    static Tarvo::AutoPtr<Encoding> decode(BitStreamReader& reader);

private:
    InvalidDecoding() = delete;
};

} } // namespace Tarvo::FastInfoset

#endif
