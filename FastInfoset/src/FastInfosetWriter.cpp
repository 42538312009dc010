#include "Tarvo/FastInfoset/FastInfosetWriter.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/BoolEncoding.h"
#include "Tarvo/FastInfoset/CDataEncoding.h"
#include "Tarvo/FastInfoset/DWordEncoding.h"
#include "Tarvo/FastInfoset/DoubleEncoding.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/Encoding.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/FloatEncoding.h"
#include "Tarvo/FastInfoset/IntEncoding.h"
#include "Tarvo/FastInfoset/LongEncoding.h"
#include "Tarvo/FastInfoset/NullEncoding.h"
#include "Tarvo/FastInfoset/ShortEncoding.h"
#include "Tarvo/FastInfoset/UUIDEncoding.h"
#include "Tarvo/FastInfoset/Vocabulary.h"

#include <cstring>

namespace Tarvo {
namespace FastInfoset {

namespace {

// The largest index the format can carry; a table whose next index would
// exceed it takes no more entries.
const std::size_t MAX_INDEX = 1u << 20;

// A full open-addressing table answers a miss only after probing every slot.
// Beyond this size that costs more than an index saves, so the writer stops
// consulting such a table and writes literals.
const std::size_t FULL_TABLE_LOOKUP_LIMIT = 1024;

const std::string EMPTY;

// Sizes of the index caches, powers of two.
const std::size_t STRING_CACHE_SIZE = 1024;
const std::size_t NAME_CACHE_SIZE = 512;

/// A cache slot for s: length and the first and last octets, mixed. It
/// costs the same for any length; a collision only costs a miss.
inline std::size_t quickHash(const std::string& s)
{
    const std::size_t n = s.size();
    const char* p = s.data();
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    if (n >= 8)
    {
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + n - 8, 8);
    }
    else if (n >= 4)
    {
        std::uint32_t x, y;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, p + n - 4, 4);
        a = x;
        b = y;
    }
    else if (n > 0)
    {
        a = static_cast<unsigned char>(p[0]) | (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8)
            | (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16);
    }
    std::uint64_t h = (a ^ n) * 0x9E3779B97F4A7C15ull;
    h ^= (b + n) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    return static_cast<std::size_t>(h);
}

/// The largest value the index encoding carries.
const unsigned int MAX_INTEGER = 0x100000;

/// Stores the low count octets of code, most significant first.
inline void storeOctets(unsigned char* out, std::uint64_t code, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>(code >> (8 * (count - 1 - i)));
}

} // namespace

const unsigned int FastInfosetWriter::NOT_INDEXED;
const Tarvo::XML::AttributesImpl FastInfosetWriter::EMPTY_ATTRIBUTES;


FastInfosetWriter::FastInfosetWriter(std::ostream& ostr):
    _writer(ostr, false),
    _writeXMLDeclaration(false),
    _vocabulary(DocumentVocabulary::VOC_HASH),
    _externalVocabulary(DocumentVocabulary::DONT_INITIALIZE)
{
    init();
}


FastInfosetWriter::FastInfosetWriter(std::ostream& ostr, bool writeXMLDeclaration,
                                     DocumentVocabulary::VocabularyImpl impl):
    _writer(ostr, false),
    _writeXMLDeclaration(writeXMLDeclaration),
    _vocabulary(impl),
    _externalVocabulary(DocumentVocabulary::DONT_INITIALIZE)
{
    init();
}


FastInfosetWriter::FastInfosetWriter(std::ostream& ostr, bool writeXMLDeclaration,
                                     const DocumentVocabulary& vocabulary):
    _writer(ostr, false),
    _writeXMLDeclaration(writeXMLDeclaration),
    _vocabulary(vocabulary),
    _externalVocabulary(DocumentVocabulary::DONT_INITIALIZE)
{
    init();
}


FastInfosetWriter::~FastInfosetWriter()
{
}


void FastInfosetWriter::init()
{
    // The external vocabulary starts bare: it is consulted only once a URI is
    // set, and setExternalVocabulary replaces it then.
    _prefixCounter = 0;
    _maxIndexedStringLength = 16;
    _attributeValueHook = false;
    _headerPending = false;
    _keptNotations = 0;
    _keptUnparsedEntities = 0;
    for (FullTable& t: _fullTables) t = FullTable{nullptr, 0, false};
    _attributeCount = 0;
    _states.reserve(64);
    _states.push_back(UNINITIALIZED);
    _ptrText = new NullEncoding();
    _textPending = false;
    _stringCache.resize(STRING_CACHE_SIZE);
    _nameCache.resize(NAME_CACHE_SIZE);
    for (CachedString& c: _stringCache) c.epoch = 0;
    for (CachedName& c: _nameCache) c.epoch = 0;
    _cacheEpoch = 1;
}


void FastInfosetWriter::invalidateCaches()
{
    if (++_cacheEpoch == 0)
    {
        for (CachedString& c: _stringCache) c.epoch = 0;
        for (CachedName& c: _nameCache) c.epoch = 0;
        _cacheEpoch = 1;
    }
}


inline std::size_t FastInfosetWriter::nameSlot(const std::string& prefix, const std::string& uri,
                                        const std::string& localName, bool isElement)
{
    // The namespace and prefix by their lengths only: a document rarely has
    // the same local name in two namespaces, and a collision only costs a miss.
    return (quickHash(localName) + uri.size() * 0x2F1u + prefix.size() * 0x9E37u + (isElement ? 1 : 0))
        & (NAME_CACHE_SIZE - 1);
}


inline unsigned int FastInfosetWriter::cachedName(const std::string& prefix, const std::string& uri,
                                           const std::string& localName, bool isElement) const
{
    const CachedName& cached = _nameCache[nameSlot(prefix, uri, localName, isElement)];
    if (cached.epoch == _cacheEpoch && cached.isElement == isElement && cached.localName == localName
        && cached.uri == uri && cached.prefix == prefix)
        return cached.index;
    return NOT_INDEXED;
}


inline std::size_t FastInfosetWriter::stringSlot(DocumentVocabulary::ID id, const std::string& s)
{
    return (quickHash(s) + static_cast<std::size_t>(id) * 0x9E37u) & (STRING_CACHE_SIZE - 1);
}


inline unsigned int FastInfosetWriter::cachedString(DocumentVocabulary::ID id, const std::string& s) const
{
    const CachedString& c = _stringCache[stringSlot(id, s)];
    if (c.epoch == _cacheEpoch && c.id == id && c.value == s) return c.index;
    return NOT_INDEXED;
}


//
// ContentHandler
//


void FastInfosetWriter::setMaxIndexedStringLength(std::uint32_t length)
{
    _maxIndexedStringLength = length;
}


void FastInfosetWriter::setDocumentLocator(const Tarvo::XML::Locator*)
{
}


void FastInfosetWriter::startDocument()
{
    Encoder::documentPreHeader(_writer, _writeXMLDeclaration);
    writeHeader();
    _states.push_back(IN_DOCUMENT);
    _namespaces.reset();
}


void FastInfosetWriter::endDocument()
{
    ensureHeader();
    handleCharacters();
    _writer.write(0xF, 4);
    _writer.complete(false);
    if (_states.size() > 1) _states.pop_back();
    // Declarations reported inside this document were written in its header;
    // those made before it are kept for the next document.
    _notations.resize(_keptNotations);
    _unparsedEntities.resize(_keptUnparsedEntities);
    _dtdComments.clear();
}


void FastInfosetWriter::startElement(const std::string& uri, const std::string& localName,
                                     const std::string& qname, const Tarvo::XML::Attributes& attributes)
{
    ensureHeader();
    handleCharacters();
    pad();
    _writer.write(false);

    // The element's prefix is copied: declaring further bindings may move the
    // strings the namespace support hands out.
    const std::string* pLocalName = &localName;
    if (!localName.empty() && (qname.empty() || qname == localName))
    {
        if (!uri.empty() && !_namespaces.isMapped(uri)) _namespaces.declarePrefix(newPrefix(), uri);
        // No prefix given: the default namespace serves when it is this one,
        // so that an unprefixed element keeps having none.
        if (uri.empty() || _namespaces.getURI(EMPTY) == uri)
            _elementPrefix.clear();
        else
            _elementPrefix = _namespaces.getPrefix(uri);
    }
    else if (uri.empty() && localName.empty() && !qname.empty())
    {
        _elementPrefix.clear();
        pLocalName = &qname;
    }
    else if (!localName.empty() && !qname.empty())
    {
        const std::string::size_type colon = qname.find(':');
        if (colon == std::string::npos)
            _elementPrefix.clear();
        else
            _elementPrefix.assign(qname, 0, colon);
        if (_elementPrefix.empty()) _elementPrefix = _namespaces.getPrefix(uri);
        if (!uri.empty() && _namespaces.getURI(_elementPrefix) != uri) _namespaces.declarePrefix(_elementPrefix, uri);
    }
    else
    {
        throw FISException("Tag mismatch", nameToString(localName, qname));
    }

    handleNamespaces(attributes);
    writeElement(_elementPrefix, uri, *pLocalName, _attributeList.data(), _attributeCount, _namespaceMap);
    _states.push_back(IN_ELEMENT);
}


void FastInfosetWriter::startElement(const std::string& uri, const std::string& localName, const std::string& qname)
{
    startElement(uri, localName, qname, EMPTY_ATTRIBUTES);
}


void FastInfosetWriter::endElement(const std::string&, const std::string&, const std::string&)
{
    handleCharacters();
    _writer.write(0xF, 4);
    if (_states.size() > 1) _states.pop_back();
    _namespaces.popContext();
}


void FastInfosetWriter::emptyElement(const std::string& uri, const std::string& localName, const std::string& qname)
{
    startElement(uri, localName, qname, EMPTY_ATTRIBUTES);
    endElement(uri, localName, qname);
}


void FastInfosetWriter::emptyElement(const std::string& uri, const std::string& localName, const std::string& qname,
                                     const Tarvo::XML::Attributes& attributes)
{
    startElement(uri, localName, qname, attributes);
    endElement(uri, localName, qname);
}


void FastInfosetWriter::dataElement(const std::string& uri, const std::string& localName, const std::string& qname,
                                    const std::string& data,
                                    const std::string& attr1, const std::string& value1,
                                    const std::string& attr2, const std::string& value2,
                                    const std::string& attr3, const std::string& value3)
{
    static const std::string CDATA("CDATA");
    Tarvo::XML::AttributesImpl attributes;
    if (!attr1.empty()) attributes.addAttribute(EMPTY, EMPTY, attr1, CDATA, value1);
    if (!attr2.empty()) attributes.addAttribute(EMPTY, EMPTY, attr2, CDATA, value2);
    if (!attr3.empty()) attributes.addAttribute(EMPTY, EMPTY, attr3, CDATA, value3);
    if (data.empty())
    {
        emptyElement(uri, localName, qname, attributes);
    }
    else
    {
        startElement(uri, localName, qname, attributes);
        characters(data);
        endElement(uri, localName, qname);
    }
}


void FastInfosetWriter::startFragment()
{
    throw FISException("startFragment() not allowed");
}


void FastInfosetWriter::endFragment()
{
    throw FISException("endFragment() not allowed");
}


void FastInfosetWriter::characters(const char ch[], int start, int length)
{
    // SAX parsers may report empty text; there is nothing to write for it.
    if (length <= 0) return;
    if (_states.back() == IN_CDATA)
        insertEncoding(Tarvo::AutoPtr<Encoding>(new CDataEncoding(ch + start, length)));
    else
        queueText(ch + start, static_cast<std::size_t>(length));
}


void FastInfosetWriter::characters(const std::string& text)
{
    characters(text.data(), 0, static_cast<int>(text.size()));
}


void FastInfosetWriter::ignorableWhitespace(const char ch[], int start, int length)
{
    characters(ch, start, length);
}


void FastInfosetWriter::queueText(const char* data, std::size_t length)
{
    // Plain text goes into one reused object while it is not shared, so that
    // steady text allocates nothing; merging gives the same result as queuing
    // a new plain-text encoding.
    // Plain text alone in the queue stays out of it, marked by _textPending,
    // so that the common run of text costs no reference counting.
    if (_textPending)
    {
        _ptrText->content().append(data, length);
    }
    else if (_characters.empty() && _ptrText->referenceCount() == 1)
    {
        _ptrText->content().assign(data, length);
        _textPending = true;
    }
    else if (!_characters.empty() && _characters.back().get() == _ptrText.get())
    {
        _ptrText->content().append(data, length);
    }
    else if (_ptrText->referenceCount() == 1)
    {
        _ptrText->content().assign(data, length);
        insertEncoding(Tarvo::AutoPtr<Encoding>(_ptrText));
    }
    else
    {
        insertEncoding(Tarvo::AutoPtr<Encoding>(new NullEncoding(data, static_cast<int>(length))));
    }
}


void FastInfosetWriter::insertEncoding(const Tarvo::AutoPtr<Encoding>& enc)
{
    if (enc.isNull()) throw Tarvo::NullPointerException("enc");
    queuePendingText();
    if (_characters.empty())
    {
        _characters.push_back(enc);
        return;
    }
    if (_characters.back().isNull()) throw Tarvo::NullPointerException("_characters.back()");
    if (!_characters.back()->merge(*enc)) _characters.push_back(enc);
}


void FastInfosetWriter::queuePendingText()
{
    if (!_textPending) return;
    _textPending = false;
    _characters.push_back(Tarvo::AutoPtr<Encoding>(_ptrText.get(), true));
}


void FastInfosetWriter::handleCharacters()
{
    if (_textPending)
    {
        _textPending = false;
        const std::string& text = _ptrText->content();
        if (!text.empty())
        {
            ensureHeader();
            pad();
            writeAlignedString(text, DocumentVocabulary::CONTENT_CHARACTER_CHUNK, nullptr, 0);
        }
        return;
    }
    if (_characters.empty()) return;
    if (_characters.size() == 1 && _characters.front().get() == _ptrText.get())
    {
        // The common case, one run of plain text, without the general loop.
        const std::string& text = _ptrText->content();
        if (!text.empty())
        {
            ensureHeader();
            pad();
            writeAlignedString(text, DocumentVocabulary::CONTENT_CHARACTER_CHUNK, nullptr, 0);
        }
        _characters.clear();
        return;
    }
    // An empty chunk has no form in the format: it is dropped, and a queue of
    // nothing but empty chunks writes nothing at all.
    bool any = false;
    for (Tarvo::AutoPtr<Encoding>& enc: _characters)
    {
        enc->createContent();
        if (!enc->content().empty() || (enc->type() != NullEncoding::TYPE && enc->type() != CDataEncoding::TYPE))
            any = true;
    }
    if (!any)
    {
        _characters.clear();
        return;
    }
    ensureHeader();
    pad();
    for (Tarvo::AutoPtr<Encoding>& enc: _characters)
    {
        const int type = enc->type();
        if ((type == NullEncoding::TYPE || type == CDataEncoding::TYPE) && enc->content().empty()) continue;
        _writer.write(2, 2);
        if (type == CDataEncoding::TYPE)
            writeCharacterChunk(enc->content());
        else
            writeNonIdentifyingStringOrIndex(enc, DocumentVocabulary::CONTENT_CHARACTER_CHUNK);
    }
    _characters.clear();
}


void FastInfosetWriter::processingInstruction(const std::string& target, const std::string& data)
{
    emitProcessingInstruction(target, data);
}


void FastInfosetWriter::startPrefixMapping(const std::string& prefix, const std::string& uri)
{
    if (prefix == Tarvo::XML::NamespaceSupport::XML_NAMESPACE_PREFIX) return;
    _namespaces.declarePrefix(prefix, uri);
}


void FastInfosetWriter::endPrefixMapping(const std::string& prefix)
{
    if (prefix == Tarvo::XML::NamespaceSupport::XML_NAMESPACE_PREFIX) return;
    _namespaces.undeclarePrefix(prefix);
}


void FastInfosetWriter::skippedEntity(const std::string&)
{
}


//
// Namespaces and attributes
//


const std::string& FastInfosetWriter::attributePrefix(const std::string& qnamePrefix, const std::string& uri)
{
    // An unprefixed attribute has no namespace, so a namespace-qualified one
    // needs a real prefix: its own, another one bound to its URI, or a new one.
    if (!qnamePrefix.empty() && qnamePrefix != Tarvo::XML::NamespaceSupport::XMLNS_NAMESPACE_PREFIX)
    {
        if (_namespaces.getURI(qnamePrefix) != uri) _namespaces.declarePrefix(qnamePrefix, uri);
        return qnamePrefix;
    }
    const std::string& bound = _namespaces.getPrefix(uri);
    if (!bound.empty()) return bound;
    _prefixSet.clear();
    _namespaces.getPrefixes(uri, _prefixSet);
    for (const std::string& p: _prefixSet)
    {
        if (!p.empty() && _namespaces.getURI(p) == uri) return p;
    }
    _generatedPrefix = newPrefix();
    _namespaces.declarePrefix(_generatedPrefix, uri);
    return _generatedPrefix;
}


void FastInfosetWriter::handleNamespaces(const Tarvo::XML::Attributes& attributes)
{
    const int length = attributes.getLength();
    if (_attributeList.size() < static_cast<std::size_t>(length)) _attributeList.resize(static_cast<std::size_t>(length));
    _attributeCount = 0;
    for (int i = 0; i < length; ++i)
    {
        const std::string& uri = attributes.getURI(i);
        // Namespace declarations reported as attributes were also reported
        // through startPrefixMapping; they are namespace attributes, not attributes.
        if (uri == Tarvo::XML::NamespaceSupport::XMLNS_NAMESPACE) continue;
        const std::string& localName = attributes.getLocalName(i);
        PendingAttribute& av = _attributeList[_attributeCount++];
        av.pURI = &uri;
        av.pValue = &attributes.getValue(i);
        av.pLocalName = &localName;
        if (uri.empty())
        {
            av.prefix.clear();
            // Without namespace the qualified name serves unchanged, as for elements.
            if (localName.empty()) av.pLocalName = &attributes.getQName(i);
        }
        else
        {
            const std::string& qname = attributes.getQName(i);
            const std::string::size_type colon = qname.find(':');
            if (colon == std::string::npos)
                _prefixPart.clear();
            else
                _prefixPart.assign(qname, 0, colon);
            // Copied: declaring further bindings may move the namespace support's strings.
            av.prefix = attributePrefix(_prefixPart, uri);
            if (localName.empty())
            {
                if (colon == std::string::npos)
                    av.pLocalName = &qname;
                else
                {
                    av.localPart.assign(qname, colon + 1, std::string::npos);
                    av.pLocalName = &av.localPart;
                }
            }
        }
    }

    _namespaceMap.clear();
    _prefixSet.clear();
    _namespaces.getDeclaredPrefixes(_prefixSet);
    for (const std::string& prefix: _prefixSet)
    {
        if (prefix == Tarvo::XML::NamespaceSupport::XML_NAMESPACE_PREFIX) continue;
        _namespaceMap.emplace_back(prefix, _namespaces.getURI(prefix));
    }

    _namespaces.pushContext();
}


void FastInfosetWriter::writeElement(const std::string& prefix, const std::string& uri, const std::string& localName,
                                     const std::vector<AttributeValue>& attributes, const NamespaceMap& namespaceMap)
{
    std::vector<PendingAttribute> pending(attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i)
    {
        pending[i].pURI = &attributes[i].namespaceURI;
        pending[i].pLocalName = &attributes[i].localName;
        pending[i].pValue = &attributes[i].value;
        pending[i].prefix = attributes[i].prefix;
    }
    writeElement(prefix, uri, localName, pending.data(), pending.size(), namespaceMap);
}


void FastInfosetWriter::writeElement(const std::string& prefix, const std::string& uri, const std::string& localName,
                                     const PendingAttribute* attributes, std::size_t attributeCount,
                                     const NamespaceMap& namespaceMap)
{
    if (_writer.bitPosition() != 1) throw FISEncodingException("Illegal startposition for an Element value");
    const unsigned int idx = namespaceMap.empty() ? cachedName(prefix, uri, localName, true) : NOT_INDEXED;
    if (idx >= 1 && idx <= MAX_INTEGER)
    {
        // The attributes bit and the name index from the third bit in one write.
        const unsigned int a = attributeCount > 0 ? 1 : 0;
        if (idx <= 32)
            _writer.write(static_cast<int>((a << 6) | (idx - 1)), 7);
        else if (idx <= 2080)
            _writer.write(static_cast<int>((a << 14) | 0x2000 | (idx - 33)), 15);
        else if (idx <= 526368)
            _writer.write(static_cast<int>((a << 22) | 0x280000 | (idx - 2081)), 23);
        else
            _writer.write(static_cast<int>((a << 30) | 0x30000000 | (idx - 526369)), 31);
    }
    else
    {
        _writer.write(attributeCount > 0);
        if (!namespaceMap.empty())
        {
            _writer.write(0x38, 6); // 111000
            for (const auto& binding: namespaceMap)
            {
                _writer.write(0x33, 6); // 110011
                writeNamespaceAttribute(binding.first, binding.second);
            }
            _writer.write(0x3C0, 10); // 1111, then 000000 up to the name's third bit
        }
        writeQualifiedNameOrIndex(prefix, uri, localName, true);
    }
    if (attributeCount > 0)
    {
        for (std::size_t i = 0; i < attributeCount; ++i)
        {
            const PendingAttribute& av = attributes[i];
            if (!_attributeValueHook && _writer.bitPosition() == 0 && writeCachedAttribute(av)) continue;
            _writer.write(false);
            writeAttribute(av.prefix, *av.pURI, *av.pLocalName, *av.pValue);
        }
        _writer.write(0xF, 4);
    }
}


void FastInfosetWriter::writeAttribute(const std::string& prefix, const std::string& uri,
                                       const std::string& localName, const std::string& value)
{
    if (_writer.bitPosition() != 1) throw FISEncodingException("Illegal startposition for a Attribute value");
    writeQualifiedNameOrIndex(prefix, uri, localName, false);
    writeAttributeValue(value);
}


void FastInfosetWriter::writeAttributeValue(const std::string& value)
{
    writeNonIdentifyingStringOrIndex(value, DocumentVocabulary::ATTRIBUTE_VALUE);
}


void FastInfosetWriter::setAttributeValueHook(bool on)
{
    _attributeValueHook = on;
}


void FastInfosetWriter::writeNamespaceAttribute(const std::string& prefix, const std::string& uri)
{
    if (_writer.bitPosition() != 6) throw FISEncodingException("Illegal startposition for a NamespaceAttribute value");
    _writer.write(!prefix.empty());
    _writer.write(!uri.empty());
    if (!prefix.empty()) writeIdentifyingStringOrIndex(prefix, DocumentVocabulary::PREFIX);
    if (!uri.empty()) writeIdentifyingStringOrIndex(uri, DocumentVocabulary::NAMESPACE_NAME);
}


std::string FastInfosetWriter::newPrefix()
{
    ++_prefixCounter;
    return "ns" + std::to_string(_prefixCounter);
}


const std::string& FastInfosetWriter::nameToString(const std::string& localName, const std::string& qname)
{
    return qname.empty() ? localName : qname;
}


//
// Table access
//


bool FastInfosetWriter::isFull(const void* pTable, int pos, std::size_t size) const
{
    const FullTable& t = _fullTables[pos];
    return t.pTable == pTable && t.size == size;
}


template <class T>
unsigned int FastInfosetWriter::lookup(const Vocabulary<T>& voc, int pos, const T& value, bool& existed) const
{
    const std::size_t size = voc.size();
    if (size > FULL_TABLE_LOOKUP_LIMIT && isFull(&voc, pos, size) && _fullTables[pos].probesAll)
    {
        existed = false;
        return NOT_INDEXED;
    }
    const unsigned int idx = voc.exists(value, existed);
    return existed ? idx : NOT_INDEXED;
}


template <class T>
unsigned int FastInfosetWriter::lookupOrEnter(Vocabulary<T>& voc, int pos, const T& value, bool& existed)
{
    // A table that cannot take another entry is only searched: what it lacks
    // is written literally and, where the format lets a literal be indexed,
    // marked as not to be entered.
    const std::size_t size = voc.size();
    if (size > MAX_INDEX || isFull(&voc, pos, size)) return lookup(voc, pos, value, existed);
    try
    {
        return voc.index(value, existed);
    }
    catch (Tarvo::PoolOverflowException&)
    {
        _fullTables[pos] = FullTable{&voc, size, true};
        existed = false;
        return NOT_INDEXED;
    }
}


unsigned int FastInfosetWriter::enterString(DocumentVocabulary::ID id, const std::string& s, bool& existed)
{
    CachedString& c = _stringCache[stringSlot(id, s)];
    if (c.epoch == _cacheEpoch && c.id == id && c.value == s)
    {
        existed = true;
        return c.index;
    }
    const unsigned int idx = lookupOrEnter(*_vocabulary.vocabulary(id), id, s, existed);
    if (idx != NOT_INDEXED)
    {
        c.epoch = _cacheEpoch;
        c.index = idx;
        c.id = id;
        c.value = s;
    }
    return idx;
}


unsigned int FastInfosetWriter::findString(DocumentVocabulary::ID id, const std::string& s, bool& existed)
{
    CachedString& c = _stringCache[stringSlot(id, s)];
    if (c.epoch == _cacheEpoch && c.id == id && c.value == s)
    {
        existed = true;
        return c.index;
    }
    const unsigned int idx = lookup(*_vocabulary.vocabulary(id), id, s, existed);
    if (existed)
    {
        c.epoch = _cacheEpoch;
        c.index = idx;
        c.id = id;
        c.value = s;
    }
    return idx;
}


//
// String and name primitives
//


unsigned int FastInfosetWriter::writeIdentifyingStringOrIndex(const std::string& s, DocumentVocabulary::ID id)
{
    bool existed;
    const unsigned int idx = enterString(id, s, existed);
    if (existed)
        writeIdentifyingStringIndex(idx);
    else
        writeIdentifyingString(s, id);
    return idx;
}


void FastInfosetWriter::writeIdentifyingString(const std::string& s, DocumentVocabulary::ID)
{
    if (_writer.bitPosition() != 0) throw FISEncodingException("Illegal startposition for an writeIdentifyingString");
    _writer.write(false);
    Encoder::nonEmptyOctetString(_writer, s);
}


void FastInfosetWriter::writeIdentifyingStringIndex(unsigned int index)
{
    if (_writer.bitPosition() != 0)
        throw FISEncodingException("Illegal startposition for an writeIdentifyingStringIndex");
    _writer.write(true);
    Encoder::integer(_writer, index);
}


unsigned int FastInfosetWriter::writeNonIdentifyingStringOrIndex(const std::string& s, DocumentVocabulary::ID id)
{
    const unsigned int position = _writer.bitPosition();
    if (position != 0 && position != 2)
        throw FISEncodingException("Illegal startposition for a NonIdentifyingStringOrIndex value");
    unsigned int idx = NOT_INDEXED;
    if (s.size() <= _maxIndexedStringLength)
    {
        bool existed;
        idx = enterString(id, s, existed);
        if (existed)
        {
            _writer.write(true);
            Encoder::integer(_writer, idx);
            return idx;
        }
    }
    _writer.write(false);
    _writer.write(idx != NOT_INDEXED); // add to table
    writeEncodedCharacterString(s, 0);
    return idx;
}


unsigned int FastInfosetWriter::writeNonIdentifyingStringOrIndex(Tarvo::AutoPtr<Encoding>& enc, DocumentVocabulary::ID id)
{
    const int type = enc->type();
    if (type == NullEncoding::TYPE || type == CDataEncoding::TYPE)
        return writeNonIdentifyingStringOrIndex(enc->content(), id);
    const unsigned int position = _writer.bitPosition();
    if (position != 0 && position != 2)
        throw FISEncodingException("Illegal startposition for a NonIdentifyingStringOrIndex value");
    // Typed values are never entered into the vocabulary.
    _writer.write(0, 2);
    writeEncodedCharacterString(enc);
    return NOT_INDEXED;
}


void FastInfosetWriter::writeEncodedCharacterString(const std::string& s, unsigned int algorithm)
{
    const unsigned int position = _writer.bitPosition();
    if (position != 2 && position != 4)
        throw FISEncodingException("Illegal startposition for a writeEncodedCharacterString");
    if (_states.back() == IN_CDATA)
    {
        _writer.write(3, 2);
        Encoder::integer(_writer, CDataEncoding::TYPE);
        Encoder::nonEmptyOctetString(_writer, s);
    }
    else if (algorithm != 0 && algorithm != static_cast<unsigned int>(CDataEncoding::TYPE))
    {
        EncodeFunction encode = _encodingAlgorithm.encoding(algorithm);
        _writer.write(3, 2);
        Encoder::integer(_writer, algorithm);
        encode(_writer, s);
    }
    else
    {
        _writer.write(0, 2);
        Encoder::nonEmptyOctetString(_writer, s);
    }
}


void FastInfosetWriter::writeEncodedCharacterString(Tarvo::AutoPtr<Encoding>& enc)
{
    const unsigned int position = _writer.bitPosition();
    if (position != 2 && position != 4)
        throw FISEncodingException("Illegal startposition for a writeEncodedCharacterString");
    const int type = enc->type();
    if (type == NullEncoding::TYPE)
    {
        _writer.write(0, 2);
        Encoder::nonEmptyOctetString(_writer, enc->content());
    }
    else
    {
        _writer.write(3, 2);
        Encoder::integer(_writer, static_cast<unsigned int>(type));
        enc->write(_writer);
    }
}


void FastInfosetWriter::writeCharacterChunk(const std::string& s)
{
    if (_writer.bitPosition() != 2) throw FISEncodingException("Illegal startposition for a CharacterChunk value");
    writeNonIdentifyingStringOrIndex(s, DocumentVocabulary::CONTENT_CHARACTER_CHUNK);
}


unsigned int FastInfosetWriter::writeQualifiedNameOrIndex(const std::string& prefix, const std::string& uri,
                                                         const std::string& localName, bool isElement)
{
    const unsigned int position = _writer.bitPosition();
    if (position != 1 && position != 2)
        throw FISEncodingException("Illegal startposition for a writeQualifiedNameOrIndex value");
    tarvo_assert(!localName.empty());

    CachedName& cached = _nameCache[nameSlot(prefix, uri, localName, isElement)];
    if (cached.epoch == _cacheEpoch && cached.isElement == isElement && cached.localName == localName
        && cached.uri == uri && cached.prefix == prefix)
    {
        Encoder::integer(_writer, cached.index);
        return cached.index;
    }

    bool existed = true;
    unsigned int prefixIndex = 0;
    unsigned int namespaceIndex = 0;
    unsigned int idx = NOT_INDEXED;
    if (!prefix.empty()) prefixIndex = findString(DocumentVocabulary::PREFIX, prefix, existed);
    if (existed && !uri.empty()) namespaceIndex = findString(DocumentVocabulary::NAMESPACE_NAME, uri, existed);
    if (existed)
    {
        const unsigned int localIndex = findString(DocumentVocabulary::LOCAL_NAME, localName, existed);
        if (existed)
        {
            const QualifiedNameEntry entry(prefixIndex, namespaceIndex, localIndex);
            idx = isElement
                ? lookup(*_vocabulary.elementNames(), ELEMENT_NAMES, entry, existed)
                : lookup(*_vocabulary.attributeNames(), ATTRIBUTE_NAMES, entry, existed);
        }
    }
    if (existed)
    {
        Encoder::integer(_writer, idx);
    }
    else
    {
        // Literal: 1111 and, for an attribute name started on the second bit, one more 0.
        if (position == 1)
            _writer.write(0x1E, 5);
        else
            _writer.write(0xF, 4);
        idx = writeQualifiedName(prefix, uri, localName, isElement);
    }
    if (idx != NOT_INDEXED)
    {
        cached.epoch = _cacheEpoch;
        cached.index = idx;
        cached.isElement = isElement;
        cached.prefix = prefix;
        cached.uri = uri;
        cached.localName = localName;
    }
    return idx;
}


bool FastInfosetWriter::writeCachedAttribute(const PendingAttribute& av)
{
    const unsigned int idx = cachedName(av.prefix, *av.pURI, *av.pLocalName, false);
    if (idx > MAX_INTEGER) return false;
    // Bit 0 (attribute), then the name index from the second bit, as writeQualifiedNameOrIndex does.
    unsigned char head[4] = {0, 0, 0, 0};
    unsigned int count;
    if (idx == 0)
    {
        head[0] = 0x7F;
        count = 1;
    }
    else if (idx <= 64)
    {
        head[0] = static_cast<unsigned char>(idx - 1);
        count = 1;
    }
    else if (idx <= 8256)
    {
        storeOctets(head, 0x4000 | (idx - 65), 2);
        count = 2;
    }
    else
    {
        storeOctets(head, 0x600000 | (idx - 8257), 3);
        count = 3;
    }
    writeAlignedString(*av.pValue, DocumentVocabulary::ATTRIBUTE_VALUE, head, count);
    return true;
}


void FastInfosetWriter::writeAlignedString(const std::string& s, DocumentVocabulary::ID id,
                                           const unsigned char* head, unsigned int headCount)
{
    // What writeNonIdentifyingStringOrIndex writes from the first bit (an
    // attribute value) or, for a character chunk, the bits 10 and what it
    // writes from the third bit, gathered into whole octets after head.
    const bool chunk = id == DocumentVocabulary::CONTENT_CHARACTER_CHUNK;
    unsigned char buffer[80];
    // A fixed-size copy: a variable one is a call to memcpy for one to three octets.
    if (headCount) std::memcpy(buffer, head, 4);
    unsigned int count = headCount;
    const unsigned int lead = chunk ? 0x80u : 0u;
    unsigned int idx = NOT_INDEXED;
    if (s.size() <= _maxIndexedStringLength)
    {
        bool existed = true;
        idx = cachedString(id, s);
        if (idx == NOT_INDEXED) idx = enterString(id, s, existed);
        if (existed)
        {
            if (idx <= MAX_INTEGER && !(chunk && idx == 0))
            {
                std::uint64_t code;
                unsigned int octets;
                if (!chunk)
                {
                    // 1, then the index from the second bit
                    if (idx == 0) { code = 0xFF; octets = 1; }
                    else if (idx <= 64) { code = 0x80 | (idx - 1); octets = 1; }
                    else if (idx <= 8256) { code = 0xC000 | (idx - 65); octets = 2; }
                    else { code = 0xE00000 | (idx - 8257); octets = 3; }
                }
                else
                {
                    // 10 1, then the index from the fourth bit
                    if (idx <= 16) { code = 0xA0 | (idx - 1); octets = 1; }
                    else if (idx <= 1040) { code = 0xB000 | (idx - 17); octets = 2; }
                    else if (idx <= 263184) { code = 0xB40000 | (idx - 1041); octets = 3; }
                    else { code = 0xB8000000u | (idx - 263185); octets = 4; }
                }
                storeOctets(buffer + count, code, octets);
                _writer.write(reinterpret_cast<const char*>(buffer), count + octets);
                return;
            }
            // Not representable: the primitive refuses it with its own message.
            _writer.write(reinterpret_cast<const char*>(buffer), count);
            if (chunk) _writer.write(2, 2);
            writeNonIdentifyingStringOrIndex(s, id);
            return;
        }
    }
    const std::size_t length = s.size();
    if (length == 0 || _states.back() == IN_CDATA)
    {
        _writer.write(reinterpret_cast<const char*>(buffer), count);
        if (chunk) _writer.write(2, 2);
        // Literal, add-to-table bit and the string as the primitives write it.
        _writer.write(false);
        _writer.write(idx != NOT_INDEXED);
        writeEncodedCharacterString(s, 0);
        return;
    }
    // Literal: 0, the add-to-table bit, 00 (UTF-8), then the length from the
    // fifth bit (value) or the seventh (chunk) and the octets.
    const std::uint64_t flags = lead | (idx != NOT_INDEXED ? 0x40u >> (chunk ? 2 : 0) : 0u);
    std::uint64_t code;
    unsigned int octets;
    if (!chunk)
    {
        if (length <= 8) { code = flags | (length - 1); octets = 1; }
        else if (length <= 264) { code = (flags << 8) | 0x800 | (length - 9); octets = 2; }
        else if (length - 265 <= 0xFFFFFFFFul) { code = (flags << 32) | 0xC00000000ull | (length - 265); octets = 5; }
        else { octets = 0; code = 0; }
    }
    else
    {
        if (length <= 2) { code = flags | (length - 1); octets = 1; }
        else if (length <= 258) { code = (flags << 8) | 0x200 | (length - 3); octets = 2; }
        else if (length - 259 <= 0xFFFFFFFFul) { code = (flags << 32) | 0x300000000ull | (length - 259); octets = 5; }
        else { octets = 0; code = 0; }
    }
    if (octets == 0)
    {
        _writer.write(reinterpret_cast<const char*>(buffer), count);
        if (chunk) _writer.write(2, 2);
        _writer.write(false);
        _writer.write(idx != NOT_INDEXED);
        writeEncodedCharacterString(s, 0);
        return;
    }
    storeOctets(buffer + count, code, octets);
    count += octets;
    if (length <= sizeof(buffer) - count)
    {
        std::memcpy(buffer + count, s.data(), length);
        _writer.write(reinterpret_cast<const char*>(buffer), count + length);
    }
    else
    {
        _writer.write(reinterpret_cast<const char*>(buffer), count);
        _writer.write(s.data(), static_cast<unsigned long>(length));
    }
}


unsigned int FastInfosetWriter::writeQualifiedName(const std::string& prefix, const std::string& uri,
                                                  const std::string& localName, bool isElement)
{
    _writer.write(!prefix.empty());
    _writer.write(!uri.empty());
    unsigned int prefixIndex = 0;
    unsigned int namespaceIndex = 0;
    if (!prefix.empty()) prefixIndex = writeIdentifyingStringOrIndex(prefix, DocumentVocabulary::PREFIX);
    if (!uri.empty()) namespaceIndex = writeIdentifyingStringOrIndex(uri, DocumentVocabulary::NAMESPACE_NAME);
    const unsigned int localIndex = writeIdentifyingStringOrIndex(localName, DocumentVocabulary::LOCAL_NAME);
    if (prefixIndex == NOT_INDEXED || namespaceIndex == NOT_INDEXED || localIndex == NOT_INDEXED)
    {
        // A part the writer could not enter has no index to name it by, yet
        // readers enter the literal name at the table's next index. The writer
        // takes no more names into that table, so that it never uses an index
        // whose entry differs between the two sides.
        const Vocabulary<QualifiedNameEntry>* pTable = isElement ? _vocabulary.elementNames() : _vocabulary.attributeNames();
        _fullTables[isElement ? ELEMENT_NAMES : ATTRIBUTE_NAMES] = FullTable{pTable, pTable->size(), false};
        return NOT_INDEXED;
    }
    return insertQualifiedName(QualifiedNameEntry(prefixIndex, namespaceIndex, localIndex), isElement);
}


unsigned int FastInfosetWriter::writeQualifiedName(const QualifiedNameEntry& entry, bool isElement)
{
    const std::string& prefix = entry.prefixIndex
        ? _vocabulary.vocabulary(DocumentVocabulary::PREFIX)->value(entry.prefixIndex) : EMPTY;
    const std::string& uri = entry.namespaceNameIndex
        ? _vocabulary.vocabulary(DocumentVocabulary::NAMESPACE_NAME)->value(entry.namespaceNameIndex) : EMPTY;
    const std::string& localName = _vocabulary.vocabulary(DocumentVocabulary::LOCAL_NAME)->value(entry.localNameIndex);
    return writeQualifiedName(prefix, uri, localName, isElement);
}


unsigned int FastInfosetWriter::insertQualifiedName(const QualifiedNameEntry& entry, bool isElement)
{
    bool existed;
    return isElement
        ? lookupOrEnter(*_vocabulary.elementNames(), ELEMENT_NAMES, entry, existed)
        : lookupOrEnter(*_vocabulary.attributeNames(), ATTRIBUTE_NAMES, entry, existed);
}


//
// Header and initial vocabulary
//


namespace {


// Whether voc holds exactly the predefined entries, so that it declares
// nothing: this spares building a fresh vocabulary to subtract.
bool holdsOnlyPredefined(const DocumentVocabulary& voc)
{
    static const DocumentVocabulary::ID ids[] = {
        DocumentVocabulary::PREFIX, DocumentVocabulary::NAMESPACE_NAME, DocumentVocabulary::LOCAL_NAME,
        DocumentVocabulary::OTHER_NCNAME, DocumentVocabulary::OTHER_URI, DocumentVocabulary::ATTRIBUTE_VALUE,
        DocumentVocabulary::OTHER_STRING, DocumentVocabulary::CONTENT_CHARACTER_CHUNK};
    for (DocumentVocabulary::ID id: ids)
    {
        const Vocabulary<std::string>* pTable = voc.vocabulary(id);
        if (!pTable) return false;
        const bool predefined = id == DocumentVocabulary::PREFIX || id == DocumentVocabulary::NAMESPACE_NAME;
        if (pTable->size() != (predefined ? 2u : 1u) || !pTable->value(0).empty()) return false;
    }
    if (voc.vocabulary(DocumentVocabulary::PREFIX)->value(1) != Tarvo::XML::NamespaceSupport::XML_NAMESPACE_PREFIX
        || voc.vocabulary(DocumentVocabulary::NAMESPACE_NAME)->value(1) != Tarvo::XML::NamespaceSupport::XML_NAMESPACE)
        return false;
    const Vocabulary<QualifiedNameEntry>* pNames[] = {voc.elementNames(), voc.attributeNames()};
    for (const Vocabulary<QualifiedNameEntry>* pTable: pNames)
    {
        if (!pTable || pTable->size() != 1 || !(pTable->value(0) == QualifiedNameEntry())) return false;
    }
    static const std::size_t builtInAlphabets = DocumentRestrictedAlphabet().alphabets().size();
    return voc.restrictedAlphabets().alphabets().size() == builtInAlphabets;
}


bool tablePresent(const Vocabulary<std::string>* pTable)
{
    return pTable && !pTable->empty();
}


bool tablePresent(const Vocabulary<QualifiedNameEntry>* pTable)
{
    return pTable && !pTable->empty();
}


bool declaresSomething(const DocumentVocabulary& v)
{
    if (!v.restrictedAlphabets().alphabets().empty()) return true;
    for (int id = DocumentVocabulary::PREFIX; id <= DocumentVocabulary::CONTENT_CHARACTER_CHUNK; ++id)
    {
        if (tablePresent(v.vocabulary(static_cast<DocumentVocabulary::ID>(id)))) return true;
    }
    return tablePresent(v.elementNames()) || tablePresent(v.attributeNames());
}


} // namespace


void FastInfosetWriter::writeHeader()
{
    // The pre-header is out; what the header declares is settled now, and it
    // is written once the first element (or the end of the document) shows
    // that no further declarations can come.
    _ptrInitialVocabulary.reset();
    _initialVocabularyURI = _externalVocabularyURI;
    if (!_externalVocabularyURI.empty())
    {
        _ptrInitialVocabulary.reset(new DocumentVocabulary(_vocabulary - _externalVocabulary));
    }
    else if (!holdsOnlyPredefined(_vocabulary))
    {
        std::unique_ptr<DocumentVocabulary> ptrV(
            new DocumentVocabulary(_vocabulary - DocumentVocabulary(DocumentVocabulary::VOC_HASH)));
        if (declaresSomething(*ptrV)) _ptrInitialVocabulary = std::move(ptrV);
    }
    _keptNotations = _notations.size();
    _keptUnparsedEntities = _unparsedEntities.size();
    _prolog.clear();
    _dtdComments.clear();
    _headerPending = true;
}


void FastInfosetWriter::ensureHeader()
{
    if (_headerPending) flushHeader();
}


void FastInfosetWriter::flushHeader()
{
    _headerPending = false;
    const bool initialVocabulary = _ptrInitialVocabulary != nullptr;
    // additional data, initial vocabulary, notations, unparsed entities,
    // character encoding scheme, standalone, version
    _writer.write(false);
    _writer.write(initialVocabulary);
    _writer.write(!_notations.empty());
    _writer.write(!_unparsedEntities.empty());
    _writer.write(0, 3);
    if (initialVocabulary)
    {
        std::unique_ptr<DocumentVocabulary> ptrV(std::move(_ptrInitialVocabulary));
        writeInitialVocabulary(*ptrV);
    }
    if (!_notations.empty()) writeNotations(_notations);
    if (!_unparsedEntities.empty()) writeUnparsedEntities(_unparsedEntities);

    std::vector<PrologEvent> prolog;
    prolog.swap(_prolog);
    for (const PrologEvent& event: prolog)
    {
        switch (event.kind)
        {
        case PrologEvent::COMMENT:
            emitComment(event.first);
            break;
        case PrologEvent::PROCESSING_INSTRUCTION:
            emitProcessingInstruction(event.first, event.second);
            break;
        case PrologEvent::START_DTD:
            emitStartDTD(event.first, event.second);
            break;
        case PrologEvent::END_DTD:
            emitEndDTD();
            break;
        }
    }
}


void FastInfosetWriter::writeInitialVocabulary(const DocumentVocabulary& v)
{
    const Vocabulary<std::string>* pPrefix = v.vocabulary(DocumentVocabulary::PREFIX);
    const Vocabulary<std::string>* pNamespace = v.vocabulary(DocumentVocabulary::NAMESPACE_NAME);
    const Vocabulary<std::string>* pLocal = v.vocabulary(DocumentVocabulary::LOCAL_NAME);
    const Vocabulary<std::string>* pNCName = v.vocabulary(DocumentVocabulary::OTHER_NCNAME);
    const Vocabulary<std::string>* pURI = v.vocabulary(DocumentVocabulary::OTHER_URI);
    const Vocabulary<std::string>* pValue = v.vocabulary(DocumentVocabulary::ATTRIBUTE_VALUE);
    const Vocabulary<std::string>* pChunk = v.vocabulary(DocumentVocabulary::CONTENT_CHARACTER_CHUNK);
    const Vocabulary<std::string>* pString = v.vocabulary(DocumentVocabulary::OTHER_STRING);
    const Vocabulary<QualifiedNameEntry>* pElements = v.elementNames();
    const Vocabulary<QualifiedNameEntry>* pAttributes = v.attributeNames();
    const bool alphabets = !v.restrictedAlphabets().alphabets().empty();

    _writer.write(0, 3);
    _writer.write(!_initialVocabularyURI.empty());
    _writer.write(alphabets);
    _writer.write(false); // encoding algorithms are never declared
    _writer.write(tablePresent(pPrefix));
    _writer.write(tablePresent(pNamespace));
    _writer.write(tablePresent(pLocal));
    _writer.write(tablePresent(pNCName));
    _writer.write(tablePresent(pURI));
    _writer.write(tablePresent(pValue));
    _writer.write(tablePresent(pChunk));
    _writer.write(tablePresent(pString));
    _writer.write(tablePresent(pElements));
    _writer.write(tablePresent(pAttributes));

    if (!_initialVocabularyURI.empty()) writeExternalVocabulary(_initialVocabularyURI);
    if (alphabets) writeRestrictedAlphabet(v.restrictedAlphabets());
    if (tablePresent(pPrefix)) writeVocabulary(*pPrefix);
    if (tablePresent(pNamespace)) writeVocabulary(*pNamespace);
    if (tablePresent(pLocal)) writeVocabulary(*pLocal);
    if (tablePresent(pNCName)) writeVocabulary(*pNCName);
    if (tablePresent(pURI)) writeVocabulary(*pURI);
    if (tablePresent(pValue)) writeEncodedVocabulary(*pValue);
    if (tablePresent(pChunk)) writeEncodedVocabulary(*pChunk);
    if (tablePresent(pString)) writeEncodedVocabulary(*pString);
    if (tablePresent(pElements)) writeNameSurrogates(*pElements, true);
    if (tablePresent(pAttributes)) writeNameSurrogates(*pAttributes, false);
}


void FastInfosetWriter::writeExternalVocabulary(const std::string& uri)
{
    _writer.write(false);
    Encoder::nonEmptyOctetString(_writer, uri);
}


void FastInfosetWriter::writeRestrictedAlphabet(const DocumentRestrictedAlphabet& alphabets)
{
    const DocumentRestrictedAlphabet::Alphabets& list = alphabets.alphabets();
    Encoder::lengthOfSequence(_writer, static_cast<unsigned int>(list.size()));
    for (const RestrictedAlphabet& alphabet: list)
    {
        _writer.write(false);
        Encoder::nonEmptyOctetString(_writer, alphabet.alphabet());
    }
}


void FastInfosetWriter::writeVocabulary(const Vocabulary<std::string>& voc)
{
    const std::size_t size = voc.size();
    Encoder::lengthOfSequence(_writer, static_cast<unsigned int>(size));
    for (std::size_t i = 0; i < size; ++i)
    {
        _writer.write(false);
        Encoder::nonEmptyOctetString(_writer, voc.value(static_cast<unsigned int>(i)));
    }
}


void FastInfosetWriter::writeEncodedVocabulary(const Vocabulary<std::string>& voc)
{
    const std::size_t size = voc.size();
    Encoder::lengthOfSequence(_writer, static_cast<unsigned int>(size));
    for (std::size_t i = 0; i < size; ++i)
    {
        _writer.write(0, 2);
        writeEncodedCharacterString(voc.value(static_cast<unsigned int>(i)), CDataEncoding::TYPE);
    }
}


void FastInfosetWriter::writeNameSurrogates(const Vocabulary<QualifiedNameEntry>& voc, bool isElement)
{
    const std::size_t size = voc.size();
    Encoder::lengthOfSequence(_writer, static_cast<unsigned int>(size));
    for (std::size_t i = 0; i < size; ++i)
    {
        _writer.write(0, 6);
        writeQualifiedName(voc.value(static_cast<unsigned int>(i)), isElement);
    }
}


//
// FISDocumentHandler
//


void FastInfosetWriter::setDocumentVocabulary(const DocumentVocabulary& vocabulary)
{
    if (vocabulary.implementation() == DocumentVocabulary::VOC_VECTOR)
        throw Tarvo::InvalidArgumentException(
            "A DocumentVocabulary with VOC_VECTOR implementation cannot be used by FastInfosetWriter");
    _vocabulary = vocabulary;
    invalidateCaches();
}


void FastInfosetWriter::setWriteXMLDeclaration(bool flag)
{
    _writeXMLDeclaration = flag;
}


void FastInfosetWriter::setExternalVocabulary(const std::string& uri, const DocumentVocabulary& vocabulary)
{
    _externalVocabulary = vocabulary;
    _externalVocabularyURI = uri;
}


//
// Lexical items
//


void FastInfosetWriter::startCDATA()
{
    if (_states.back() == IN_CDATA) throw FISException("Cannot nest CDATA sections");
    // Text before the section is written as plain text, not with the section's algorithm.
    handleCharacters();
    _states.push_back(IN_CDATA);
}


void FastInfosetWriter::endCDATA()
{
    handleCharacters();
    if (_states.size() > 1) _states.pop_back();
}


void FastInfosetWriter::comment(const char ch[], int start, int length)
{
    std::string text;
    if (length > 0) text.assign(ch + start, static_cast<std::size_t>(length));
    if (_states.back() == IN_DTD)
        _dtdComments.push_back(std::move(text));
    else
        emitComment(text);
}


void FastInfosetWriter::emitComment(const std::string& text)
{
    if (_headerPending && !hasPendingCharacters())
    {
        _prolog.push_back(PrologEvent{PrologEvent::COMMENT, text, std::string()});
        return;
    }
    handleCharacters();
    tarvo_assert(!hasPendingCharacters());
    ensureHeader();
    pad();
    _writer.write(0xE2, 8);
    writeComment(text);
}


void FastInfosetWriter::emitProcessingInstruction(const std::string& target, const std::string& data)
{
    if (_headerPending && !hasPendingCharacters())
    {
        _prolog.push_back(PrologEvent{PrologEvent::PROCESSING_INSTRUCTION, target, data});
        return;
    }
    handleCharacters();
    ensureHeader();
    pad();
    _writer.write(0xE1, 8);
    writeProcessingInstruction(target, data);
}


void FastInfosetWriter::startDTD(const std::string&, const std::string& publicId, const std::string& systemId)
{
    _states.push_back(IN_DTD);
    emitStartDTD(publicId, systemId);
}


void FastInfosetWriter::emitStartDTD(const std::string& publicId, const std::string& systemId)
{
    if (_headerPending && !hasPendingCharacters())
    {
        _prolog.push_back(PrologEvent{PrologEvent::START_DTD, publicId, systemId});
        return;
    }
    ensureHeader();
    pad();
    _writer.write(0x31, 6); // 110001
    writeDocumentTypeDeclaration(publicId, systemId);
}


void FastInfosetWriter::endDTD()
{
    emitEndDTD();
    if (_states.size() > 1) _states.pop_back();
    std::vector<std::string> comments;
    comments.swap(_dtdComments);
    for (const std::string& text: comments) emitComment(text);
}


void FastInfosetWriter::emitEndDTD()
{
    if (_headerPending && !hasPendingCharacters())
    {
        _prolog.push_back(PrologEvent{PrologEvent::END_DTD, std::string(), std::string()});
        return;
    }
    ensureHeader();
    _writer.write(0xF, 4);
}


void FastInfosetWriter::startEntity(const std::string&)
{
}


void FastInfosetWriter::endEntity(const std::string&)
{
}


void FastInfosetWriter::writeComment(const std::string& text)
{
    if (_writer.bitPosition() != 0) throw FISEncodingException("Illegal startposition for a Comment value");
    writeNonIdentifyingStringOrIndex(text, DocumentVocabulary::OTHER_STRING);
}


void FastInfosetWriter::writeProcessingInstruction(const std::string& target, const std::string& data)
{
    writeIdentifyingStringOrIndex(target, DocumentVocabulary::OTHER_NCNAME);
    writeNonIdentifyingStringOrIndex(data, DocumentVocabulary::OTHER_STRING);
}


void FastInfosetWriter::writeDocumentTypeDeclaration(const std::string& publicId, const std::string& systemId)
{
    if (_writer.bitPosition() != 6)
        throw FISEncodingException("Illegal startposition for a DocumentTypeDeclaration value");
    _writer.write(!systemId.empty());
    _writer.write(!publicId.empty());
    if (!systemId.empty()) writeIdentifyingStringOrIndex(systemId, DocumentVocabulary::OTHER_URI);
    if (!publicId.empty()) writeIdentifyingStringOrIndex(publicId, DocumentVocabulary::OTHER_URI);
}


//
// DTD declarations
//


void FastInfosetWriter::notationDecl(const std::string& name, const std::string* publicId, const std::string* systemId)
{
    // Until the header is written a declaration still reaches it.
    if (!_headerPending) tarvo_assert(_states.back() == UNINITIALIZED);
    _notations.emplace_back(name, publicId ? *publicId : EMPTY, systemId ? *systemId : EMPTY);
}


void FastInfosetWriter::unparsedEntityDecl(const std::string& name, const std::string* publicId,
                                           const std::string& systemId, const std::string& notationName)
{
    if (!_headerPending) tarvo_assert(_states.back() == UNINITIALIZED);
    _unparsedEntities.emplace_back(name, publicId ? *publicId : EMPTY, systemId, notationName);
}


void FastInfosetWriter::writeNotations(const std::vector<Notation>& notations)
{
    for (const Notation& n: notations)
    {
        _writer.write(0x30, 6); // 110000
        writeNotation(n.name, n.publicId, n.systemId);
    }
    _writer.write(0xF0, 8);
}


void FastInfosetWriter::writeNotation(const std::string& name, const std::string& publicId, const std::string& systemId)
{
    if (_writer.bitPosition() != 6) throw FISEncodingException("Illegal startposition for a Notation value");
    _writer.write(!systemId.empty());
    _writer.write(!publicId.empty());
    writeIdentifyingStringOrIndex(name, DocumentVocabulary::OTHER_NCNAME);
    if (!systemId.empty()) writeIdentifyingStringOrIndex(systemId, DocumentVocabulary::OTHER_URI);
    if (!publicId.empty()) writeIdentifyingStringOrIndex(publicId, DocumentVocabulary::OTHER_URI);
}


void FastInfosetWriter::writeUnparsedEntities(const std::vector<UnparsedEntity>& entities)
{
    for (const UnparsedEntity& e: entities)
    {
        _writer.write(0x68, 7); // 1101000
        writeUnparsedEntity(e.name, e.publicId, e.systemId, e.notationName);
    }
    _writer.write(0xF0, 8);
}


void FastInfosetWriter::writeUnparsedEntity(const std::string& name, const std::string& publicId,
                                            const std::string& systemId, const std::string& notationName)
{
    if (_writer.bitPosition() != 7) throw FISEncodingException("Illegal startposition for an UnparsedEntity value");
    _writer.write(!publicId.empty());
    writeIdentifyingStringOrIndex(name, DocumentVocabulary::OTHER_NCNAME);
    writeIdentifyingStringOrIndex(systemId, DocumentVocabulary::OTHER_URI);
    if (!publicId.empty()) writeIdentifyingStringOrIndex(publicId, DocumentVocabulary::OTHER_URI);
    writeIdentifyingStringOrIndex(notationName, DocumentVocabulary::OTHER_NCNAME);
}


//
// Typed content
//


void FastInfosetWriter::binaryData(const char* data, unsigned long size)
{
    insertEncoding(Tarvo::AutoPtr<Encoding>(new DWordEncoding(data, size)));
}


void FastInfosetWriter::encodedData(short value)
{
    insertEncoding(Tarvo::AutoPtr<Encoding>(new ShortEncoding(value)));
}


void FastInfosetWriter::encodedData(int value)
{
    insertEncoding(Tarvo::AutoPtr<Encoding>(new IntEncoding(value)));
}


void FastInfosetWriter::encodedData(long long value)
{
    insertEncoding(Tarvo::AutoPtr<Encoding>(new LongEncoding(value)));
}


void FastInfosetWriter::encodedData(bool value)
{
    insertEncoding(Tarvo::AutoPtr<Encoding>(new BoolEncoding(value)));
}


void FastInfosetWriter::encodedData(float value)
{
    insertEncoding(Tarvo::AutoPtr<Encoding>(new FloatEncoding(value)));
}


void FastInfosetWriter::encodedData(double value)
{
    insertEncoding(Tarvo::AutoPtr<Encoding>(new DoubleEncoding(value)));
}


void FastInfosetWriter::encodedData(const Tarvo::UUID& value)
{
    insertEncoding(Tarvo::AutoPtr<Encoding>(new UUIDEncoding(value)));
}


} } // namespace Tarvo::FastInfoset
