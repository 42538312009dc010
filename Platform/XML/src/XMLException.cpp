/*
 * Supplies the implementation of XMLException, a Tarvo::RuntimeException, through the exception
 * macro.
 */
#include "Tarvo/XML/XMLException.h"

namespace Tarvo {
namespace XML {

TARVO_IMPLEMENT_EXCEPTION(XMLException, Tarvo::RuntimeException, "XML Exception")

} } // namespace Tarvo::XML
