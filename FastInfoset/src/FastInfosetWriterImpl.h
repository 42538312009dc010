#ifndef Tarvo_FastInfoset_FastInfosetWriterImpl_INCLUDED
#define Tarvo_FastInfoset_FastInfosetWriterImpl_INCLUDED

#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/EncodingAlgorithm.h"
#include "Tarvo/FastInfoset/NullEncoding.h"
#include "Tarvo/XML/NamespaceSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

class IndexCache;
struct IndexCacheKey;

/// The state and the code of a FastInfosetWriter. The writer's public and
/// protected operations forward here; what only tuning changes (members,
/// caches, inlined helpers) lives here, so that it changes no installed
/// header. owner is the writer itself: the virtual operations a subclass
/// may override are called through it.
class FastInfosetWriter::Impl
{
public:
    Impl(FastInfosetWriter& owner, std::ostream& ostr, bool writeXMLDeclaration,
         DocumentVocabulary::VocabularyImpl impl);
    Impl(FastInfosetWriter& owner, std::ostream& ostr, bool writeXMLDeclaration, const DocumentVocabulary& vocabulary);
    ~Impl();

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The writer's operations, as documented there.

    void startDocument();
    void endDocument();
    void reset();
    void setOutputStream(std::ostream& ostr);
    [[gnu::always_inline]] void startElement(const std::string& uri, const std::string& localName,
                                             const std::string& qname, const Tarvo::XML::Attributes& attributes);
    [[gnu::always_inline]] void endElement();
    [[gnu::always_inline]] void characters(const char ch[], int start, int length);
    void processingInstruction(const std::string& target, const std::string& data);
    void startPrefixMapping(const std::string& prefix, const std::string& uri);
    void endPrefixMapping(const std::string& prefix);

    void binaryData(const char* data, unsigned long size);
    void encodedData(short value);
    void encodedData(int value);
    void encodedData(long long value);
    void encodedData(bool value);
    void encodedData(float value);
    void encodedData(double value);
    void encodedData(const Tarvo::UUID& value);

    void startCDATA();
    void endCDATA();
    void comment(const char ch[], int start, int length);
    void startDTD(const std::string& publicId, const std::string& systemId);
    void endDTD();
    void notationDecl(const std::string& name, const std::string* publicId, const std::string* systemId);
    void unparsedEntityDecl(const std::string& name, const std::string* publicId, const std::string& systemId,
                            const std::string& notationName);

    void setDocumentVocabulary(const DocumentVocabulary& vocabulary);
    DocumentVocabulary& getDocumentVocabulary();
    const DocumentVocabulary& getDocumentVocabulary() const;
    void setWriteXMLDeclaration(bool flag);
    void setExternalVocabulary(const std::string& uri, const DocumentVocabulary& vocabulary);

    void insertEncoding(const Tarvo::AutoPtr<Encoding>& enc);
    State state() const { return _states.back(); }
    void setMaxIndexedStringLength(std::uint32_t length);
    std::uint32_t getMaxIndexedStringLength() const { return _maxIndexedStringLength; }

    // The protected primitives.

    unsigned int writeIdentifyingStringOrIndex(const std::string& s, DocumentVocabulary::ID id);
    void writeIdentifyingString(const std::string& s, DocumentVocabulary::ID id);
    void writeIdentifyingStringIndex(unsigned int index);
    unsigned int writeNonIdentifyingStringOrIndex(const std::string& s, DocumentVocabulary::ID id);
    unsigned int writeNonIdentifyingStringOrIndex(Tarvo::AutoPtr<Encoding>& enc, DocumentVocabulary::ID id);
    void writeEncodedCharacterString(const std::string& s, unsigned int algorithm);
    void writeEncodedCharacterString(Tarvo::AutoPtr<Encoding>& enc);
    unsigned int writeQualifiedNameOrIndex(const std::string& prefix, const std::string& uri,
                                           const std::string& localName, bool isElement);
    unsigned int writeQualifiedName(const std::string& prefix, const std::string& uri,
                                    const std::string& localName, bool isElement);
    unsigned int writeQualifiedName(const QualifiedNameEntry& entry, bool isElement);
    unsigned int insertQualifiedName(const QualifiedNameEntry& entry, bool isElement);
    void writeCharacterChunk(const std::string& s);

    void writeElement(const std::string& prefix, const std::string& uri, const std::string& localName,
                      const std::vector<AttributeValue>& attributes, const NamespaceMap& namespaceMap);
    void writeElement(const std::string& prefix, const std::string& uri, const std::string& localName,
                      const PendingAttribute* attributes, std::size_t attributeCount,
                      const NamespaceMap& namespaceMap);
    void writeAttribute(const std::string& prefix, const std::string& uri, const std::string& localName,
                        const std::string& value);
    /// The writer's own writeAttributeValue.
    void writeAttributeValue(const std::string& value);
    void setAttributeValueHook(bool on);
    void writeNamespaceAttribute(const std::string& prefix, const std::string& uri);
    void writeNamespaceAttributes(const NamespaceMap& namespaceMap);
    std::string newPrefix();
    void handleCharacters();
    void handleNamespaces(const Tarvo::XML::Attributes& attributes);

    void writeHeader();
    void writeInitialVocabulary(const DocumentVocabulary& vocabulary);
    void writeExternalVocabulary(const std::string& uri);
    void writeRestrictedAlphabet(const DocumentRestrictedAlphabet& alphabets);
    void writeVocabulary(const Vocabulary<std::string>& voc);
    void writeEncodedVocabulary(const Vocabulary<std::string>& voc);
    void writeNameSurrogates(const Vocabulary<QualifiedNameEntry>& voc, bool isElement);

    void writeComment(const std::string& text);
    void writeProcessingInstruction(const std::string& target, const std::string& data);
    void writeDocumentTypeDeclaration(const std::string& publicId, const std::string& systemId);
    void writeNotations(const std::vector<Notation>& notations);
    void writeNotation(const std::string& name, const std::string& publicId, const std::string& systemId);
    void writeUnparsedEntities(const std::vector<UnparsedEntity>& entities);
    void writeUnparsedEntity(const std::string& name, const std::string& publicId, const std::string& systemId,
                             const std::string& notationName);

    BitStreamWriter& bitWriter() { return _writer; }
    void pad()
    {
        const unsigned int position = _writer.bitPosition();
        if (position != 0) _writer.write(0, static_cast<int>(8 - position));
    }

private:
    FastInfosetWriter&           _owner;
    /// A prolog event held until the header is written.
    struct PrologEvent
    {
        enum Kind { COMMENT, PROCESSING_INSTRUCTION, START_DTD, END_DTD };
        Kind        kind;
        std::string first;  // comment text, target, public identifier
        std::string second; // data, system identifier
    };

    /// Where a table stood when the writer stopped entering values into it:
    /// a table that takes nothing more keeps its size until it is replaced.
    struct FullTable
    {
        const void* pTable;    // not owned; only compared
        std::size_t size;
        bool        probesAll; // every slot is taken: a miss probes the whole table
    };

    enum
    {
        ELEMENT_NAMES   = 10, // _fullTables positions of the two name tables
        ATTRIBUTE_NAMES = 11,
        TABLE_COUNT     = 12
    };

    void init();
    /// Writes the rest of the header and the held prolog events, once per document.
    void flushHeader();
    void ensureHeader();
    void emitComment(const std::string& text);
    void emitProcessingInstruction(const std::string& target, const std::string& data);
    void emitStartDTD(const std::string& publicId, const std::string& systemId);
    void emitEndDTD();
    /// Plain text behind queued encodings (neither a run held outside the
    /// queue nor an empty queue).
    void queueText(const char* data, std::size_t length);
    /// A run of plain text begins, held outside the empty queue.
    void startText(const char* data, std::size_t length);
    /// More text for the run held outside the queue.
    void appendText(const char* data, std::size_t length);
    /// Puts plain text held outside the queue into it.
    void queuePendingText();
    bool hasPendingCharacters() const { return _textPending || !_characters.empty(); }
    /// The 0 bits pad() would write.
    unsigned int paddingBits() const { return (8 - _writer.bitPosition()) & 7; }

    /// The index of s in table voc (ID or name table position pos), entering
    /// it when the table can take it; existed tells whether it was there.
    template <class T>
    unsigned int lookupOrEnter(Vocabulary<T>& voc, int pos, const T& value, bool& existed);
    template <class T>
    unsigned int lookup(const Vocabulary<T>& voc, int pos, const T& value, bool& existed) const;
    bool isFull(const void* pTable, int pos, std::size_t size) const;

    /// The string-table forms of lookupOrEnter and lookup, answered from the
    /// index cache when the string was seen before.
    unsigned int enterString(DocumentVocabulary::ID id, const std::string& s, bool& existed);
    [[gnu::always_inline]] unsigned int enterString(DocumentVocabulary::ID id, const char* data, std::size_t size,
                                                    bool& existed);
    unsigned int findString(DocumentVocabulary::ID id, const std::string& s, bool& existed);
    /// enterString() for a string whose key the cache does not hold.
    unsigned int enterUncached(DocumentVocabulary::ID id, const IndexCacheKey& key, bool& existed);
    /// writeQualifiedNameOrIndex() for a name whose key the cache does not hold.
    unsigned int writeUncachedName(const IndexCacheKey& key, const std::string& prefix, const std::string& uri,
                                   const std::string& localName, bool isElement);
    /// The index the cache holds for a name, or NOT_INDEXED.
    [[gnu::always_inline]] unsigned int cachedName(const std::string& prefix, const std::string& uri,
                                                   const std::string& localName, bool isElement) const;

    /// What writeNonIdentifyingStringOrIndex writes for s at position (0 or
    /// 2) except the octets of a literal, entering s as it does; literal
    /// tells whether the octets follow. False, with nothing looked up, where
    /// only that primitive writes it: inside a CDATA section.
    [[gnu::always_inline]] bool nonIdentifyingCode(const char* data, std::size_t size, DocumentVocabulary::ID id,
                                                   unsigned int position, Encoder::Code& code, bool& literal,
                                                   unsigned int& idx);
    /// Notes where the tables stand as a document's content begins;
    /// predefined tells whether they hold only the predefined entries.
    void noteStart(bool predefined);
    /// Back to the tables and numbering the last document started with, in
    /// time proportional to what it added.
    void restoreStart();

    /// Forgets every cached index: the working vocabulary was replaced or handed out for changes.
    void invalidateCaches();
    /// Replaces the working vocabulary, after the old one took what it was owed.
    void replaceVocabulary(const DocumentVocabulary& vocabulary);

    /// Tells the index cache which tables it knows whole: those that hold
    /// nothing but the empty string, once the cache was just cleared.
    void knowCompleteTables();

    /// handleCharacters() for the tags, inlined into them with its common
    /// case, a run of plain text: most tags have none or that before them,
    /// and a call costs more than the test or a short run's code.
    [[gnu::always_inline]] void flushCharacters();
    /// Writes the run of plain text held outside the queue.
    [[gnu::always_inline]] void writePendingText();
    /// writeElement(), inlined into startElement: it runs once per element.
    [[gnu::always_inline]] void emitElement(const std::string& prefix, const std::string& uri,
                                            const std::string& localName, const PendingAttribute* attributes,
                                            std::size_t attributeCount, const NamespaceMap& namespaceMap);
    /// handleNamespaces(), inlined into startElement: it runs once per element.
    [[gnu::always_inline]] void collectNamespaces(const Tarvo::XML::Attributes& attributes);

    /// Binds prefix to uri in the current namespace context and notes that
    /// the context declares something.
    void declarePrefix(const std::string& prefix, const std::string& uri);
    /// Back to level 0 with nothing declared.
    void resetContexts();
    /// Leaves the current level, and its namespace context if it has one.
    void closeContext();

    /// writeAttribute() at its start position, with the index the cache holds
    /// for the name or NOT_INDEXED; NOT_INDEXED always with the value hook on.
    /// Inlined into the attribute loop: a call with its six arguments and
    /// saved registers cost a fifth of writing a common attribute.
    [[gnu::always_inline]] void writeNamedAttribute(const std::string& prefix, const std::string& uri,
                                                    const std::string& localName, const std::string& value,
                                                    unsigned int nameIndex);

    /// A namespace-qualified attribute's prefix: a non-empty one bound to uri,
    /// or a generated one, declared in the current context.
    const std::string& attributePrefix(const std::string& qnamePrefix, const std::string& uri);

    BitStreamWriter              _writer;
    bool                         _writeXMLDeclaration;
    DocumentVocabulary           _vocabulary;
    std::vector<State>           _states;
    std::uint32_t                _prefixCounter;
    Tarvo::XML::NamespaceSupport _namespaces;
    std::vector<Tarvo::AutoPtr<Encoding>> _characters;
    std::vector<Notation>        _notations;
    std::vector<UnparsedEntity>  _unparsedEntities;
    DocumentVocabulary           _externalVocabulary;
    std::string                  _externalVocabularyURI;
    EncodingAlgorithm            _encodingAlgorithm;
    std::uint32_t                _maxIndexedStringLength;
    bool                         _attributeValueHook; // every value through writeAttributeValue

    // Header deferred from startDocument to the first element.
    bool                         _headerPending;
    std::unique_ptr<DocumentVocabulary> _ptrInitialVocabulary; // what the header declares; null: nothing
    std::string                  _initialVocabularyURI;  // external vocabulary it refers to
    std::vector<PrologEvent>     _prolog;
    std::vector<std::string>     _dtdComments;   // comments reported inside the DTD, written after it
    std::size_t                  _keptNotations; // declared before the document; the rest belong to it
    std::size_t                  _keptUnparsedEntities;

    FullTable                    _fullTables[TABLE_COUNT];

    // A kept writer starts each document where a new one with the same
    // settings would: from the tables as the last document's content began.
    std::size_t                  _startSizes[TABLE_COUNT]; // by ID, then the two name tables
    bool                         _startKnown;     // the tables only grew since noteStart()
    bool                         _restorePending; // a document ended; the next starts from there again
    bool                         _restoredStart;  // startDocument() just restored it
    bool                         _startPredefined; // it held only the predefined entries
    std::unique_ptr<DocumentVocabulary> _ptrStartVocabulary; // a copy, where a table cannot truncate

    // Indices of names and strings written before, found again by content.
    std::unique_ptr<IndexCache>  _ptrIndexCache;

    // Namespace contexts by level: the document is level 0, the children
    // of an element at level n are level n + 1. Only a level that declares
    // something gets a context in the namespace support, so that the many
    // elements that declare nothing cost no push and pop; a level without
    // one has no bindings of its own, which is all the writer asks of it.
    struct Context
    {
        std::uint32_t depth;        // the level
        std::uint32_t declarations; // bindings the writer declared in it
    };
    std::uint32_t                _depth;    // the current level
    std::vector<Context>         _contexts; // levels with a context, innermost last; level 0 always

    // The default namespace as the last unprefixed element in it found it,
    // while no binding changed since: the elements of a document in a default
    // namespace then cost no lookups in the namespace support.
    bool                         _defaultKnown;
    std::string                  _defaultURI;

    // Reused from element to element so that steady output allocates nothing.
    Tarvo::AutoPtr<NullEncoding> _ptrText;
    bool                         _textPending; // the queue is the text in _text, though not in _characters
    std::vector<char>            _text;        // the first _textSize octets are the pending text
    std::size_t                  _textSize;
    std::vector<PendingAttribute> _attributeList;
    std::size_t                  _attributeCount;
    NamespaceMap                 _namespaceMap;
    Tarvo::XML::NamespaceSupport::PrefixSet _prefixSet;
    std::string                  _elementPrefix;
    std::string                  _prefixPart;
    std::string                  _generatedPrefix;

};

} } // namespace Tarvo::FastInfoset

#endif
