#ifndef Tarvo_XML_DeclHandler_INCLUDED
#define Tarvo_XML_DeclHandler_INCLUDED

#include "Tarvo/XML/XMLString.h"

namespace Tarvo {
namespace XML {

/// Receives the entity declarations of a document's internal subset. Set on a
/// reader through XMLReader::PROPERTY_DECLARATION_HANDLER.
class DeclHandler
{
public:
    /// A general entity's name, or "%" and the name for a parameter entity.
    virtual void internalEntityDecl(const XMLString& name, const XMLString& value) = 0;
    virtual void externalEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId) = 0;

    virtual ~DeclHandler();
};

} } // namespace Tarvo::XML

#endif
