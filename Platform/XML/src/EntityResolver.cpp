/*
 * Gives EntityResolver an out-of-line destructor with nothing to release.
 */
#include "Tarvo/XML/EntityResolver.h"

namespace Tarvo {
namespace XML {

EntityResolver::~EntityResolver()
{
}

} } // namespace Tarvo::XML
