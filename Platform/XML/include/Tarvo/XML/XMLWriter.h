#ifndef Tarvo_XML_XMLWriter_INCLUDED
#define Tarvo_XML_XMLWriter_INCLUDED

#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/DTDHandler.h"
#include "Tarvo/XML/LexicalHandler.h"
#include "Tarvo/XML/NamespaceSupport.h"
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Tarvo {
namespace XML {

/// Writes SAX events as XML text (UTF-8) to a stream.
///
/// Namespace-aware: a binding announced with startPrefixMapping is declared
/// on the next start tag; an element or attribute given with a namespace URI
/// and a local name is written with a prefix bound to that URI (the one its
/// qualified name suggests when that fits), and when none is bound the writer
/// declares one, ns1, ns2, ...; a name with an empty local name is written as
/// the qualified name given. An element without content is written "<a/>".
///
/// Text is escaped (&, <, > and CR in content; &, <, ", tab, CR and LF in
/// attribute values); "]]>" in a CDATA section is split over two sections.
/// Whatever cannot be written as well-formed XML is refused with an
/// XMLException before anything of it is written: an end tag without its
/// start, names that are no names, bytes that are not UTF-8 or not XML
/// characters, "--" in a comment, "?>" in a processing instruction, text or a
/// second element outside the document element.
///
/// A document type declaration is written when the DTD ends, or, when
/// startDTD gave no name, before the document element under its name, with
/// the comments, processing instructions and white space given after the
/// DTD following it.
/// Notations and unparsed entities declared inside it or before it are
/// written in its internal subset.
///
/// Output is collected and reaches the stream in blocks of about 32 KB and,
/// with a flush of the stream, at endDocument; a document that is never
/// ended is dropped when the writer gets another stream or is destroyed, so
/// that a stream already gone is never written to.
///
/// The stream is not owned and must outlive the writer's document; one thread
/// at a time.
class XMLWriter: public ContentHandler, public LexicalHandler, public DTDHandler
{
public:
    enum Options
    {
        WRITE_XML_DECLARATION = 0x01, ///< start with <?xml version="1.0" encoding="UTF-8"?>
        PRETTY_PRINT          = 0x02  ///< one element per line, indented by depth
    };

    /// options: a combination of Options; 0 is compact output without declaration.
    XMLWriter(std::ostream& ostr, int options);
    XMLWriter(const XMLWriter&) = delete;
    XMLWriter& operator=(const XMLWriter&) = delete;
    ~XMLWriter() override;

    /// text with every part the writer refuses as text replaced by U+FFFD: a
    /// byte sequence that is not UTF-8 (one replacement per bad unit) or a
    /// character XML does not admit. For text from elsewhere, an exception's
    /// message say, that must reach a document rather than be refused.
    static XMLString replaceNonXMLCharacters(const XMLString& text);

    /// The string written per level with PRETTY_PRINT; two spaces by default.
    void setIndent(const std::string& indent);

    /// Starts over on another stream, as a writer newly made with the same
    /// options and indent would: a document being written is dropped, not
    /// finished. The writer keeps its memory for the next document, so that
    /// one writer can serve many short documents.
    void setOutputStream(std::ostream& ostr);

    // ContentHandler
    void setDocumentLocator(const Locator* pLocator) override;
    void startDocument() override;
    void endDocument() override;
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes) override;
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname);
    void endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname) override;
    void characters(const XMLChar ch[], int start, int length) override;
    void characters(const XMLString& text);
    void ignorableWhitespace(const XMLChar ch[], int start, int length) override;
    void processingInstruction(const XMLString& target, const XMLString& data) override;
    void startPrefixMapping(const XMLString& prefix, const XMLString& uri) override;
    void endPrefixMapping(const XMLString& prefix) override;
    /// Written as the reference &name;
    void skippedEntity(const XMLString& name) override;

    // LexicalHandler
    void startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId) override;
    void endDTD() override;
    void startEntity(const XMLString& name) override;
    void endEntity(const XMLString& name) override;
    void startCDATA() override;
    void endCDATA() override;
    void comment(const XMLChar ch[], int start, int length) override;

    // DTDHandler
    void notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId) override;
    void unparsedEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId,
                            const XMLString& notationName) override;

private:
    class Impl;
    std::unique_ptr<Impl> _ptrImpl;
};

} } // namespace Tarvo::XML

#endif
