#ifndef Tarvo_XML_XMLFilterImpl_INCLUDED
#define Tarvo_XML_XMLFilterImpl_INCLUDED

#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/DTDHandler.h"
#include "Tarvo/XML/DeclHandler.h"
#include "Tarvo/XML/EntityResolver.h"
#include "Tarvo/XML/ErrorHandler.h"
#include "Tarvo/XML/LexicalHandler.h"
#include "Tarvo/XML/XMLFilter.h"

namespace Tarvo {
namespace XML {

/// A filter that passes every event and call through unchanged: the base for
/// filters that override only the events they change.
///
/// parse() installs the filter as all handlers of its parent (lexical and
/// declaration handler included) and then lets the parent parse; the events
/// go on to the handlers set on the filter. Features, and properties other
/// than the two handler properties, are the parent's. Owns nothing.
class XMLFilterImpl: public XMLFilter,
                     public EntityResolver,
                     public DTDHandler,
                     public ContentHandler,
                     public ErrorHandler,
                     public LexicalHandler,
                     public DeclHandler
{
public:
    XMLFilterImpl();
    explicit XMLFilterImpl(XMLReader* pParent);
    ~XMLFilterImpl() override;

    // XMLFilter
    void setParent(XMLReader* pParent) override;
    XMLReader* getParent() const override;

    // XMLReader
    void setEntityResolver(EntityResolver* pResolver) override;
    EntityResolver* getEntityResolver() const override;
    void setDTDHandler(DTDHandler* pDTDHandler) override;
    DTDHandler* getDTDHandler() const override;
    void setContentHandler(ContentHandler* pContentHandler) override;
    ContentHandler* getContentHandler() const override;
    void setErrorHandler(ErrorHandler* pErrorHandler) override;
    ErrorHandler* getErrorHandler() const override;
    /// Without a parent, feature names are not recognized.
    void setFeature(const XMLString& featureId, bool state) override;
    bool getFeature(const XMLString& featureId) const override;
    void setProperty(const XMLString& propertyId, const XMLString& value) override;
    void setProperty(const XMLString& propertyId, void* value) override;
    void* getProperty(const XMLString& propertyId) const override;
    /// Parsing needs a parent (checked: null pointer exception).
    void parse(InputSource* pSource) override;
    void parse(const XMLString& systemId) override;
    void parseMemoryNP(const char* xml, std::size_t size) override;

    // EntityResolver
    InputSource* resolveEntity(const XMLString* publicId, const XMLString& systemId) override;
    void releaseInputSource(InputSource* pSource) override;

    // DTDHandler
    void notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId) override;
    void unparsedEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId,
                            const XMLString& notationName) override;

    // ContentHandler
    void setDocumentLocator(const Locator* pLocator) override;
    void startDocument() override;
    void endDocument() override;
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes) override;
    void endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname) override;
    void characters(const XMLChar ch[], int start, int length) override;
    void ignorableWhitespace(const XMLChar ch[], int start, int length) override;
    void processingInstruction(const XMLString& target, const XMLString& data) override;
    void startPrefixMapping(const XMLString& prefix, const XMLString& uri) override;
    void endPrefixMapping(const XMLString& prefix) override;
    void skippedEntity(const XMLString& name) override;

    // ErrorHandler
    void warning(const SAXException& exc) override;
    void error(const SAXException& exc) override;
    void fatalError(const SAXException& exc) override;

    // LexicalHandler
    void startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId) override;
    void endDTD() override;
    void startEntity(const XMLString& name) override;
    void endEntity(const XMLString& name) override;
    void startCDATA() override;
    void endCDATA() override;
    void comment(const XMLChar ch[], int start, int length) override;

    // DeclHandler
    void internalEntityDecl(const XMLString& name, const XMLString& value) override;
    void externalEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId) override;

protected:
    /// Makes the filter every handler of the parent; parse() calls it first.
    virtual void setupParse();

private:
    XMLReader*      _pParent;
    EntityResolver* _pEntityResolver;
    DTDHandler*     _pDTDHandler;
    ContentHandler* _pContentHandler;
    ErrorHandler*   _pErrorHandler;
    LexicalHandler* _pLexicalHandler;
    DeclHandler*    _pDeclHandler;
};

} } // namespace Tarvo::XML

#endif
