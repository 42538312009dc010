#ifndef Tarvo_XML_XMLWriter_INCLUDED
#define Tarvo_XML_XMLWriter_INCLUDED

#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/DTDHandler.h"
#include "Tarvo/XML/LexicalHandler.h"
#include "Tarvo/XML/NamespaceSupport.h"
#include <ostream>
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
/// startDTD gave no name, before the document element under its name.
/// Notations and unparsed entities declared inside it or before it are
/// written in its internal subset.
///
/// The stream is not owned and must outlive the writer; one thread at a time.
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
    struct Element
    {
        XMLString uri;         // kept with a local name
        XMLString localName;
        XMLString qname;       // kept without one
        XMLString written;     // the name as written in the start tag
        bool      hasChildren; // markup was written inside: with PRETTY_PRINT the end tag gets its own line
        bool      hasText;     // text was written inside: no indentation within
    };

    struct Declaration
    {
        XMLString prefix;
        XMLString uri;
    };

    /// Declarations whose emptied entries stay behind, so that the next
    /// element or document fills their strings again instead of allocating.
    class DeclarationList
    {
    public:
        void clear() { _size = 0; }
        void add(const XMLString& prefix, const XMLString& uri);
        const Declaration* begin() const { return _entries.data(); }
        const Declaration* end() const { return _entries.data() + _size; }

    private:
        std::vector<Declaration> _entries;
        std::size_t              _size = 0;
    };

    /// Namespace URIs seen lately that are printable ASCII without a byte to
    /// escape: the same few namespaces come back in every document, and
    /// one of these needs neither the check of its text nor escaping.
    class PlainURIs
    {
    public:
        bool contains(const XMLString& uri) const;
        void add(const XMLString& uri);

    private:
        XMLString _uris[4];
        unsigned  _next = 0;
    };

    void checkURI(const XMLString& uri);
    void beginContent(bool isMarkup);
    void newLine(std::size_t depth);
    void appendDoctype(std::string& out, const XMLString& rootName);
    void doctypeWritten();
    void elementName(const XMLString& uri, const XMLString& localName, const XMLString& qname, XMLString& name);
    void attributeName(const XMLString& uri, const XMLString& localName, const XMLString& qname, XMLString& name);
    bool declare(const XMLString& prefix, const XMLString& uri, bool inPlace);
    void declareFresh(const XMLString& uri, XMLString& prefix);
    void appendExternalId(std::string& out, const XMLString* publicId, const XMLString* systemId);
    void addToInternalSubset(const std::string& declaration);
    void writeMarkup(const std::string& markup);
    void write(const std::string& text);

    std::ostream*            _pOstr;          // not owned
    int                      _options;
    std::string              _indent;
    NamespaceSupport         _namespaces;
    DeclarationList          _pendingMappings; // from startPrefixMapping, for the next start tag
    DeclarationList          _declarations;    // made on the start tag being built
    PlainURIs                _plainURIs;
    std::vector<Element>     _elements;        // [0, _depth) are the open elements; the rest are kept for reuse
    std::size_t              _depth;
    std::vector<XMLString>   _attributeNames;  // of the start tag being built
    std::string              _buffer;          // the text of the event being written
    XMLString                _prefix;
    unsigned                 _prefixCounter;
    bool                     _rootWritten;
    bool                     _anyOutput;
    bool                     _startTagOpen;
    bool                     _inCDATA;
    int                      _cdataBrackets;  // "]" ending the CDATA text written so far (0 to 2)
    bool                     _inDTD;
    bool                     _dtdPending;     // a DTD without name waits for the document element
    bool                     _dtdWritten;
    XMLString                _dtdName;
    XMLString                _dtdPublicId;
    XMLString                _dtdSystemId;
    std::vector<std::string> _internalSubset; // declarations, comments and PIs of the DTD, as text
};

} } // namespace Tarvo::XML

#endif
