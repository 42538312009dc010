/*
 * Constructs a notation from copies of its name, public identifier and system identifier.
 */
#include "Tarvo/FastInfoset/Notation.h"

namespace Tarvo {
namespace FastInfoset {

Notation::Notation()
{
}

Notation::Notation(const std::string& name_, const std::string& publicId_, const std::string& systemId_):
    name(name_), publicId(publicId_), systemId(systemId_)
{
}

} } // namespace Tarvo::FastInfoset
