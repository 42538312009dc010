/*
 * Gives ContentHandler an out-of-line destructor with nothing to release.
 */
#include "Tarvo/XML/ContentHandler.h"

namespace Tarvo {
namespace XML {

ContentHandler::~ContentHandler()
{
}

} } // namespace Tarvo::XML
