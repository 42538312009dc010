#include "Tarvo/FastInfoset/FastInfosetParser.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/CDataEncoding.h"
#include "Tarvo/FastInfoset/DWordEncoding.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/FastInfoset/FISDocumentHandler.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/FastInfoset/HexEncoding.h"
#include "Tarvo/FastInfoset/InvalidDecoding.h"
#include "Tarvo/FastInfoset/NullEncoding.h"
#include "Tarvo/FastInfoset/NullRefEncoding.h"
#include "Tarvo/FastInfoset/StringDecoder.h"
#include "Tarvo/NumberFormatter.h"
#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/DTDHandler.h"
#include "Tarvo/XML/EntityResolverImpl.h"
#include "Tarvo/XML/InputSource.h"
#include "Tarvo/XML/LexicalHandler.h"
#include "Tarvo/XML/SAXException.h"
#include "Tarvo/XML/XMLWriter.h"

#include <algorithm>
#include <climits>
#include <type_traits>
#include <typeinfo>

namespace Tarvo {
namespace FastInfoset {

// Stands for an absent prefix, namespace or value. Its address is stored in resolved names and in
// the attribute list, so those entries can be dereferenced without a null test.
const std::string FastInfosetParser::EMPTY_STRING;
const std::string FastInfosetParser::XMLNS("xmlns");

namespace {

[[noreturn]] void endOfDocument()
{
    throw FISEncodingException("Unexpected end of document");
}

[[noreturn]] void indexRefused(const char* what, unsigned int index)
{
    throw FISEncodingException(what, Tarvo::NumberFormatter::format(index));
}

// Positions of the two name tables in _tableFull, after the string tables.
const int ELEMENT_NAMES = 10;
const int ATTRIBUTE_NAMES = 11;

} // namespace


namespace {

/// The value of a one- or two-byte form that starts at an aligned reader,
/// consuming the form: its bytes in one read.
inline unsigned int shortForm(BitStreamReader& reader, const Decoder::Form& form)
{
    unsigned int bits = 0;
    if (!reader.read(bits, static_cast<int>(8 * form.bytes))) endOfDocument();
    return static_cast<unsigned int>(form.value(bits));
}

/// The same from bytes at hand (p, the reader's current byte, holds at least
/// form.bytes of them).
inline unsigned int takeForm(BitStreamReader& reader, const unsigned char* p, const Decoder::Form& form)
{
    const unsigned int bits = form.bytes == 1 ? p[0] : (static_cast<unsigned int>(p[0]) << 8 | p[1]);
    reader.skipAtHand(8 * form.bytes);
    return static_cast<unsigned int>(form.value(bits));
}

/// The length of a one- or two-byte length form at p, whose bytes are at hand.
inline std::size_t formLength(const unsigned char* p, const Decoder::Form& form)
{
    const unsigned int bits = form.bytes == 1 ? p[0] : (static_cast<unsigned int>(p[0]) << 8 | p[1]);
    return static_cast<std::size_t>(form.value(bits));
}

} // namespace


struct FastInfosetParser::State
{
    /// A growable array of trivially copyable elements whose first N live in
    /// the object itself, where most documents' tables and element nesting
    /// fit: a new parser allocates none of them.
    template <class T, std::size_t N>
    class SmallList
    {
    public:
        static_assert(std::is_trivially_copyable<T>::value, "elements are copied as bytes");

        SmallList(): _pData(_inline), _size(0), _capacity(N) {}
        ~SmallList()
        {
            if (_pData != _inline) delete[] _pData;
        }
        SmallList(const SmallList&) = delete;
        SmallList& operator=(const SmallList&) = delete;

        std::size_t size() const { return _size; }
        bool empty() const { return _size == 0; }
        T& back() { return _pData[_size - 1]; }
        void pop_back() { --_size; }
        T& operator[](std::size_t i) { return _pData[i]; }
        const T& operator[](std::size_t i) const { return _pData[i]; }
        void clear() { _size = 0; }
        void reserve(std::size_t n)
        {
            if (n > _capacity) grow(n);
        }
        void push_back(const T& value)
        {
            if (_size == _capacity) grow(2 * _capacity);
            _pData[_size++] = value;
        }
        /// Entries beyond the old size are value-initialized.
        void resize(std::size_t n)
        {
            if (n > _capacity) grow(n > 2 * _capacity ? n : 2 * _capacity);
            for (std::size_t i = _size; i < n; ++i) _pData[i] = T();
            _size = n;
        }

    private:
        void grow(std::size_t capacity)
        {
            T* pData = new T[capacity];
            std::copy(_pData, _pData + _size, pData);
            if (_pData != _inline) delete[] _pData;
            _pData = pData;
            _capacity = capacity;
        }

        T*          _pData;
        std::size_t _size;
        std::size_t _capacity;
        T           _inline[N];
    };
    using Strings = SmallList<const std::string*, 4>;
    using Names = SmallList<ResolvedQualName, 2>;

    // Shortcuts into the vocabulary: entry i of strings[id] is the address of
    // entry i of table id, so an index costs one bounds check and no virtual
    // call; the names of the two name tables, resolved the same way.
    Strings strings[10];
    Names   elementNames;
    Names   attributeNames;

    struct OpenElement
    {
        ResolvedQualName name;
        unsigned int     nameIndex;     // in the element-name table, or NOT_INDEXED
        std::size_t      prefixesBegin; // its namespace declarations in _declaredPrefixes start here
    };

    // Few in place: the whole state stays within a small allocation, which
    // costs a new parser less than a large one.
    SmallList<OpenElement, 4> openElements;
    // The qualified name of element name i, built when an element of that
    // name first starts and kept while the name table keeps the name; empty
    // until then (a prefixed name never is). At most as long as elementNames.
    std::vector<std::string> qnames;
    // The tables the document entered names or strings into since the last
    // attachTables (bit id; ELEMENT_NAMES and ATTRIBUTE_NAMES for the names),
    // and whether that one attached the vocabulary as a reset leaves it: then
    // a reset gives every other table back exactly as it was attached.
    unsigned int touched = ~0u;
    bool         attachedReset = false;
};


inline const std::string& FastInfosetParser::stringAt(DocumentVocabulary::ID id, unsigned int index) const
{
    // The index comes from the document: it must name an entry of the table.
    const State::Strings& strings = _pState->strings[id];
    if (index >= strings.size()) stringIndexRefused(index);
    return *strings[index];
}


inline const FastInfosetParser::ResolvedQualName& FastInfosetParser::nameAt(bool isElement, unsigned int index)
{
    const State::Names& names = isElement ? _pState->elementNames : _pState->attributeNames;
    if (index < names.size() && names[index].localName) return names[index];
    return unresolvedName(isElement, index);
}


NullEncoding& FastInfosetParser::nullEncoding()
{
    if (_nullEncoding.isNull()) _nullEncoding = new NullEncoding();
    return *_nullEncoding;
}


NullRefEncoding& FastInfosetParser::nullRefEncoding()
{
    if (_nullRefEncoding.isNull()) _nullRefEncoding = new NullRefEncoding(EMPTY_STRING);
    return *_nullRefEncoding;
}


inline void FastInfosetParser::deliverText(const std::string& text)
{
    if (!_pContentHandler) return;
    if (text.size() <= static_cast<std::size_t>(INT_MAX))
        _pContentHandler->characters(text.data(), 0, static_cast<int>(text.size()));
    else
    {
        nullRefEncoding().setData(text);
        _nullRefEncoding->handle(_pContentHandler);
    }
}


FastInfosetParser::FastInfosetParser(DocumentVocabulary::VocabularyImpl impl): _vocabulary(impl)
{
    init();
}


FastInfosetParser::FastInfosetParser(const DocumentVocabulary& vocabulary):
    _vocabulary(vocabulary.reentered(DocumentVocabulary::VOC_VECTOR))
{
    // The parser works on a copy re-entered in the VOC_VECTOR form. The given vocabulary is also
    // registered under its own URI, so a document that names this URI finds it without a call to
    // registerExternalVocabulary.
    init();
    if (!vocabulary.uri().empty())
        _externalVocabularies[vocabulary.uri()] = vocabulary;
}


FastInfosetParser::~FastInfosetParser()
{
}


void FastInfosetParser::init()
{
    _pEntityResolver = nullptr;
    _pDTDHandler = nullptr;
    _pContentHandler = nullptr;
    _pErrorHandler = nullptr;
    _pDeclHandler = nullptr;
    _pLexicalHandler = nullptr;
    _pDocumentHandler = nullptr;
    _pFISContentHandler = nullptr;
    _namespacePrefixes = true;
    // Buffers and stacks grow with the documents read and keep their
    // memory from one to the next: a new parser allocates only what its
    // first document needs.
    _pState.reset(new State);
    _loadExternalVocabularies = false;
    _pNesting = nullptr;
    for (auto& pTable: _pTables) pTable = nullptr;
    for (auto& pTable: _attached) pTable = nullptr;
    for (auto& pTable: _attachedNames) pTable = nullptr;
    _attachedValid = false;
    for (bool& full: _tableFull) full = false;
    _maxElementDepth = DEFAULT_MAX_ELEMENT_DEPTH;
    _fastPaths = true;
}


//
// Handlers, features, properties
//


void FastInfosetParser::setEntityResolver(Tarvo::XML::EntityResolver* pResolver)
{
    _pEntityResolver = pResolver;
}


Tarvo::XML::EntityResolver* FastInfosetParser::getEntityResolver() const
{
    return _pEntityResolver;
}


void FastInfosetParser::setDTDHandler(Tarvo::XML::DTDHandler* pDTDHandler)
{
    _pDTDHandler = pDTDHandler;
}


Tarvo::XML::DTDHandler* FastInfosetParser::getDTDHandler() const
{
    return _pDTDHandler;
}


void FastInfosetParser::setContentHandler(Tarvo::XML::ContentHandler* pContentHandler)
{
    _pContentHandler = pContentHandler;
    // The cast is done once here, not for each text. It gives null for a handler without the typed
    // interface, and parseCharacterChunk then delivers plain text.
    _pFISContentHandler = dynamic_cast<FISContentHandler*>(pContentHandler);
}


Tarvo::XML::ContentHandler* FastInfosetParser::getContentHandler() const
{
    return _pContentHandler;
}


void FastInfosetParser::setErrorHandler(Tarvo::XML::ErrorHandler* pErrorHandler)
{
    _pErrorHandler = pErrorHandler;
}


Tarvo::XML::ErrorHandler* FastInfosetParser::getErrorHandler() const
{
    return _pErrorHandler;
}


void FastInfosetParser::setFeature(const std::string& featureId, bool state)
{
    // Prefix reporting can be switched either way. Namespace support is fixed: switching it on is
    // accepted without effect, switching it off throws.
    if (featureId == Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES)
        _namespacePrefixes = state;
    else if (featureId == Tarvo::XML::XMLReader::FEATURE_NAMESPACES)
    {
        if (!state) throw Tarvo::XML::SAXNotSupportedException("namespace support cannot be disabled", featureId);
    }
    else
        throw Tarvo::XML::SAXNotRecognizedException(featureId);
}


bool FastInfosetParser::getFeature(const std::string& featureId) const
{
    if (featureId == Tarvo::XML::XMLReader::FEATURE_NAMESPACES) return true;
    if (featureId == Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES) return _namespacePrefixes;
    throw Tarvo::XML::SAXNotRecognizedException(featureId);
}


void FastInfosetParser::setProperty(const std::string& propertyId, const std::string&)
{
    // Both known properties take a pointer, so this overload throws for every id; the exception
    // type tells a known id from an unknown one.
    if (propertyId == Tarvo::XML::XMLReader::PROPERTY_DECLARATION_HANDLER
        || propertyId == Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER)
        throw Tarvo::XML::SAXNotSupportedException("property does not take a string value: " + propertyId);
    throw Tarvo::XML::SAXNotRecognizedException(propertyId);
}


void FastInfosetParser::setProperty(const std::string& propertyId, void* value)
{
    // The pointer given for the lexical handler must have been a LexicalHandler* before it became
    // void*, because it is cast straight back to that type. A void* made from another base of the
    // same object could hold a different address.
    if (propertyId == Tarvo::XML::XMLReader::PROPERTY_DECLARATION_HANDLER)
        _pDeclHandler = value;
    else if (propertyId == Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER)
        _pLexicalHandler = static_cast<Tarvo::XML::LexicalHandler*>(value);
    else
        throw Tarvo::XML::SAXNotRecognizedException(propertyId);
}


void* FastInfosetParser::getProperty(const std::string& propertyId) const
{
    if (propertyId == Tarvo::XML::XMLReader::PROPERTY_DECLARATION_HANDLER) return _pDeclHandler;
    if (propertyId == Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER) return _pLexicalHandler;
    throw Tarvo::XML::SAXNotRecognizedException(propertyId);
}


void FastInfosetParser::setDocumentHandler(FISDocumentHandler* pDocumentHandler)
{
    _pDocumentHandler = pDocumentHandler;
}


void FastInfosetParser::initialize(FastInfosetWriter* pWriter)
{
    // A null writer leaves the handlers that are already set in place.
    if (!pWriter) return;
    setContentHandler(pWriter);
    setDocumentHandler(pWriter);
    setDTDHandler(pWriter);
    // The inner cast selects the LexicalHandler part of the writer before the type is lost in
    // void*. Without it setProperty would cast back from the address of the whole object.
    setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                static_cast<void*>(static_cast<Tarvo::XML::LexicalHandler*>(pWriter)));
}


void FastInfosetParser::initialize(Tarvo::XML::XMLWriter* pWriter)
{
    if (!pWriter) return;
    if (typeid(*pWriter) == typeid(Tarvo::XML::XMLWriter))
    {
        // A plain XMLWriter, as convertToXML makes for every call, is neither
        // kind of handler the casts look for, and they cost more than the
        // document when it is small.
        _pContentHandler = pWriter;
        _pFISContentHandler = nullptr;
        setDocumentHandler(nullptr);
    }
    else
    {
        setContentHandler(pWriter);
        setDocumentHandler(dynamic_cast<FastInfosetWriter*>(pWriter));
    }
    setDTDHandler(pWriter);
    _pLexicalHandler = pWriter;
}


void FastInfosetParser::registerExternalVocabulary(const std::string& uri, const DocumentVocabulary& vocabulary)
{
    // A second registration under the same URI replaces the first.
    _externalVocabularies[uri] = vocabulary;
}


void FastInfosetParser::setLoadExternalVocabularies(bool load)
{
    _loadExternalVocabularies = load;
}


bool FastInfosetParser::getLoadExternalVocabularies() const
{
    return _loadExternalVocabularies;
}


void FastInfosetParser::setMaxElementDepth(std::size_t depth)
{
    _maxElementDepth = depth;
}


std::size_t FastInfosetParser::getMaxElementDepth() const
{
    return _maxElementDepth;
}


unsigned int FastInfosetParser::attributeAlgorithm(int i) const
{
    // The answer is 0 for an index outside the list, for plain text and for a value taken from the
    // table by index. It describes the element read last and holds until finishElement clears the
    // list for the next one.
    if (i < 0 || i >= _attributes.getLength()) return 0;
    return _attributes.entry(i).algorithm;
}


//
// Entry points
//


void FastInfosetParser::parse(Tarvo::XML::InputSource* pSource)
{
    tarvo_check_ptr(pSource);
    // The byte stream wins over the character stream. With neither, the system identifier is
    // resolved and opened.
    std::istream* pStream = pSource->getByteStream();
    if (!pStream) pStream = pSource->getCharacterStream();
    if (pStream)
    {
        BitStreamReader reader(*pStream);
        parseDocument(reader);
    }
    else
    {
        parse(pSource->getSystemId());
    }
}


void FastInfosetParser::parse(const std::string& systemId)
{
    // The source belongs to the resolver and its stream is read during the whole parse, so it is
    // released after parsing, on the normal path and on the throwing one. A null result and an
    // exception from the resolver both end as FISParseException.
    Tarvo::XML::EntityResolverImpl resolver;
    Tarvo::XML::InputSource* pSource = nullptr;
    try
    {
        pSource = resolver.resolveEntity(nullptr, systemId);
    }
    catch (const Tarvo::Exception&)
    {
        // The opener's own failure (no such file, unknown scheme) is one
        // reason among several: callers catch the parser's exception.
        pSource = nullptr;
    }
    if (!pSource) throw FISParseException("Cannot resolve system identifier", systemId);
    try
    {
        parse(pSource);
    }
    catch (...)
    {
        resolver.releaseInputSource(pSource);
        throw;
    }
    resolver.releaseInputSource(pSource);
}


void FastInfosetParser::parseMemoryNP(const char* data, std::size_t size)
{
    BitStreamReader reader(data, static_cast<unsigned long>(size));
    parseDocument(reader);
}


//
// Document and elements
//


void FastInfosetParser::parseDocument(BitStreamReader& reader)
{
    // A parse that failed leaves its state behind; each document starts clean.
    _pState->openElements.clear();
    _declaredPrefixes.clear();
    _unindexed.clear();

    Decoder::documentPreHeader(reader, _scratch);
    if (_pDocumentHandler) _pDocumentHandler->setWriteXMLDeclaration(!_scratch.empty());

    Decoder::ExternalVocabularies external;
    external.pRegistered = &_externalVocabularies;
    external.load = _loadExternalVocabularies;
    // The shortcuts of the last document stand only where its header and
    // this one's left the tables in place: a header that failed halfway may
    // have replaced them.
    const bool attached = _attachedValid;
    _attachedValid = false;
    const Decoder::OpenHeaderParts parts =
        Decoder::documentHeader(reader, _vocabulary, _pDocumentHandler, _pNesting ? _pNesting : &external);
    attachTables(attached && !parts.initialVocabulary);
    _pState->attachedReset = !parts.initialVocabulary;
    _attachedValid = true;
    if (_pDocumentHandler)
    {
        if (_vocabulary.implementation() == DocumentVocabulary::VOC_VECTOR)
            _pDocumentHandler->setDocumentVocabulary(_vocabulary.reentered(DocumentVocabulary::VOC_MAP));
        else
            _pDocumentHandler->setDocumentVocabulary(_vocabulary);
    }

    parseDocumentChildren(reader, parts);
    if (_pContentHandler) _pContentHandler->startDocument();
    parseContent(reader);
    if (_pContentHandler) _pContentHandler->endDocument();
}


void FastInfosetParser::attachTables(bool reset)
{
    const DocumentVocabulary& vocabulary = _vocabulary;
    bool namesKept = reset;
    // After a reset from a reset, the tables the last document left alone
    // stand as they were attached: a reset changes a table only where a
    // document made it its own by entering into it, and a table that cannot
    // cut itself back is replaced by the shared one at the first reset.
    const unsigned int touched = reset && _pState->attachedReset ? _pState->touched : ~0u;
    _pState->touched = 0;
    _pState->attachedReset = false;
    for (int id = DocumentVocabulary::PREFIX; id <= DocumentVocabulary::CONTENT_CHARACTER_CHUNK; ++id)
    {
        if (!(touched & (1u << id))) continue;
        // The shared form of a table that holds only its predefined entries
        // is read from; the table is made when the document enters a value.
        const Vocabulary<std::string>* pTable = vocabulary.vocabulary(static_cast<DocumentVocabulary::ID>(id));
        // A bare vocabulary (registered by an application) has no tables to read into.
        if (!pTable) throw FISException("The vocabulary of the document has no tables");
        _pTables[id] = vocabulary.isInitial(id) ? nullptr : _vocabulary.vocabulary(static_cast<DocumentVocabulary::ID>(id));
        State::Strings& strings = _pState->strings[id];
        const std::size_t size = pTable->size();
        // After a reset, a table the last document read from is the same
        // object cut back to entries that never moved: their addresses stand.
        if (reset && pTable == _attached[id] && size <= strings.size())
        {
            strings.resize(size);
            continue;
        }
        namesKept = false; // the names below may refer to strings at new addresses
        _attached[id] = pTable;
        strings.clear();
        strings.reserve(size);
        for (std::size_t i = 0; i < size; ++i)
            strings.push_back(&pTable->value(static_cast<unsigned int>(i)));
    }
    for (bool& full: _tableFull) full = false;

    const Vocabulary<QualifiedNameEntry>* tables[2] = {vocabulary.elementNames(), vocabulary.attributeNames()};
    State::Names* caches[2] = {&_pState->elementNames, &_pState->attributeNames};
    for (int t = 0; t < 2; ++t)
    {
        if (!(touched & (1u << (ELEMENT_NAMES + t)))) continue;
        if (!tables[t]) throw FISException("The vocabulary of the document has no tables");
        State::Names& cache = *caches[t];
        const std::size_t size = tables[t]->size();
        // The same: the names a kept table still holds resolve as they did.
        if (namesKept && tables[t] == _attachedNames[t] && size <= cache.size())
        {
            cache.resize(size);
            if (t == 0 && _pState->qnames.size() > size) _pState->qnames.resize(size);
            continue;
        }
        if (t == 0) _pState->qnames.clear();
        _attachedNames[t] = tables[t];
        cache.resize(size); // every entry is resolved again below
        // A surrogate that names strings not in the tables stays unresolved
        // and is refused if the document uses it.
        for (std::size_t i = 0; i < size; ++i)
            resolve(tables[t]->value(static_cast<unsigned int>(i)), cache[i]);
    }
}


void FastInfosetParser::parseContent(BitStreamReader& reader)
{
    // Children of the document and of every open element, read in one loop:
    // an element's start pushes it, its terminator pops it, so nesting never
    // reaches the C++ stack. The most frequent forms, an element or a text
    // named by a small index and short UTF-8 text, are taken from one byte;
    // everything else goes through the general readers.
    bool childFollows = false;
    for (;;)
    {
        unsigned char b = 0;
        const unsigned int position = reader.bitPosition();
        if (position != 0)
        {
            // Mostly at position 4, after a terminator: the rest of its byte.
            std::size_t atHand = 0;
            const unsigned char* p = position == 4 ? reader.bytesAtHand(atHand) : nullptr;
            if (p)
                b = p[0] & 0x0F;
            else if (!reader.peek(b, 4))
                endOfDocument();
            if (b == 0xF)
            {
                if (p)
                    reader.skipAtHand(4);
                else
                    reader.skip(4);
                if (_pState->openElements.empty()) return;
                endOpenElement();
            }
            else
            {
                // A child starts at the next byte boundary; the rest is padding.
                if (p)
                    reader.skipAtHand(4);
                else
                    reader.skip(static_cast<int>(8 - position));
                childFollows = true;
            }
            continue;
        }
        // The bytes in the reader's buffer are decoded in place; where fewer
        // are at hand than a form takes, the readers below fetch them.
        std::size_t atHand = 0;
        const unsigned char* p = reader.bytesAtHand(atHand);
        if (atHand > 0)
            b = p[0];
        else if (!reader.peek(b, 8))
            endOfDocument();
        const bool childRequired = childFollows;
        childFollows = false;
        Decoder::Form form;
        if (b >= 0xF0)
        {
            // A terminator after padding would have been in the padding.
            if (childRequired) throw FISEncodingException("Parse error: unknown element child code");
            if (atHand > 0)
                reader.skipAtHand(4);
            else
                reader.skip(4);
            if (_pState->openElements.empty()) return;
            endOpenElement();
        }
        else if (!_fastPaths)
            parseElementChild(reader);
        else if (b < 0x80 && (form = Decoder::integerForm(2, b)).bytes <= 2)
        {
            // Element without namespace attributes, its name an index of one or two bytes.
            const unsigned int index = form.bytes <= atHand ? takeForm(reader, p, form) : shortForm(reader, form);
            finishElement(reader, (b & 0x40) != 0, nameAt(true, index), index, _declaredPrefixes.size());
        }
        else if (b < 0x80 && (b & 0x3F) == 0x38 && atHand > 0)
        {
            // Element with namespace attributes.
            reader.skipAtHand(8);
            namespacedElement(reader, (b & 0x40) != 0);
        }
        else if (b < 0x80 && (b & 0x3C) == 0x3C && atHand > 0)
        {
            // Element without namespace attributes, its name literal: the
            // byte holds 1111 and the flags of the prefix and the namespace.
            reader.skipAtHand(8);
            ResolvedQualName name;
            const unsigned int index = literalName(reader, b & 3, true, name);
            finishElement(reader, (b & 0x40) != 0, name, index, _declaredPrefixes.size());
        }
        else if ((b & 0xE0) == 0xA0 && (form = Decoder::integerForm(3, b)).bytes <= 2)
        {
            // Character chunk by an index of one or two bytes.
            const unsigned int index = form.bytes <= atHand ? takeForm(reader, p, form) : shortForm(reader, form);
            deliverText(stringAt(DocumentVocabulary::CONTENT_CHARACTER_CHUNK, index));
        }
        else if ((b & 0xEC) == 0x80)
        {
            // Literal UTF-8 character chunk; its length starts at position 6.
            form = Decoder::stringLengthForm(6, b);
            std::size_t length;
            if (form.bytes <= 2 && form.bytes <= atHand
                && (length = formLength(p, form)) <= atHand - form.bytes)
            {
                // All at hand: a chunk that no table takes goes to the handler
                // from the input itself.
                const char* text = reinterpret_cast<const char*>(p + form.bytes);
                const std::size_t consumed = form.bytes + length;
                if (b & 0x10)
                {
                    _rawBuffer.assign(text, length);
                    reader.skipAtHand(8 * consumed);
                    unsigned int index;
                    addString(DocumentVocabulary::CONTENT_CHARACTER_CHUNK, _rawBuffer, index);
                    deliverText(_rawBuffer);
                }
                else
                {
                    if (_pContentHandler) _pContentHandler->characters(text, 0, static_cast<int>(length));
                    reader.skipAtHand(8 * consumed);
                }
                continue;
            }
            if (form.bytes <= 2)
            {
                if (!reader.read(_rawBuffer, shortForm(reader, form)))
                    throw FISEncodingException("Encountered end of stream during string reading");
            }
            else
            {
                reader.skip(6);
                Decoder::nonEmptyOctetString(reader, _rawBuffer);
            }
            if (b & 0x10)
            {
                unsigned int index;
                addString(DocumentVocabulary::CONTENT_CHARACTER_CHUNK, _rawBuffer, index);
            }
            deliverText(_rawBuffer);
        }
        else
            parseElementChild(reader);
    }
}


void FastInfosetParser::parseElementChild(BitStreamReader& reader)
{
    // Tells children apart by their leading bits: 0 is an element, 10 a character chunk, 110001 a
    // document type declaration, 110010 an unexpanded entity reference, 0xE1 a processing
    // instruction and 0xE2 a comment. No more than this identification is consumed, so the readers
    // begin at the bit position they expect: 1, 2, 6 or 0.
    const unsigned int position = reader.bitPosition();
    if (position != 0) reader.skip(static_cast<int>(8 - position));
    unsigned char b = 0;
    if (!reader.peek(b, 8)) endOfDocument();
    if (b < 0x80)
    {
        reader.skip(1);
        parseElement(reader);
    }
    else if (b < 0xC0)
    {
        reader.skip(2);
        parseCharacterChunk(reader);
    }
    else if (b < 0xE0)
    {
        reader.skip(6);
        const unsigned int kind = b & 0xFC;
        if (kind == 0xC4)
            parseDocumentTypeDeclaration(reader);
        else if (kind == 0xC8)
            parseUnexpandedEntityReference(reader);
        else
            throw FISEncodingException("Invalid child element");
    }
    else if (b == 0xE1)
    {
        reader.skip(8);
        parseProcessingInstruction(reader);
    }
    else if (b == 0xE2)
    {
        reader.skip(8);
        parseComment(reader);
    }
    else
    {
        if (b < 0xF0) reader.skip(8);
        throw FISEncodingException("Parse error: unknown element child code");
    }
}


void FastInfosetParser::parseElement(BitStreamReader& reader)
{
    if (reader.bitPosition() != 1)
        throw FISEncodingException("Illegal startposition for an Element value");
    bool hasAttributes = false;
    unsigned char next = 0;
    if (!reader.read(hasAttributes) || !reader.peek(next, 6))
        throw FISEncodingException("Incomplete element");

    const std::size_t prefixesBegin = _declaredPrefixes.size();
    if (next == 0x38)
    {
        reader.skip(6);
        for (;;)
        {
            unsigned char nibble = 0;
            if (!reader.peek(nibble, 4)) endOfDocument();
            reader.skip(4);
            if (nibble == 0xF) break;
            reader.skip(2); // the rest of the identification 110011
            namespaceDeclaration(reader);
        }
        reader.skip(6); // the rest of the terminator; the name starts at position 2
    }

    ResolvedQualName name;
    const unsigned int nameIndex = qualifiedNameOrIndex(reader, name, true);
    finishElement(reader, hasAttributes, name, nameIndex, prefixesBegin);
}


void FastInfosetParser::namespacedElement(BitStreamReader& reader, bool hasAttributes)
{
    // The byte that announced the declarations is read; each declaration
    // (any nibble but 1111, two more bits, two flags) fills a byte, the
    // terminator 1111 and six bits lead to the name at position 2.
    const std::size_t prefixesBegin = _declaredPrefixes.size();
    std::size_t atHand = 0;
    const unsigned char* p;
    for (;;)
    {
        p = reader.bytesAtHand(atHand);
        unsigned char b = 0;
        if (p)
            b = p[0];
        else if (!reader.peek(b, 8))
            endOfDocument();
        if ((b & 0xF0) == 0xF0) break;
        if (p)
        {
            reader.skipAtHand(8);
            namespaceDeclaration(reader, b & 3);
        }
        else
        {
            reader.skip(6);
            namespaceDeclaration(reader);
        }
    }
    ResolvedQualName name;
    unsigned int index;
    Decoder::Form form;
    if (p && atHand >= 2)
    {
        reader.skipAtHand(8);
        p += 1;
        atHand -= 1;
        const unsigned char b = p[0];
        if ((form = Decoder::integerForm(2, b)).bytes <= 2 && form.bytes <= atHand)
        {
            index = takeForm(reader, p, form);
            finishElement(reader, hasAttributes, nameAt(true, index), index, prefixesBegin);
            return;
        }
        if ((b & 0x3C) == 0x3C)
        {
            reader.skipAtHand(8);
            index = literalName(reader, b & 3, true, name);
            finishElement(reader, hasAttributes, name, index, prefixesBegin);
            return;
        }
        reader.skipAtHand(2);
    }
    else
        reader.skip(10);
    index = qualifiedNameOrIndex(reader, name, true);
    finishElement(reader, hasAttributes, name, index, prefixesBegin);
}


inline void FastInfosetParser::finishElement(BitStreamReader& reader, bool hasAttributes, const ResolvedQualName& name,
                                             unsigned int nameIndex, std::size_t prefixesBegin)
{
    _attributes.clear();
    if (hasAttributes)
    {
        for (;;)
        {
            // At a byte boundary: an attribute named by an index of one or two
            // bytes (1111 would start a literal name).
            std::size_t atHand = 0;
            const unsigned char* p = nullptr;
            if (_fastPaths && reader.bitPosition() == 0 && (p = reader.bytesAtHand(atHand)) != nullptr)
            {
                const unsigned char b = p[0];
                Decoder::Form form;
                if (b < 0x78 && (form = Decoder::integerForm(1, b)).bytes <= atHand && form.bytes <= 2)
                {
                    attributeValue(reader, _attributes, nameAt(false, takeForm(reader, p, form)));
                    continue;
                }
                if (b < 0x80 && b >= 0x78)
                {
                    // A literal name: 1111, a padding bit and the two flags.
                    reader.skipAtHand(8);
                    ResolvedQualName attributeName;
                    literalName(reader, b & 3, false, attributeName);
                    attributeValue(reader, _attributes, attributeName);
                    continue;
                }
                if (b >= 0xF0)
                {
                    reader.skipAtHand(4); // the terminator 1111
                    break;
                }
            }
            bool end = false;
            if (!reader.read(end)) endOfDocument();
            if (end)
            {
                reader.skip(3); // the rest of the terminator 1111
                break;
            }
            parseAttribute(reader, _attributes);
        }
    }

    auto& openElements = _pState->openElements;
    if (openElements.size() >= _maxElementDepth)
        throw FISEncodingException("Elements nested too deeply", Tarvo::NumberFormatter::format(_maxElementDepth));
    openElements.push_back(State::OpenElement{name, nameIndex, prefixesBegin});
    if (_pContentHandler)
        _pContentHandler->startElement(*name.namespaceName, *name.localName, qualifiedName(name, nameIndex), _attributes);
}


inline void FastInfosetParser::endOpenElement()
{
    auto& openElements = _pState->openElements;
    const State::OpenElement& element = openElements.back();
    const std::size_t prefixesBegin = element.prefixesBegin;
    if (_pContentHandler)
    {
        _pContentHandler->endElement(*element.name.namespaceName, *element.name.localName,
                                     qualifiedName(element.name, element.nameIndex));
        for (std::size_t i = prefixesBegin; i < _declaredPrefixes.size(); ++i)
            _pContentHandler->endPrefixMapping(*_declaredPrefixes[i]);
    }
    _declaredPrefixes.resize(prefixesBegin);
    openElements.pop_back();
}


inline const std::string& FastInfosetParser::qualifiedName(const ResolvedQualName& name, unsigned int nameIndex)
{
    if (!_namespacePrefixes || name.prefix->empty()) return EMPTY_STRING;
    std::vector<std::string>& qnames = _pState->qnames;
    std::string* pQName = &_qname;
    const std::size_t names = _pState->elementNames.size();
    if (nameIndex < names)
    {
        // A name of the table is named again and again: its text is built once.
        if (nameIndex >= qnames.size()) qnames.resize(names);
        pQName = &qnames[nameIndex];
        if (!pQName->empty()) return *pQName;
    }
    const std::string& prefix = *name.prefix;
    const std::string& localName = *name.localName;
    pQName->reserve(prefix.size() + 1 + localName.size());
    pQName->assign(prefix).push_back(':');
    pQName->append(localName);
    return *pQName;
}


void FastInfosetParser::namespaceDeclaration(BitStreamReader& reader)
{
    if (reader.bitPosition() != 6)
        throw FISEncodingException("Illegal startposition for a NamespaceAttribute value");
    unsigned int flags = 0;
    if (!reader.read(flags, 2))
        throw FISEncodingException("Encountered end of stream during parseNamespaceAttribute reading");
    namespaceDeclaration(reader, flags);
}


void FastInfosetParser::namespaceDeclaration(BitStreamReader& reader, unsigned int flags)
{
    unsigned int index;
    const std::string& prefix =
        (flags & 2) ? identifyingString(reader, DocumentVocabulary::PREFIX, index) : EMPTY_STRING;
    const std::string& namespaceName =
        (flags & 1) ? identifyingString(reader, DocumentVocabulary::NAMESPACE_NAME, index) : EMPTY_STRING;
    // Both strings are table entries (or kept for the document), so the
    // prefix can wait on the stack for its endPrefixMapping.
    _declaredPrefixes.push_back(&prefix);
    if (_pContentHandler) _pContentHandler->startPrefixMapping(prefix, namespaceName);
}


void FastInfosetParser::parseNamespaceAttribute(BitStreamReader& reader, Tarvo::XML::AttributesImpl& attributes)
{
    if (reader.bitPosition() != 6)
        throw FISEncodingException("Illegal startposition for a NamespaceAttribute value");
    // Flag 2 announces a prefix and flag 1 a namespace name, in that order. An absent part is
    // empty, so flags of 1 declare a default namespace.
    unsigned int flags = 0;
    if (!reader.read(flags, 2))
        throw FISEncodingException("Encountered end of stream during parseNamespaceAttribute reading");
    // Both sides of the conditional are lvalues of one type, so the reference binds to the stored
    // string itself. If a temporary were made here, the address pushed onto _declaredPrefixes
    // would outlive its string.
    const std::string& prefix =
        (flags & 2) ? parseIdentifyingStringOrIndex(reader, DocumentVocabulary::PREFIX) : EMPTY_STRING;
    const std::string& namespaceName =
        (flags & 1) ? parseIdentifyingStringOrIndex(reader, DocumentVocabulary::NAMESPACE_NAME) : EMPTY_STRING;

    Tarvo::XML::AttributesImpl::Attribute& attribute = attributes.addAttribute();
    attribute.namespaceURI = namespaceName;
    attribute.localName.clear();
    attribute.qname = prefix;
    attribute.type.clear();
    attribute.value.clear();

    // Both strings are table entries (or kept for the document), so the
    // prefix can wait on the stack for its endPrefixMapping.
    _declaredPrefixes.push_back(&prefix);
    if (_pContentHandler) _pContentHandler->startPrefixMapping(prefix, namespaceName);
}


void FastInfosetParser::parseAttribute(BitStreamReader& reader, AttributeList& attributes)
{
    // finishElement has consumed the leading 0 bit, which puts the name at position 1.
    if (reader.bitPosition() != 1)
        throw FISEncodingException("Illegal startposition for a Attribute value");
    ResolvedQualName name;
    parseQualifiedNameOrIndex(reader, name, false);
    attributeValue(reader, attributes, name);
}


inline void FastInfosetParser::attributeValue(BitStreamReader& reader, AttributeList& attributes,
                                       const ResolvedQualName& name)
{
    AttributeList::Entry& attribute = attributes.add();
    attribute.namespaceURI = name.namespaceName;
    attribute.localName = name.localName;
    attribute.algorithm = 0;
    // At a byte boundary: an index, or a UTF-8 literal copied straight into
    // the attribute's buffer, each in a form of one or two bytes whose bytes
    // are all at hand.
    std::size_t atHand = 0;
    const unsigned char* p = nullptr;
    if (_fastPaths && reader.bitPosition() == 0) p = reader.bytesAtHand(atHand);
    const unsigned char b = p ? p[0] : 0;
    Decoder::Form form;
    std::size_t length;
    if (p && (b & 0x80) && (form = Decoder::integerForm(1, b)).bytes <= 2 && form.bytes <= atHand)
    {
        attribute.value = &stringAt(DocumentVocabulary::ATTRIBUTE_VALUE, takeForm(reader, p, form));
    }
    else if (p && (b & 0xB0) == 0 && (form = Decoder::stringLengthForm(4, b)).bytes <= 2 && form.bytes <= atHand
             && (length = formLength(p, form)) <= atHand - form.bytes)
    {
        std::string& value = attributes.buffer();
        value.assign(reinterpret_cast<const char*>(p + form.bytes), length);
        reader.skipAtHand(8 * (form.bytes + length));
        attribute.value = &value;
        if (b & 0x40)
        {
            unsigned int index;
            addString(DocumentVocabulary::ATTRIBUTE_VALUE, value, index);
        }
    }
    else
    {
        const std::string& value =
            parseNonIdentifyingStringOrIndexXML(reader, DocumentVocabulary::ATTRIBUTE_VALUE, attribute.algorithm);
        if ((!_nullEncoding.isNull() && &value == &_nullEncoding->content()) || &value == &_textBuffer)
        {
            std::string& buffer = attributes.buffer();
            buffer = value;
            attribute.value = &buffer;
        }
        else
            attribute.value = &value; // a table entry
    }
}


//
// The attribute list
//


int FastInfosetParser::AttributeList::getIndex(const std::string& qname) const
{
    // Every qualified name is empty.
    return qname.empty() && _length > 0 ? 0 : -1;
}


int FastInfosetParser::AttributeList::getIndex(const std::string& namespaceURI, const std::string& localName) const
{
    // A linear search that returns the first match or -1. Both strings are compared by value,
    // because the caller's strings are not table entries.
    for (std::size_t i = 0; i < _length; ++i)
    {
        if (*_entries[i].localName == localName && *_entries[i].namespaceURI == namespaceURI)
            return static_cast<int>(i);
    }
    return -1;
}


const std::string& FastInfosetParser::AttributeList::getQName(int i) const
{
    entry(i);
    return EMPTY_STRING;
}


const std::string& FastInfosetParser::AttributeList::getType(int i) const
{
    entry(i);
    return EMPTY_STRING;
}


const std::string& FastInfosetParser::AttributeList::getType(const std::string&) const
{
    return EMPTY_STRING;
}


const std::string& FastInfosetParser::AttributeList::getType(const std::string&, const std::string&) const
{
    return EMPTY_STRING;
}


const std::string& FastInfosetParser::AttributeList::getValue(const std::string& qname) const
{
    // Qualified names are not stored here, so only an empty name finds anything, and then it is
    // the first attribute. Lookups should use the namespace and the local name.
    const int i = getIndex(qname);
    return i < 0 ? EMPTY_STRING : getValue(i);
}


const std::string& FastInfosetParser::AttributeList::getValue(const std::string& namespaceURI,
                                                             const std::string& localName) const
{
    // A missing attribute and one with an empty value both give an empty string; getIndex tells
    // them apart by returning -1.
    const int i = getIndex(namespaceURI, localName);
    return i < 0 ? EMPTY_STRING : getValue(i);
}


//
// Names and strings
//


void FastInfosetParser::parseQualifiedNameOrIndex(BitStreamReader& reader, ResolvedQualName& name, bool isElement)
{
    qualifiedNameOrIndex(reader, name, isElement);
}


unsigned int FastInfosetParser::qualifiedNameOrIndex(BitStreamReader& reader, ResolvedQualName& name, bool isElement)
{
    const unsigned int position = reader.bitPosition();
    if (position != 1 && position != 2)
        throw FISEncodingException("Illegal startposition for a parseQualifiedNameOrIndex value");
    unsigned char nibble = 0;
    if (!reader.peek(nibble, 4)) endOfDocument();
    if (nibble != 0xF)
    {
        unsigned int index;
        Decoder::integer(reader, index);
        name = nameAt(isElement, index);
        return index;
    }

    reader.skip(position == 1 ? 5 : 4);
    unsigned int flags = 0;
    if (!reader.read(flags, 2)) endOfDocument();
    return literalName(reader, flags, isElement, name);
}


const std::string& FastInfosetParser::parseIdentifyingStringOrIndex(BitStreamReader& reader,
                                                                    DocumentVocabulary::ID id, unsigned int& index)
{
    if (reader.bitPosition() != 0)
        throw FISEncodingException("Illegal startposition for an parseIdentifyingStringOrIndex");
    bool isIndex = false;
    if (!reader.read(isIndex)) endOfDocument();
    if (isIndex)
    {
        Decoder::integer(reader, index);
        return stringAt(id, index);
    }
    Decoder::nonEmptyOctetString(reader, _scratch);
    return enterIdentifying(id, index);
}


inline const std::string& FastInfosetParser::enterIdentifying(DocumentVocabulary::ID id, unsigned int& index)
{
    const std::string& stored = addString(id, _scratch, index);
    if (index != NOT_INDEXED) return stored;
    // A name the table cannot take is kept for the document: handlers and
    // the element stack refer to it.
    _unindexed.push_back(_scratch);
    return _unindexed.back();
}


inline const std::string& FastInfosetParser::identifyingString(BitStreamReader& reader, DocumentVocabulary::ID id,
                                                               unsigned int& index)
{
    // An index or a literal in a form of one or two bytes, all at hand.
    std::size_t atHand = 0;
    const unsigned char* p = _fastPaths && reader.bitPosition() == 0 ? reader.bytesAtHand(atHand) : nullptr;
    if (p)
    {
        const unsigned char b = p[0];
        if (b & 0x80)
        {
            const Decoder::Form form = Decoder::integerForm(1, b);
            if (form.bytes <= 2 && form.bytes <= atHand)
            {
                index = takeForm(reader, p, form);
                return stringAt(id, index);
            }
        }
        else
        {
            const Decoder::Form form = Decoder::stringLengthForm(1, b);
            std::size_t length;
            if (form.bytes <= 2 && form.bytes <= atHand && (length = formLength(p, form)) <= atHand - form.bytes)
            {
                _scratch.assign(reinterpret_cast<const char*>(p + form.bytes), length);
                reader.skipAtHand(8 * (form.bytes + length));
                return enterIdentifying(id, index);
            }
        }
    }
    return parseIdentifyingStringOrIndex(reader, id, index);
}


inline unsigned int FastInfosetParser::literalName(BitStreamReader& reader, unsigned int flags, bool isElement,
                                                   ResolvedQualName& name)
{
    QualifiedNameEntry entry;
    name.prefix = (flags & 2) ? &identifyingString(reader, DocumentVocabulary::PREFIX, entry.prefixIndex) : &EMPTY_STRING;
    name.namespaceName = (flags & 1)
        ? &identifyingString(reader, DocumentVocabulary::NAMESPACE_NAME, entry.namespaceNameIndex) : &EMPTY_STRING;
    name.localName = &identifyingString(reader, DocumentVocabulary::LOCAL_NAME, entry.localNameIndex);
    return addName(isElement, entry, name);
}


const std::string& FastInfosetParser::parseIdentifyingStringOrIndex(BitStreamReader& reader, DocumentVocabulary::ID id)
{
    unsigned int index;
    return parseIdentifyingStringOrIndex(reader, id, index);
}


Tarvo::AutoPtr<Encoding> FastInfosetParser::parseNonIdentifyingStringOrIndex(BitStreamReader& reader,
                                                                             DocumentVocabulary::ID id)
{
    // The result may be one of the parser's reusable objects, whose content changes with a later
    // string read, so it must be used before the parser reads on.
    return Tarvo::AutoPtr<Encoding>(nonIdentifyingEncoding(reader, id), true);
}


Encoding* FastInfosetParser::nonIdentifyingEncoding(BitStreamReader& reader, DocumentVocabulary::ID id)
{
    const unsigned int position = reader.bitPosition();
    if (position != 0 && position != 2)
        throw FISEncodingException("Illegal startposition for a NonIdentifyingStringOrIndex value");
    bool isIndex = false;
    if (!reader.read(isIndex)) endOfDocument();
    if (isIndex)
    {
        unsigned int index;
        Decoder::integer(reader, index);
        nullRefEncoding().setData(stringAt(id, index));
        return _nullRefEncoding.get();
    }
    bool addToTable = false;
    if (!reader.read(addToTable)) endOfDocument();
    Encoding* pEncoding = encodedCharacterString(reader);
    if (addToTable)
    {
        unsigned int index;
        if (pEncoding == _nullEncoding.get())
        {
            // Delivered from the table entry from here on, as an index would be.
            nullRefEncoding().setData(addString(id, pEncoding->content(), index));
            return _nullRefEncoding.get();
        }
        // The table holds text: a later reference must deliver what the
        // first occurrence delivered, not the raw octets.
        Decoder::algorithmText(*pEncoding, _textBuffer);
        addString(id, _textBuffer, index);
    }
    return pEncoding;
}


const std::string& FastInfosetParser::parseNonIdentifyingStringOrIndexXML(BitStreamReader& reader,
                                                                          DocumentVocabulary::ID id, unsigned int& type)
{
    return textOf(nonIdentifyingEncoding(reader, id), type);
}


Tarvo::AutoPtr<Encoding> FastInfosetParser::parseEncodedCharacterString(BitStreamReader& reader)
{
    return Tarvo::AutoPtr<Encoding>(encodedCharacterString(reader), true);
}


Encoding* FastInfosetParser::encodedCharacterString(BitStreamReader& reader)
{
    const unsigned int position = reader.bitPosition();
    if (position != 2 && position != 4)
        throw FISEncodingException("Illegal startposition for an encodedCharacterString");
    unsigned int form = 0;
    if (!reader.read(form, 2)) endOfDocument();
    // Text of the three character forms goes into the one reusable object.
    switch (form)
    {
    case DocumentVocabulary::ENC_UTF8:
        Decoder::nonEmptyOctetString(reader, nullEncoding().content());
        return _nullEncoding.get();
    case DocumentVocabulary::ENC_UTF16:
    {
        Decoder::nonEmptyOctetString(reader, _rawBuffer);
        std::string& text = nullEncoding().content();
        text.clear();
        StringDecoder::decodeUTF16(_rawBuffer, text);
        return _nullEncoding.get();
    }
    case DocumentVocabulary::ENC_ALPHABET:
    {
        unsigned int index;
        Decoder::integer(reader, index);
        Decoder::nonEmptyOctetString(reader, _rawBuffer);
        decodeAlphabet(index, _rawBuffer, nullEncoding().content());
        return _nullEncoding.get();
    }
    default:
    {
        unsigned int index;
        Decoder::integer(reader, index);
        _ptrDecoded = Decoder::algorithmValue(reader, index, _vocabulary);
        return _ptrDecoded.get();
    }
    }
}


const std::string& FastInfosetParser::parseEncodedCharacterStringXML(BitStreamReader& reader, unsigned int& type)
{
    return textOf(encodedCharacterString(reader), type);
}


const std::string& FastInfosetParser::textOf(const Encoding* pEncoding, unsigned int& type)
{
    if (pEncoding == _nullRefEncoding.get() || pEncoding == _nullEncoding.get()) return pEncoding->content();
    // A value of an encoding algorithm: its text, and the object goes.
    type = static_cast<unsigned int>(pEncoding->type());
    Decoder::algorithmText(*pEncoding, _textBuffer);
    _ptrDecoded = nullptr;
    return _textBuffer;
}


void FastInfosetParser::decodeAlphabet(unsigned int index, const std::string& octets, std::string& text) const
{
    // The index comes from the document: it must name one of the vocabulary's alphabets.
    const DocumentRestrictedAlphabet::Alphabets& alphabets = _vocabulary.restrictedAlphabets().alphabets();
    if (index == 0 || index > alphabets.size()) indexRefused("Unknown restricted alphabet index", index);
    // Documents count alphabets from 1 and the vector from 0, so index 1 selects alphabets[0].
    StringDecoder::decodeAlphabet(octets, alphabets[index - 1], text);
}


//
// Vocabulary maintenance
//


void FastInfosetParser::stringIndexRefused(unsigned int index)
{
    indexRefused("Vocabulary index out of range", index);
}


inline const std::string& FastInfosetParser::addString(DocumentVocabulary::ID id, const std::string& value, unsigned int& index)
{
    // The writer stops entering values once a table reaches the largest
    // index the format can express, or its hash table is full; so does the
    // parser, which keeps both sides' indices in step.
    State::Strings& strings = _pState->strings[id];
    index = NOT_INDEXED;
    _pState->touched |= 1u << id;
    if (_tableFull[id] || strings.size() > Decoder::MAX_TABLE_INDEX) return value;
    if (!_pTables[id]) _pTables[id] = _vocabulary.vocabulary(id);
    Vocabulary<std::string>& table = *_pTables[id];
    bool existed;
    unsigned int entry;
    try
    {
        entry = table.index(value, existed);
    }
    catch (Tarvo::PoolOverflowException&)
    {
        _tableFull[id] = true;
        return value;
    }
    // Every kind of table keeps its values in entries(), in index order.
    if (entry == strings.size()) strings.push_back(&table.entries().at(entry));
    tarvo_assert_dbg(entry < strings.size());
    index = entry;
    return *strings[entry];
}


unsigned int FastInfosetParser::addName(bool isElement, const QualifiedNameEntry& entry, const ResolvedQualName& name)
{
    const int position = isElement ? ELEMENT_NAMES : ATTRIBUTE_NAMES;
    State::Names& names = isElement ? _pState->elementNames : _pState->attributeNames;
    _pState->touched |= 1u << position;
    if (_tableFull[position] || names.size() > Decoder::MAX_TABLE_INDEX) return NOT_INDEXED;
    // A name whose parts did not all enter their tables has no surrogate.
    if (entry.prefixIndex == NOT_INDEXED || entry.namespaceNameIndex == NOT_INDEXED
        || entry.localNameIndex == NOT_INDEXED)
        return NOT_INDEXED;
    Vocabulary<QualifiedNameEntry>& table = isElement ? *_vocabulary.elementNames() : *_vocabulary.attributeNames();
    bool existed;
    unsigned int index;
    try
    {
        index = table.index(entry, existed);
    }
    catch (Tarvo::PoolOverflowException&)
    {
        _tableFull[position] = true;
        return NOT_INDEXED;
    }
    if (index == names.size()) names.push_back(name);
    // A name the table held already stands as it was resolved; the literal's
    // own parts go to this element alone.
    return index < names.size() && names[index].prefix == name.prefix && names[index].localName == name.localName
        ? index : NOT_INDEXED;
}


const FastInfosetParser::ResolvedQualName& FastInfosetParser::unresolvedName(bool isElement, unsigned int index)
{
    State::Names& names = isElement ? _pState->elementNames : _pState->attributeNames;
    if (index >= names.size()) indexRefused("Qualified name index out of range", index);
    _pState->touched |= 1u << (isElement ? ELEMENT_NAMES : ATTRIBUTE_NAMES);
    // A surrogate from the initial vocabulary may name strings entered since.
    const DocumentVocabulary& vocabulary = _vocabulary;
    const Vocabulary<QualifiedNameEntry>& table =
        isElement ? *vocabulary.elementNames() : *vocabulary.attributeNames();
    if (!resolve(table.value(index), names[index]))
        indexRefused("Name surrogate refers to a string not in the vocabulary", index);
    if (isElement && index < _pState->qnames.size()) _pState->qnames[index].clear();
    return names[index];
}


bool FastInfosetParser::resolve(const QualifiedNameEntry& entry, ResolvedQualName& name) const
{
    const State::Strings& prefixes = _pState->strings[DocumentVocabulary::PREFIX];
    const State::Strings& namespaces = _pState->strings[DocumentVocabulary::NAMESPACE_NAME];
    const State::Strings& localNames = _pState->strings[DocumentVocabulary::LOCAL_NAME];
    if (entry.prefixIndex >= prefixes.size() || entry.namespaceNameIndex >= namespaces.size()
        || entry.localNameIndex >= localNames.size())
    {
        name = ResolvedQualName();
        return false;
    }
    name.prefix = prefixes[entry.prefixIndex];
    name.namespaceName = namespaces[entry.namespaceNameIndex];
    name.localName = localNames[entry.localNameIndex];
    return true;
}


//
// Character chunks
//


void FastInfosetParser::parseCharacterChunk(BitStreamReader& reader)
{
    if (reader.bitPosition() != 2)
        throw FISEncodingException("Illegal startposition for a CharacterChunk value");
    const Encoding* pEncoding = nonIdentifyingEncoding(reader, DocumentVocabulary::CONTENT_CHARACTER_CHUNK);
    if (!pEncoding) throw Tarvo::NullPointerException();
    // Without a lexical handler there is nobody to tell of a CDATA section, and its text is then
    // delivered like any other.
    const bool cdata = _pLexicalHandler && pEncoding->type() == CDataEncoding::TYPE;
    if (cdata) _pLexicalHandler->startCDATA();
    // The typed interface comes first: it receives a list of doubles as numbers, one encodedData
    // call each, where a plain handler receives text.
    if (_pFISContentHandler)
        pEncoding->handle(_pFISContentHandler);
    else if (_pContentHandler)
        pEncoding->handle(_pContentHandler);
    if (cdata) _pLexicalHandler->endCDATA();
    // The result of an algorithm can hold a long list and is dropped as soon as it has been
    // delivered. The two reusable objects stay.
    if (!_ptrDecoded.isNull()) _ptrDecoded = nullptr;
}


//
// Header components, DTD and lexical items
//


void FastInfosetParser::parseDocumentChildren(BitStreamReader& reader, const Decoder::OpenHeaderParts& parts)
{
    if (parts.notations)
    {
        unsigned char id = 0;
        if (!reader.peek(id, 6)) endOfDocument();
        reader.skip(6);
        while (id == 48)
        {
            parseNotation(reader);
            id = 0;
            if (!reader.peek(id, 6)) endOfDocument();
            reader.skip(6);
        }
        if (id != 60) Tarvo::Bugcheck::assertion("id == 60", "src/FastInfosetParser", __LINE__);
        reader.skip(2);
    }
    if (parts.unparsedEntities)
    {
        unsigned char id = 0;
        if (!reader.peek(id, 7)) endOfDocument();
        reader.skip(7);
        while (id == 104)
        {
            parseUnparsedEntity(reader);
            id = 0;
            if (!reader.peek(id, 7)) endOfDocument();
            reader.skip(7);
        }
        if (id != 120) Tarvo::Bugcheck::assertion("id == 120", "src/FastInfosetParser", __LINE__);
        reader.skip(1);
    }
    if (parts.characterEncodingScheme)
    {
        reader.skip(1);
        Decoder::nonEmptyOctetString(reader, _scratch);
    }
    if (parts.standalone)
    {
        reader.skip(7);
        bool standalone;
        if (!reader.read(standalone)) endOfDocument();
    }
    if (parts.version)
    {
        unsigned int type = 0;
        parseNonIdentifyingStringOrIndexXML(reader, DocumentVocabulary::OTHER_STRING, type);
    }
}


void FastInfosetParser::parseNotation(BitStreamReader& reader)
{
    if (reader.bitPosition() != 6)
        throw FISEncodingException("Illegal startposition for a Notation value");
    unsigned int flags = 0;
    if (!reader.read(flags, 2))
        throw FISEncodingException("Encountered end of stream during Notation reading");
    // The system identifier precedes the public one in the document, while notationDecl takes the
    // public one first. An absent identifier is passed as null, not as an empty string.
    const std::string& name = parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_NCNAME);
    const std::string* pSystemId =
        (flags & 2) ? &parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_URI) : nullptr;
    const std::string* pPublicId =
        (flags & 1) ? &parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_URI) : nullptr;
    if (_pDTDHandler) _pDTDHandler->notationDecl(name, pPublicId, pSystemId);
}


void FastInfosetParser::parseUnparsedEntity(BitStreamReader& reader)
{
    if (reader.bitPosition() != 7)
        throw FISEncodingException("Illegal startposition for an UnparsedEntity value");
    bool hasPublicId = false;
    if (!reader.read(hasPublicId)) endOfDocument();
    // The order is name, system identifier, optional public identifier, notation name. Holding
    // references across these reads works because each points to a table string or to one kept for
    // the document.
    const std::string& name = parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_NCNAME);
    const std::string& systemId = parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_URI);
    const std::string* pPublicId =
        hasPublicId ? &parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_URI) : nullptr;
    const std::string& notationName = parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_NCNAME);
    // An empty public identifier is reported as absent.
    if (pPublicId && pPublicId->empty()) pPublicId = nullptr;
    if (_pDTDHandler) _pDTDHandler->unparsedEntityDecl(name, pPublicId, systemId, notationName);
}


void FastInfosetParser::parseComment(BitStreamReader& reader)
{
    if (reader.bitPosition() != 0)
        throw FISEncodingException("Illegal startposition for a Comment value");
    const char* pText;
    std::size_t size;
    if (plainString(reader, DocumentVocabulary::OTHER_STRING, pText, size))
    {
        if (_pLexicalHandler) _pLexicalHandler->comment(pText, 0, static_cast<int>(size));
        return;
    }
    unsigned int type = 0;
    const std::string& text = parseNonIdentifyingStringOrIndexXML(reader, DocumentVocabulary::OTHER_STRING, type);
    if (_pLexicalHandler)
    {
        const int length = text.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(text.size());
        _pLexicalHandler->comment(text.data(), 0, length);
    }
}


bool FastInfosetParser::plainString(BitStreamReader& reader, DocumentVocabulary::ID id, const char*& pText,
                                    std::size_t& size)
{
    std::size_t atHand = 0;
    const unsigned char* p = _fastPaths && reader.bitPosition() == 0 ? reader.bytesAtHand(atHand) : nullptr;
    if (!p) return false;
    const unsigned char b = p[0];
    Decoder::Form form;
    if (b & 0x80)
    {
        form = Decoder::integerForm(1, b);
        if (form.bytes > 2 || form.bytes > atHand) return false;
        const std::string& entry = stringAt(id, takeForm(reader, p, form));
        pText = entry.data();
        size = entry.size();
        return true;
    }
    // A literal of the UTF-8 form: its length starts at position 4.
    if ((b & 0x30) != 0) return false;
    form = Decoder::stringLengthForm(4, b);
    if (form.bytes > 2 || form.bytes > atHand || (size = formLength(p, form)) > atHand - form.bytes) return false;
    pText = reinterpret_cast<const char*>(p + form.bytes);
    reader.skipAtHand(8 * (form.bytes + size));
    if (b & 0x40)
    {
        _rawBuffer.assign(pText, size);
        unsigned int index;
        pText = addString(id, _rawBuffer, index).data();
    }
    return true;
}


void FastInfosetParser::parseProcessingInstruction(BitStreamReader& reader)
{
    unsigned int index;
    const std::string& target = identifyingString(reader, DocumentVocabulary::OTHER_NCNAME, index);
    unsigned int type = 0;
    const std::string& data = parseNonIdentifyingStringOrIndexXML(reader, DocumentVocabulary::OTHER_STRING, type);
    if (_pContentHandler) _pContentHandler->processingInstruction(target, data);
}


void FastInfosetParser::parseDocumentTypeDeclaration(BitStreamReader& reader)
{
    if (reader.bitPosition() != 6)
        throw FISEncodingException("Illegal startposition for a DocumentTypeDeclaration value");
    unsigned int flags = 0;
    if (!reader.read(flags, 2)) endOfDocument();
    // Flag 2 announces the system identifier and flag 1 the public one, and they are read in that
    // order even though startDTD takes the public one first.
    const std::string& systemId =
        (flags & 2) ? parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_URI) : EMPTY_STRING;
    const std::string& publicId =
        (flags & 1) ? parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_URI) : EMPTY_STRING;
    // The declaration as read here has no name, so the handler gets an empty one.
    if (_pLexicalHandler) _pLexicalHandler->startDTD(EMPTY_STRING, publicId, systemId);

    unsigned char nibble = 0;
    if (!reader.peek(nibble, 4)) endOfDocument();
    reader.skip(4);
    // 0xE is the first half of 11100001, the mark of a processing instruction. Its strings end on
    // a byte boundary, so the next four bits are again the first half of a byte. The terminator
    // 1111 leaves the reader at position 4, where parseContent takes over.
    while (nibble == 0xE)
    {
        reader.skip(4); // the rest of the identification 11100001
        parseProcessingInstruction(reader);
        nibble = 0;
        if (!reader.peek(nibble, 4)) endOfDocument();
        reader.skip(4);
    }
    if (_pLexicalHandler) _pLexicalHandler->endDTD();
}


void FastInfosetParser::parseUnexpandedEntityReference(BitStreamReader& reader)
{
    if (reader.bitPosition() != 6)
        throw FISEncodingException("Illegal startposition for an UnexpandedEntityReference value");
    unsigned int flags = 0;
    if (!reader.read(flags, 2))
        throw FISEncodingException("Encountered end of stream during UnexpandedEntityReference reading");
    // The strings are not reported, but reading them moves the reader on and enters literals in
    // their tables. Without that, later indices would name the wrong strings.
    parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_NCNAME);
    if (flags & 2) parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_URI);
    if (flags & 1) parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_URI);
}

} } // namespace Tarvo::FastInfoset
