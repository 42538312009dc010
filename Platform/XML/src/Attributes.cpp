/*
 * Gives the Attributes interface its out-of-line destructor, which has an empty body.
 */
#include "Tarvo/XML/Attributes.h"

namespace Tarvo {
namespace XML {

Attributes::~Attributes()
{
}

} } // namespace Tarvo::XML
