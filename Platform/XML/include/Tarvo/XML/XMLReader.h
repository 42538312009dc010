#ifndef Tarvo_XML_XMLReader_INCLUDED
#define Tarvo_XML_XMLReader_INCLUDED

#include "Tarvo/XML/XMLString.h"
#include <cstddef>

namespace Tarvo {
namespace XML {

class ContentHandler;
class DTDHandler;
class EntityResolver;
class ErrorHandler;
class InputSource;

/// A reader that reports a document as SAX events to the handlers set on it.
/// Handlers are not owned and may be null (their events are then dropped).
/// Handlers, features and properties may change between parses, not during one.
/// Unknown feature and property names throw SAXNotRecognizedException.
class XMLReader
{
public:
    /// Report namespace URIs and local names, and prefix mappings (default on).
    static const XMLString FEATURE_NAMESPACES;
    /// Report qualified names too.
    static const XMLString FEATURE_NAMESPACE_PREFIXES;
    /// A LexicalHandler* passed as void*.
    static const XMLString PROPERTY_LEXICAL_HANDLER;
    /// A DeclHandler* passed as void*.
    static const XMLString PROPERTY_DECLARATION_HANDLER;

    virtual void setEntityResolver(EntityResolver* pResolver) = 0;
    virtual EntityResolver* getEntityResolver() const = 0;
    virtual void setDTDHandler(DTDHandler* pDTDHandler) = 0;
    virtual DTDHandler* getDTDHandler() const = 0;
    virtual void setContentHandler(ContentHandler* pContentHandler) = 0;
    virtual ContentHandler* getContentHandler() const = 0;
    virtual void setErrorHandler(ErrorHandler* pErrorHandler) = 0;
    virtual ErrorHandler* getErrorHandler() const = 0;

    virtual void setFeature(const XMLString& featureId, bool state) = 0;
    virtual bool getFeature(const XMLString& featureId) const = 0;
    virtual void setProperty(const XMLString& propertyId, const XMLString& value) = 0;
    virtual void setProperty(const XMLString& propertyId, void* value) = 0;
    virtual void* getProperty(const XMLString& propertyId) const = 0;

    /// Parses one whole document; may be called again for another.
    virtual void parse(InputSource* pSource) = 0;
    virtual void parse(const XMLString& systemId) = 0;
    /// Parses the block in place: it is not copied and must stay valid during the call.
    virtual void parseMemoryNP(const char* xml, std::size_t size) = 0;

    virtual ~XMLReader();
};

} } // namespace Tarvo::XML

#endif
