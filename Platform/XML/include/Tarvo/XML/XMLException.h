#ifndef Tarvo_XML_XMLException_INCLUDED
#define Tarvo_XML_XMLException_INCLUDED

#include "Tarvo/Exception.h"

namespace Tarvo {
namespace XML {

/// The base of the XML library's exceptions; XMLWriter throws it for events
/// that cannot be written as well-formed XML.
TARVO_DECLARE_EXCEPTION(Tarvo_API, XMLException, Tarvo::RuntimeException)

} } // namespace Tarvo::XML

#endif
