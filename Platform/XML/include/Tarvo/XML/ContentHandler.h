#ifndef Tarvo_XML_ContentHandler_INCLUDED
#define Tarvo_XML_ContentHandler_INCLUDED

#include "Tarvo/XML/XMLString.h"

namespace Tarvo {
namespace XML {

class Attributes;
class Locator;

/// Receives the logical content of a document from a reader, in document order.
///
/// Strings and the attribute list passed to a callback are valid only during
/// that callback. Character data may arrive in any number of pieces.
class ContentHandler
{
public:
    /// Stores where events come from; the locator is owned by the reader.
    virtual void setDocumentLocator(const Locator* pLocator) = 0;
    virtual void startDocument() = 0;
    virtual void endDocument() = 0;
    /// With namespace processing, uri and localName name the element and qname
    /// is its prefixed name or empty; without it, only qname is set.
    virtual void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                              const Attributes& attributes) = 0;
    virtual void endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname) = 0;
    /// The length bytes starting at ch + start.
    virtual void characters(const XMLChar ch[], int start, int length) = 0;
    virtual void ignorableWhitespace(const XMLChar ch[], int start, int length) = 0;
    virtual void processingInstruction(const XMLString& target, const XMLString& data) = 0;
    /// Precedes the startElement of the element that declares the binding; an
    /// empty prefix is the default namespace, an empty uri undeclares it.
    virtual void startPrefixMapping(const XMLString& prefix, const XMLString& uri) = 0;
    /// Follows the endElement of the element that declared the binding.
    virtual void endPrefixMapping(const XMLString& prefix) = 0;
    /// An entity reference the reader did not expand (an external entity).
    virtual void skippedEntity(const XMLString& name) = 0;

    virtual ~ContentHandler();
};

} } // namespace Tarvo::XML

#endif
