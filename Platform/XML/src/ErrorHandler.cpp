/*
 * Gives ErrorHandler an out-of-line destructor with nothing to release.
 */
#include "Tarvo/XML/ErrorHandler.h"

namespace Tarvo {
namespace XML {

ErrorHandler::~ErrorHandler()
{
}

} } // namespace Tarvo::XML
