/*
 * Defines the destructor of XMLFilter out of line, with nothing to release.
 */
#include "Tarvo/XML/XMLFilter.h"

namespace Tarvo {
namespace XML {

XMLFilter::~XMLFilter()
{
}

} } // namespace Tarvo::XML
