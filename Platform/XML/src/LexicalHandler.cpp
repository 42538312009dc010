/*
 * Gives LexicalHandler an out-of-line destructor with nothing to release.
 */
#include "Tarvo/XML/LexicalHandler.h"

namespace Tarvo {
namespace XML {

LexicalHandler::~LexicalHandler()
{
}

} } // namespace Tarvo::XML
