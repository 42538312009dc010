#ifndef Tarvo_FastInfoset_FastInfosetWriter_INCLUDED
#define Tarvo_FastInfoset_FastInfosetWriter_INCLUDED

#include "Tarvo/AutoPtr.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/EncodingAlgorithm.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/FastInfoset/FISDocumentHandler.h"
#include "Tarvo/FastInfoset/Notation.h"
#include "Tarvo/FastInfoset/QualifiedNameEntry.h"
#include "Tarvo/FastInfoset/UnparsedEntity.h"
#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/XML/DTDHandler.h"
#include "Tarvo/XML/LexicalHandler.h"
#include "Tarvo/XML/NamespaceSupport.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

class Encoding;

/// Turns SAX events into a Fast Infoset document on an output stream.
///
/// An application, an XML text parser or the Fast Infoset parser drives the
/// writer through its content, lexical and DTD handler roles; typed values
/// arrive through the FISContentHandler callbacks and are stored with the
/// encoding algorithms. Every name and every short string written is entered
/// into the working vocabulary, so that repeated ones become small indices.
///
/// The output stream is not owned and must outlive the writer. The writer
/// owns its bit stream writer, its vocabularies and its queue of pending
/// character data. One thread at a time.
///
/// Output is collected in blocks of a few kilobytes and reaches the stream
/// when a block is full, at endDocument and when the writer is destroyed.
///
/// The document header is written when the first element starts (or at
/// endDocument): comments, processing instructions and the document type
/// declaration of the prolog are held until then, so that notations and
/// unparsed entities an XML text parser reports inside the DTD reach the
/// header, where the format keeps them.
class FastInfosetWriter: public FISContentHandler,
                         public Tarvo::XML::LexicalHandler,
                         public Tarvo::XML::DTDHandler,
                         public FISDocumentHandler
{
public:
    /// What the writer is inside of; the top of the state stack is the current state.
    enum State
    {
        UNINITIALIZED = 0,
        IN_DOCUMENT   = 1,
        IN_ELEMENT    = 2,
        IN_CDATA      = 3,
        IN_DTD        = 4
    };

    /// One attribute as it is written.
    struct AttributeValue
    {
        std::string prefix;
        std::string value;
        std::string namespaceURI;
        std::string localName;
    };

    /// Prefix and namespace name of the bindings an element declares, ordered by prefix.
    typedef std::vector<std::pair<std::string, std::string>> NamespaceMap;

    /// No XML declaration, VOC_HASH tables.
    explicit FastInfosetWriter(std::ostream& ostr);
    FastInfosetWriter(std::ostream& ostr, bool writeXMLDeclaration, DocumentVocabulary::VocabularyImpl impl);
    /// The working vocabulary is a copy of vocabulary, which thereby becomes the
    /// document's initial vocabulary.
    FastInfosetWriter(std::ostream& ostr, bool writeXMLDeclaration, const DocumentVocabulary& vocabulary);

    // Reuse: one writer writes document after document, each exactly as a new
    // writer with the same settings (the constructor's, and what the set...
    // calls gave since) would: every document starts from the tables the last
    // one started with, in time proportional to what that one added. After
    // getDocumentVocabulary() handed the tables out for changes, the next
    // document starts from what they hold then.

    /// Drops a document cut short (by an exception, say): its pending text,
    /// open elements and table entries go; what it wrote stays written.
    /// Nothing to do between complete documents.
    void reset();
    /// The next bytes go to ostr (not owned), those written so far to the
    /// old stream. Between documents: the writer for a new stream per document.
    void setOutputStream(std::ostream& ostr);

    // ContentHandler

    /// Does nothing.
    void setDocumentLocator(const Tarvo::XML::Locator* pLocator) override;
    void startDocument() override;
    void endDocument() override;
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override;
    /// The names are not compared with those of the open element.
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override;
    /// Queued with the pending characters; adjacent calls become one chunk.
    /// An empty text is dropped.
    void characters(const char ch[], int start, int length) override;
    /// Exactly characters().
    void ignorableWhitespace(const char ch[], int start, int length) override;
    void processingInstruction(const std::string& target, const std::string& data) override;
    /// "xml" is ignored.
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override;
    void endPrefixMapping(const std::string& prefix) override;
    /// Does nothing.
    void skippedEntity(const std::string& name) override;

    ~FastInfosetWriter() override;

    // FISContentHandler: typed values, merged with a preceding value of the same algorithm

    /// Stored with the base64 algorithm.
    void binaryData(const char* data, unsigned long size) override;
    void encodedData(short value) override;
    void encodedData(int value) override;
    void encodedData(long long value) override;
    void encodedData(bool value) override;
    void encodedData(float value) override;
    void encodedData(double value) override;
    void encodedData(const Tarvo::UUID& value) override;

    // LexicalHandler

    void startCDATA() override;
    void endCDATA() override;
    /// Comments inside the DTD are written after it: the format gives the
    /// document type declaration processing instructions only.
    void comment(const char ch[], int start, int length) override;
    /// The name is not written: the format has no field for it.
    void startDTD(const std::string& name, const std::string& publicId, const std::string& systemId) override;
    void endDTD() override;
    /// Does nothing: entity content arrives as ordinary events.
    void startEntity(const std::string& name) override;
    void endEntity(const std::string& name) override;

    // DTDHandler: accepted before the document or while its header is not written yet

    void notationDecl(const std::string& name, const std::string* publicId, const std::string* systemId) override;
    void unparsedEntityDecl(const std::string& name, const std::string* publicId, const std::string& systemId,
                            const std::string& notationName) override;

    // FISDocumentHandler

    /// Refuses a VOC_VECTOR vocabulary (InvalidArgumentException) and keeps the
    /// current one; otherwise the working vocabulary becomes a copy at once.
    void setDocumentVocabulary(const DocumentVocabulary& vocabulary) override;
    /// The tables hold every name and value written so far, at the indices
    /// the output used. The const form only reads; the other hands the
    /// tables out for changes, which are seen at the next event. Values the
    /// writer entered without the table's look-up (attribute values and
    /// character chunks) are found by exists() through the const form one by
    /// one, and by hash in a copy or through the other form.
    DocumentVocabulary& getDocumentVocabulary() override;
    const DocumentVocabulary& getDocumentVocabulary() const override;
    /// Takes effect at the next startDocument.
    void setWriteXMLDeclaration(bool flag) override;
    /// Takes effect at the next startDocument.
    void setExternalVocabulary(const std::string& uri, const DocumentVocabulary& vocabulary) override;

    // Conveniences

    /// startElement() with an empty attribute list.
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname);
    /// startElement() followed by endElement().
    void emptyElement(const std::string& uri, const std::string& localName, const std::string& qname);
    void emptyElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes);
    /// An element with up to three attributes without namespace (one per
    /// non-empty attrN, in order) and, when data is not empty, that text as content.
    void dataElement(const std::string& uri, const std::string& localName, const std::string& qname,
                     const std::string& data,
                     const std::string& attr1 = std::string(), const std::string& value1 = std::string(),
                     const std::string& attr2 = std::string(), const std::string& value2 = std::string(),
                     const std::string& attr3 = std::string(), const std::string& value3 = std::string());
    void characters(const std::string& text);
    /// Fragments cannot be written: both throw FISException.
    void startFragment();
    void endFragment();

    /// Queues enc with the pending characters, merged into the last queued
    /// encoding when that accepts it. A null enc raises NullPointerException.
    void insertEncoding(const Tarvo::AutoPtr<Encoding>& enc);

    /// What the writer is inside of.
    State state() const;

    /// Attribute values, text, comments and the other non-identifying
    /// strings of at most length bytes are entered into the vocabulary, so
    /// that a repeated one becomes an index; longer ones are always literals.
    /// 16 by default; takes effect for the strings written from then on.
    void setMaxIndexedStringLength(std::uint32_t length);
    std::uint32_t getMaxIndexedStringLength() const;

    /// Returned by the primitives for a string or name the writer did not
    /// enter because its table cannot take another entry.
    static const unsigned int NOT_INDEXED = 0xFFFFFFFFu;

protected:
    // String and name primitives; each checks the bit position it starts at.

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

    /// One attribute of the element being written: the caller's strings, by
    /// reference while startElement runs, and the parts the writer works out.
    struct PendingAttribute
    {
        const std::string* pURI;
        const std::string* pLocalName; // the caller's local name or localPart
        const std::string* pValue;
        const std::string* pPrefix;    // prefix, or a constant the writer knows
        std::string        prefix;
        std::string        localPart;
    };

    void writeElement(const std::string& prefix, const std::string& uri, const std::string& localName,
                      const std::vector<AttributeValue>& attributes, const NamespaceMap& namespaceMap);
    /// The first attributeCount entries of attributes are the element's attributes.
    void writeElement(const std::string& prefix, const std::string& uri, const std::string& localName,
                      const PendingAttribute* attributes, std::size_t attributeCount,
                      const NamespaceMap& namespaceMap);
    void writeAttribute(const std::string& prefix, const std::string& uri, const std::string& localName,
                        const std::string& value);
    /// Writes an attribute's value as a string or index of ATTRIBUTE_VALUE;
    /// a subclass may store it with an encoding algorithm instead
    /// (writeNonIdentifyingStringOrIndex with an Encoding). Called for every
    /// attribute only once setAttributeValueHook(true) was called: by
    /// default the writer's own fast path writes most values.
    virtual void writeAttributeValue(const std::string& value);
    void setAttributeValueHook(bool on);
    void writeNamespaceAttribute(const std::string& prefix, const std::string& uri);
    /// The namespace attributes of an element, when it has any, up to its name.
    void writeNamespaceAttributes(const NamespaceMap& namespaceMap);
    std::string newPrefix();
    static const std::string& nameToString(const std::string& localName, const std::string& qname);

    /// Writes the pending characters.
    void handleCharacters();
    /// Works out the attributes and the namespace attributes of an element,
    /// which the writer keeps for writeElement, and opens the context of
    /// its children.
    void handleNamespaces(const Tarvo::XML::Attributes& attributes);

    // Header and initial vocabulary

    /// Called by startDocument after the pre-header: settles what the header
    /// declares; the rest of it is written when the first element starts.
    void writeHeader();
    void writeInitialVocabulary(const DocumentVocabulary& vocabulary);
    void writeExternalVocabulary(const std::string& uri);
    void writeRestrictedAlphabet(const DocumentRestrictedAlphabet& alphabets);
    void writeVocabulary(const Vocabulary<std::string>& voc);
    void writeEncodedVocabulary(const Vocabulary<std::string>& voc);
    void writeNameSurrogates(const Vocabulary<QualifiedNameEntry>& voc, bool isElement);

    // Lexical and DTD items

    void writeComment(const std::string& text);
    void writeProcessingInstruction(const std::string& target, const std::string& data);
    void writeDocumentTypeDeclaration(const std::string& publicId, const std::string& systemId);
    void writeNotations(const std::vector<Notation>& notations);
    void writeNotation(const std::string& name, const std::string& publicId, const std::string& systemId);
    void writeUnparsedEntities(const std::vector<UnparsedEntity>& entities);
    void writeUnparsedEntity(const std::string& name, const std::string& publicId, const std::string& systemId,
                             const std::string& notationName);

    /// The bit stream all output goes through, for subclasses that add constructs.
    BitStreamWriter& bitWriter();

    /// Completes the current byte with 0 bits. The stream is flushed only
    /// at the end of the document: a flush per element would cost a write to
    /// a file stream each time.
    void pad();

private:
    FastInfosetWriter(const FastInfosetWriter&) = delete;
    FastInfosetWriter& operator=(const FastInfosetWriter&) = delete;

    // Everything the writer holds, and the code that tuning changes, lives in
    // src/: this header stays the same when the writer gets faster.
    class Impl;
    std::unique_ptr<Impl> _pImpl;
};


} } // namespace Tarvo::FastInfoset

#endif
