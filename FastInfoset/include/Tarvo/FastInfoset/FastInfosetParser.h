#ifndef Tarvo_FastInfoset_FastInfosetParser_INCLUDED
#define Tarvo_FastInfoset_FastInfosetParser_INCLUDED

#include "Tarvo/AutoPtr.h"
#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/Decoder.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/Encoding.h"
#include "Tarvo/XML/Attributes.h"
#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/XML/XMLReader.h"

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tarvo {
namespace XML {
class LexicalHandler;
class XMLWriter;
}
namespace FastInfoset {

class FISContentHandler;
class FISDocumentHandler;
class FastInfosetWriter;
class NullEncoding;
class NullRefEncoding;

/// Reads a Fast Infoset document and reports it as SAX events: to a content
/// handler (with typed values when it is a FISContentHandler), a lexical
/// handler and a DTD handler. While it reads, the parser rebuilds the
/// document's vocabulary as the writer built it, so that later index
/// references resolve to the same strings.
///
/// Strings passed to handlers are vocabulary entries or parser buffers and
/// are valid until the handler returns. Elements are read with an explicit
/// stack, never by recursion, up to a nesting depth that can be set.
///
/// An external vocabulary that a document names is taken from the
/// vocabularies registered with registerExternalVocabulary (a vocabulary
/// given to the constructor with a URI counts as registered); fetching the
/// URI the document names is off unless setLoadExternalVocabularies(true).
///
/// A parser reads any number of documents, one after another (parse and
/// parseMemoryNP repeatedly, handlers kept): each starts from the predefined
/// vocabulary, or the external one it names, and gives exactly the events a
/// new parser gives it, also after a document that failed. What a kept
/// parser sets up per document costs in proportion to what the last one
/// used; a new one allocates only what its first document needs.
///
/// Handlers are not owned. One parse at a time, one thread at a time.
class FastInfosetParser: public Tarvo::XML::XMLReader
{
public:
    /// A qualified name as three pointers into the vocabulary's tables (whose
    /// entries never move) or at EMPTY_STRING: resolving a name copies nothing.
    struct ResolvedQualName
    {
        const std::string* prefix        = nullptr;
        const std::string* namespaceName = nullptr;
        const std::string* localName     = nullptr;
    };

    /// Every absent name part, attribute type and empty qualified name.
    static const std::string EMPTY_STRING;
    static const std::string XMLNS;

    /// The default limit of element nesting.
    static const std::size_t DEFAULT_MAX_ELEMENT_DEPTH = 10000;

    /// A vocabulary of implementation impl; the parser's own choice is VOC_VECTOR.
    explicit FastInfosetParser(DocumentVocabulary::VocabularyImpl impl);
    /// A copy of vocabulary; when its URI is set, a document naming that URI
    /// as its external vocabulary starts from it.
    explicit FastInfosetParser(const DocumentVocabulary& vocabulary);
    ~FastInfosetParser() override;

    FastInfosetParser(const FastInfosetParser&) = delete;
    FastInfosetParser& operator=(const FastInfosetParser&) = delete;

    // XMLReader

    /// Stored only: the parser resolves nothing a document refers to.
    void setEntityResolver(Tarvo::XML::EntityResolver* pResolver) override;
    Tarvo::XML::EntityResolver* getEntityResolver() const override;
    void setDTDHandler(Tarvo::XML::DTDHandler* pDTDHandler) override;
    Tarvo::XML::DTDHandler* getDTDHandler() const override;
    /// A FISContentHandler also receives typed values as such.
    void setContentHandler(Tarvo::XML::ContentHandler* pContentHandler) override;
    Tarvo::XML::ContentHandler* getContentHandler() const override;
    /// Stored only.
    void setErrorHandler(Tarvo::XML::ErrorHandler* pErrorHandler) override;
    Tarvo::XML::ErrorHandler* getErrorHandler() const override;

    void setFeature(const std::string& featureId, bool state) override;
    bool getFeature(const std::string& featureId) const override;
    void setProperty(const std::string& propertyId, const std::string& value) override;
    void setProperty(const std::string& propertyId, void* value) override;
    void* getProperty(const std::string& propertyId) const override;

    /// Reads the source's byte stream, else its character stream, else
    /// parses its system identifier.
    void parse(Tarvo::XML::InputSource* pSource) override;
    /// Opens the identifier (a file or URI the application names) and parses it.
    void parse(const std::string& systemId) override;
    /// Parses the block in place; it must stay valid during the call.
    void parseMemoryNP(const char* data, std::size_t size) override;

    // Beyond XMLReader

    void setDocumentHandler(FISDocumentHandler* pDocumentHandler);
    FISDocumentHandler* getDocumentHandler() const;

    /// Re-encoding: the writer becomes the content, DTD, lexical and document
    /// handler, so that it receives the source's events and, before them, its
    /// XML-declaration choice, external vocabulary and initial vocabulary
    /// (in tables a writer can use, whatever this parser's are). A null
    /// writer changes nothing.
    void initialize(FastInfosetWriter* pWriter);
    /// The writer becomes the content, DTD and lexical handler; the document
    /// handler becomes the writer when it is also a FastInfosetWriter, else
    /// null. A null writer changes nothing.
    void initialize(Tarvo::XML::XMLWriter* pWriter);

    /// A document naming uri as its external vocabulary starts from a copy of vocabulary.
    void registerExternalVocabulary(const std::string& uri, const DocumentVocabulary& vocabulary);
    /// Whether an external vocabulary without registration is fetched through
    /// the default URI stream opener (files, HTTP, ...). Off by default: the
    /// URI comes from the document.
    void setLoadExternalVocabularies(bool load);
    bool getLoadExternalVocabularies() const;

    /// Deeper nesting fails with FISEncodingException.
    void setMaxElementDepth(std::size_t depth);
    std::size_t getMaxElementDepth() const;

    /// The encoding-algorithm index of attribute i of the element being
    /// started (0: text, not stored with an algorithm). Valid during startElement.
    unsigned int attributeAlgorithm(int i) const;

    /// The vocabulary as the last document left it.
    const DocumentVocabulary& vocabulary() const;

    /// The attributes of the element being started: pointers into the
    /// vocabulary and into value buffers the list keeps, so that filling it
    /// copies nothing but literal values. Qualified names and types are empty.
    class AttributeList: public Tarvo::XML::Attributes
    {
    public:
        struct Entry
        {
            const std::string* namespaceURI;
            const std::string* localName;
            const std::string* value;
            unsigned int       algorithm; // encoding-algorithm index; 0 for text
        };

        AttributeList(): _length(0) {}

        void clear() { _length = 0; }
        /// A new entry; its buffer may hold an earlier value.
        Entry& add()
        {
            if (_length == _entries.size())
            {
                // Buffers first: where the second step fails, there is never
                // an entry without its buffer.
                if (_buffers.size() == _entries.size()) _buffers.emplace_back();
                _entries.emplace_back();
            }
            return _entries[_length++];
        }
        /// The storage for a literal value of the last entry added.
        std::string& buffer()
        {
            std::unique_ptr<std::string>& ptrBuffer = _buffers[_length - 1];
            if (!ptrBuffer) ptrBuffer.reset(new std::string);
            return *ptrBuffer;
        }
        const Entry& entry(int i) const;

        int getIndex(const std::string& qname) const override;
        int getIndex(const std::string& namespaceURI, const std::string& localName) const override;
        int getLength() const override { return static_cast<int>(_length); }
        const std::string& getLocalName(int i) const override { return *entry(i).localName; }
        const std::string& getQName(int i) const override;
        const std::string& getType(int i) const override;
        const std::string& getURI(int i) const override { return *entry(i).namespaceURI; }
        const std::string& getValue(int i) const override { return *entry(i).value; }
        const std::string& getType(const std::string& qname) const override;
        const std::string& getType(const std::string& namespaceURI, const std::string& localName) const override;
        const std::string& getValue(const std::string& qname) const override;
        const std::string& getValue(const std::string& namespaceURI, const std::string& localName) const override;

    private:
        std::vector<Entry>                        _entries; // [0, _length) live, the rest kept for reuse
        std::vector<std::unique_ptr<std::string>> _buffers; // one per entry, made on first use; entries point into them
        std::size_t             _length;
    };

protected:
    void parseDocument(BitStreamReader& reader);
    void parseElementChild(BitStreamReader& reader);
    /// Reads an element's start and reports it; its children follow on the stack.
    void parseElement(BitStreamReader& reader);
    void parseAttribute(BitStreamReader& reader, AttributeList& attributes);
    void parseNamespaceAttribute(BitStreamReader& reader, Tarvo::XML::AttributesImpl& attributes);
    void parseQualifiedNameOrIndex(BitStreamReader& reader, ResolvedQualName& name, bool isElement);
    const std::string& parseIdentifyingStringOrIndex(BitStreamReader& reader, DocumentVocabulary::ID id,
                                                     unsigned int& index);
    const std::string& parseIdentifyingStringOrIndex(BitStreamReader& reader, DocumentVocabulary::ID id);
    Tarvo::AutoPtr<Encoding> parseNonIdentifyingStringOrIndex(BitStreamReader& reader, DocumentVocabulary::ID id);
    const std::string& parseNonIdentifyingStringOrIndexXML(BitStreamReader& reader, DocumentVocabulary::ID id,
                                                           unsigned int& type);
    Tarvo::AutoPtr<Encoding> parseEncodedCharacterString(BitStreamReader& reader);
    const std::string& parseEncodedCharacterStringXML(BitStreamReader& reader, unsigned int& type);
    void parseCharacterChunk(BitStreamReader& reader);

    void parseDocumentChildren(BitStreamReader& reader, const Decoder::OpenHeaderParts& parts);
    void parseNotation(BitStreamReader& reader);
    void parseUnparsedEntity(BitStreamReader& reader);
    void parseComment(BitStreamReader& reader);
    void parseProcessingInstruction(BitStreamReader& reader);
    void parseDocumentTypeDeclaration(BitStreamReader& reader);
    void parseUnexpandedEntityReference(BitStreamReader& reader);

private:
    /// What the parser keeps beyond the members below (FastInfosetParser.cpp):
    /// the shortcuts into the tables, the element stack and the qualified
    /// names built for it.
    struct State;

    void init();
    /// The objects that carry literal text and table entries out of the
    /// general readers, made on first use.
    NullEncoding& nullEncoding();
    NullRefEncoding& nullRefEncoding();
    /// Points the table shortcuts at the vocabulary the header set up; reset
    /// when the header only cut the tables of the last document back.
    void attachTables(bool reset);
    /// The children of the document and of every open element, to the document's end.
    void parseContent(BitStreamReader& reader);
    /// The attributes of an element whose name is read, then its start event.
    void finishElement(BitStreamReader& reader, bool hasAttributes, const ResolvedQualName& name,
                       unsigned int nameIndex, std::size_t prefixesBegin);
    /// The name (prefix, namespace, local name) at an element or attribute;
    /// returns its index in the name table, or NOT_INDEXED.
    unsigned int qualifiedNameOrIndex(BitStreamReader& reader, ResolvedQualName& name, bool isElement);
    /// The parts of a literal name whose flags are read; returns its index
    /// in the name table, or NOT_INDEXED.
    unsigned int literalName(BitStreamReader& reader, unsigned int flags, bool isElement, ResolvedQualName& name);
    /// parseIdentifyingStringOrIndex, taking the forms of one or two bytes in place.
    const std::string& identifyingString(BitStreamReader& reader, DocumentVocabulary::ID id, unsigned int& index);
    /// A non-identifying string at a byte boundary in an index or UTF-8
    /// literal form of one or two bytes, all at hand: its text (a table entry
    /// or the input itself, valid until the next read), entered into table id
    /// when it says so. False, with nothing read, for the other forms.
    bool plainString(BitStreamReader& reader, DocumentVocabulary::ID id, const char*& pText, std::size_t& size);
    /// Enters the literal in _scratch into table id (or keeps it for the document).
    const std::string& enterIdentifying(DocumentVocabulary::ID id, unsigned int& index);
    /// A namespace declaration, reported and kept for its endPrefixMapping;
    /// the second form from its byte-aligned parts, its flags read.
    void namespaceDeclaration(BitStreamReader& reader);
    void namespaceDeclaration(BitStreamReader& reader, unsigned int flags);
    /// An element whose first byte (identification, attribute flag and the
    /// announcement of namespace attributes) is read: its declarations, its
    /// name, then finishElement.
    void namespacedElement(BitStreamReader& reader, bool hasAttributes);
    /// The value of an attribute whose name is read, appended to _attributes.
    void attributeValue(BitStreamReader& reader, AttributeList& attributes, const ResolvedQualName& name);
    /// Plain text to the content handler, in one call.
    void deliverText(const std::string& text);
    void endOpenElement();
    /// The qualified name of element name; nameIndex (or NOT_INDEXED) is its
    /// index in the element-name table, whose names are built once.
    const std::string& qualifiedName(const ResolvedQualName& name, unsigned int nameIndex);
    /// The one reader of non-identifying strings: an index or a literal,
    /// entered into table id when the document says so, as an object the
    /// parser keeps; the text forms read it through textOf().
    Encoding* nonIdentifyingEncoding(BitStreamReader& reader, DocumentVocabulary::ID id);
    Encoding* encodedCharacterString(BitStreamReader& reader);
    /// The text of an object the two readers above returned; type becomes
    /// the algorithm index when an encoding algorithm gave the value.
    const std::string& textOf(const Encoding* pEncoding, unsigned int& type);
    /// Enters value into table id when the table can take it and returns the
    /// stored string; index is the entry's, or NOT_INDEXED.
    const std::string& addString(DocumentVocabulary::ID id, const std::string& value, unsigned int& index);
    /// Enters a literal name; returns its index, or NOT_INDEXED.
    unsigned int addName(bool isElement, const QualifiedNameEntry& entry, const ResolvedQualName& name);
    const std::string& stringAt(DocumentVocabulary::ID id, unsigned int index) const;
    const ResolvedQualName& nameAt(bool isElement, unsigned int index);
    const ResolvedQualName& unresolvedName(bool isElement, unsigned int index);
    [[noreturn]] static void stringIndexRefused(unsigned int index);
    bool resolve(const QualifiedNameEntry& entry, ResolvedQualName& name) const;
    void decodeAlphabet(unsigned int index, const std::string& octets, std::string& text) const;

    static const unsigned int NOT_INDEXED = 0xFFFFFFFFu;

    Tarvo::XML::EntityResolver*  _pEntityResolver;  // not owned; may be null
    Tarvo::XML::DTDHandler*      _pDTDHandler;      // not owned; may be null
    Tarvo::XML::ContentHandler*  _pContentHandler;  // not owned; may be null
    Tarvo::XML::ErrorHandler*    _pErrorHandler;    // stored and returned only
    void*                        _pDeclHandler;     // stored and returned only
    Tarvo::XML::LexicalHandler*  _pLexicalHandler;  // not owned; may be null
    FISDocumentHandler*          _pDocumentHandler; // not owned; may be null
    FISContentHandler*           _pFISContentHandler; // _pContentHandler when it is one, else null
    bool                         _namespacePrefixes;
    DocumentVocabulary           _vocabulary;
    AttributeList                _attributes;
    std::string                  _rawBuffer;
    std::string                  _textBuffer;
    std::string                  _scratch;
    std::string                  _qname;
    Tarvo::AutoPtr<NullEncoding>    _nullEncoding;    // made on first use, as is the next
    Tarvo::AutoPtr<NullRefEncoding> _nullRefEncoding;

    // External vocabularies.
    std::map<std::string, DocumentVocabulary> _externalVocabularies;
    bool                         _loadExternalVocabularies;
    const Decoder::ExternalVocabularies* _pNesting; // set while this parser loads a vocabulary for another

    // The tables behind the shortcuts into the vocabulary (State's), rebuilt
    // after each header.
    Vocabulary<std::string>*         _pTables[10]; // null while a table is still shared: made on its first entry
    const Vocabulary<std::string>*   _attached[10]; // the table the shortcuts of table id were last built from
    const Vocabulary<QualifiedNameEntry>* _attachedNames[2]; // the same for the name caches
    bool                             _attachedValid; // the shortcuts match the tables as the last header left them
    bool                             _tableFull[12];
    std::list<std::string>           _unindexed; // literal names no table could take, kept for the document

    // The shortcuts, the element stack and per-element state, reused across documents.
    std::unique_ptr<State>           _pState;
    std::vector<const std::string*>  _declaredPrefixes;
    Tarvo::AutoPtr<Encoding>         _ptrDecoded; // the last value an encoding algorithm decoded
    std::size_t                      _maxElementDepth;
    bool                             _fastPaths; // off only where the general readers are checked against them

    friend class Decoder;
    friend class ParserPaths;
};


//
// inlines
//

inline FISDocumentHandler* FastInfosetParser::getDocumentHandler() const
{
    return _pDocumentHandler;
}

inline const DocumentVocabulary& FastInfosetParser::vocabulary() const
{
    return _vocabulary;
}

inline const FastInfosetParser::AttributeList::Entry& FastInfosetParser::AttributeList::entry(int i) const
{
    tarvo_assert(i >= 0 && static_cast<std::size_t>(i) < _length);
    return _entries[static_cast<std::size_t>(i)];
}

} } // namespace Tarvo::FastInfoset

#endif
