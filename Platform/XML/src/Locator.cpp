/*
 * Gives Locator an out-of-line destructor with nothing to release.
 */
#include "Tarvo/XML/Locator.h"

namespace Tarvo {
namespace XML {

Locator::~Locator()
{
}

} } // namespace Tarvo::XML
