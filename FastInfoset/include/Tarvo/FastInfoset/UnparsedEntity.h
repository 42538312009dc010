#ifndef Tarvo_FastInfoset_UnparsedEntity_INCLUDED
#define Tarvo_FastInfoset_UnparsedEntity_INCLUDED

#include <string>

namespace Tarvo {
namespace FastInfoset {

/// An unparsed-entity declaration of the document's DTD; an absent public
/// identifier is the empty string.
class UnparsedEntity
{
public:
    UnparsedEntity();
    UnparsedEntity(const std::string& name, const std::string& publicId, const std::string& systemId,
                   const std::string& notationName);

    std::string name;
    std::string publicId;
    std::string systemId;
    std::string notationName;
};

} } // namespace Tarvo::FastInfoset

#endif
