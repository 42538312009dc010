#ifndef Tarvo_FastInfoset_InvalidEncoding_INCLUDED
#define Tarvo_FastInfoset_InvalidEncoding_INCLUDED

#include <string>

namespace Tarvo {
namespace FastInfoset {

class BitStreamWriter;

/// The entry of the encoding table at every index without a built-in
/// algorithm (0 and the reserved 11 to 31).
class InvalidEncoding
{
public:
    /// Throws FISException "Invalid encoding defined"; writes nothing.
    static void encode(BitStreamWriter& writer, const std::string& text);
    /// 0: no text fits, so findEncoding never picks this entry.
    static int check(const std::string& text);

private:
    InvalidEncoding() = delete;
};

} } // namespace Tarvo::FastInfoset

#endif
