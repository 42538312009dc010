/*
 * Gives DeclHandler an out-of-line destructor with nothing to release.
 */
#include "Tarvo/XML/DeclHandler.h"

namespace Tarvo {
namespace XML {

DeclHandler::~DeclHandler()
{
}

} } // namespace Tarvo::XML
