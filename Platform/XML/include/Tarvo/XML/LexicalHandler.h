#ifndef Tarvo_XML_LexicalHandler_INCLUDED
#define Tarvo_XML_LexicalHandler_INCLUDED

#include "Tarvo/XML/XMLString.h"

namespace Tarvo {
namespace XML {

/// Receives what a document says beyond its logical content: the document
/// type declaration, CDATA section boundaries, comments and entity
/// boundaries. Set on a reader through XMLReader::PROPERTY_LEXICAL_HANDLER.
class LexicalHandler
{
public:
    /// Opens the document type declaration; empty ids were not given. The
    /// declarations of its internal subset follow, then endDTD.
    virtual void startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId) = 0;
    virtual void endDTD() = 0;
    virtual void startEntity(const XMLString& name) = 0;
    virtual void endEntity(const XMLString& name) = 0;
    /// The characters of a CDATA section arrive between these two.
    virtual void startCDATA() = 0;
    virtual void endCDATA() = 0;
    /// The length bytes starting at ch + start.
    virtual void comment(const XMLChar ch[], int start, int length) = 0;

    virtual ~LexicalHandler();
};

} } // namespace Tarvo::XML

#endif
