/*
 * Constructs an unparsed entity from copies of four strings: its name, public and system
 * identifiers, and the name of its notation.
 */
#include "Tarvo/FastInfoset/UnparsedEntity.h"

namespace Tarvo {
namespace FastInfoset {

UnparsedEntity::UnparsedEntity()
{
}

UnparsedEntity::UnparsedEntity(const std::string& name_, const std::string& publicId_, const std::string& systemId_,
                               const std::string& notationName_):
    name(name_), publicId(publicId_), systemId(systemId_), notationName(notationName_)
{
}

} } // namespace Tarvo::FastInfoset
