#ifndef Tarvo_XML_DefaultHandler_INCLUDED
#define Tarvo_XML_DefaultHandler_INCLUDED

#include "Tarvo/XML/Attributes.h"
#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/Locator.h"
#include "Tarvo/XML/XMLString.h"

namespace Tarvo {
namespace XML {

/// A content handler whose every callback does nothing: derive from it and
/// override only the events wanted. Base is ContentHandler or a handler that
/// extends it, such as the Fast Infoset library's FISContentHandler (whose
/// own callbacks the derived class still gives).
template <class Base = ContentHandler>
class DefaultHandler: public Base
{
public:
    void setDocumentLocator(const Locator*) override {}
    void startDocument() override {}
    void endDocument() override {}
    void startElement(const XMLString&, const XMLString&, const XMLString&, const Attributes&) override {}
    void endElement(const XMLString&, const XMLString&, const XMLString&) override {}
    void characters(const XMLChar[], int, int) override {}
    void ignorableWhitespace(const XMLChar[], int, int) override {}
    void processingInstruction(const XMLString&, const XMLString&) override {}
    void startPrefixMapping(const XMLString&, const XMLString&) override {}
    void endPrefixMapping(const XMLString&) override {}
    void skippedEntity(const XMLString&) override {}
};

} } // namespace Tarvo::XML

#endif
