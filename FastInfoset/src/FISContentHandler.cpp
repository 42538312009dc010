/*
 * Defines the empty destructor of the content handler interface.
 */
#include "Tarvo/FastInfoset/FISContentHandler.h"

namespace Tarvo {
namespace FastInfoset {

FISContentHandler::~FISContentHandler()
{
}

} } // namespace Tarvo::FastInfoset
