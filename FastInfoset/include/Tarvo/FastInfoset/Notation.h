#ifndef Tarvo_FastInfoset_Notation_INCLUDED
#define Tarvo_FastInfoset_Notation_INCLUDED

#include <string>

namespace Tarvo {
namespace FastInfoset {

/// A notation declaration of the document's DTD; an absent identifier is
/// the empty string.
class Notation
{
public:
    Notation();
    Notation(const std::string& name, const std::string& publicId, const std::string& systemId);

    std::string name;
    std::string publicId;
    std::string systemId;
};

} } // namespace Tarvo::FastInfoset

#endif
