#ifndef Tarvo_XML_SAXParser_INCLUDED
#define Tarvo_XML_SAXParser_INCLUDED

#include "Tarvo/XML/XMLReader.h"
#include <memory>

namespace Tarvo {
namespace XML {

/// Parses XML text and reports it as SAX events.
///
/// With FEATURE_NAMESPACES on (the default), elements and attributes arrive
/// with namespace URI and local name, the qualified name only when
/// FEATURE_NAMESPACE_PREFIXES is on (default off), and namespace
/// declarations as startPrefixMapping/endPrefixMapping around the element,
/// never as attributes. With it off, names arrive as written, in the qualified
/// name alone, and xmlns attributes are ordinary attributes. Attribute type is
/// always "CDATA". Comments, CDATA sections and the document type
/// declaration go to the lexical handler; notations and unparsed entities to
/// the DTD handler; internal and external entity declarations to the
/// declaration handler.
///
/// The parser never reads anything a document refers to: external DTDs and
/// external entities are not loaded (a reference to an external entity is
/// reported as skippedEntity), internal entities are expanded, and the
/// protection against entity amplification stays on, so an entity bomb fails
/// with SAXParseException. A stream is read in blocks of BLOCK_SIZE bytes, so
/// memory does not grow with the document; while one token (a long attribute
/// value, say) spans many blocks, the blocks grow with it, so that it costs
/// time in proportion to its length and memory a few times its size. Errors
/// in the document throw SAXParseException with the parser's description,
/// line and column.
///
/// Between parses a parser keeps its expat parser and the split form of the
/// names it has seen (a bounded number), so that parsing many documents of
/// one kind stops allocating early. A parser that goes leaves them to the
/// next one made on its thread (whose settings are a new parser's all the
/// same), unless they grew large or one of its parses failed.
///
/// Owns nothing it is given. One parse at a time, one thread at a time.
class SAXParser: public XMLReader
{
public:
    static constexpr std::size_t BLOCK_SIZE = 64 * 1024;

    SAXParser();
    /// Reads documents in this encoding, whatever they declare.
    explicit SAXParser(const XMLString& encoding);
    SAXParser(const SAXParser&) = delete;
    SAXParser& operator=(const SAXParser&) = delete;
    ~SAXParser() override;

    /// An encoding that overrides the document's declaration; empty: none.
    void setEncoding(const XMLString& encoding);
    const XMLString& getEncoding() const;

    void setEntityResolver(EntityResolver* pResolver) override;
    EntityResolver* getEntityResolver() const override;
    void setDTDHandler(DTDHandler* pDTDHandler) override;
    DTDHandler* getDTDHandler() const override;
    void setContentHandler(ContentHandler* pContentHandler) override;
    ContentHandler* getContentHandler() const override;
    void setErrorHandler(ErrorHandler* pErrorHandler) override;
    ErrorHandler* getErrorHandler() const override;

    void setFeature(const XMLString& featureId, bool state) override;
    bool getFeature(const XMLString& featureId) const override;
    /// The handler properties take no string value: SAXNotSupportedException.
    void setProperty(const XMLString& propertyId, const XMLString& value) override;
    void setProperty(const XMLString& propertyId, void* value) override;
    void* getProperty(const XMLString& propertyId) const override;

    /// Reads the byte stream if the source has one, else the character stream
    /// (as UTF-8), else parses the system identifier.
    void parse(InputSource* pSource) override;
    /// Opens the identifier through EntityResolverImpl and parses what it reads.
    void parse(const XMLString& systemId) override;
    void parseMemoryNP(const char* xml, std::size_t size) override;
    void parseString(const std::string& xml);

private:
    class Engine;
    std::unique_ptr<Engine> _ptrEngine;
};

} } // namespace Tarvo::XML

#endif
