/*
 * Gives DTDHandler an out-of-line destructor with nothing to release.
 */
#include "Tarvo/XML/DTDHandler.h"

namespace Tarvo {
namespace XML {

DTDHandler::~DTDHandler()
{
}

} } // namespace Tarvo::XML
