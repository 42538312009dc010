#ifndef Tarvo_XML_DTDHandler_INCLUDED
#define Tarvo_XML_DTDHandler_INCLUDED

#include "Tarvo/XML/XMLString.h"

namespace Tarvo {
namespace XML {

/// Receives the notations and unparsed entities a document declares. A null
/// identifier pointer means the declaration did not give that identifier.
class DTDHandler
{
public:
    virtual void notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId) = 0;
    virtual void unparsedEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId,
                                    const XMLString& notationName) = 0;

    virtual ~DTDHandler();
};

} } // namespace Tarvo::XML

#endif
