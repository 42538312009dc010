/*
 * Turns SAX-style document events into a Fast Infoset bit stream, with the public class passing
 * nearly all calls on to its Impl. Output lags behind the events: text and typed values wait in a
 * queue until markup or the document's end forces them out, and the header waits, with early
 * comments, processing instructions and DTD marks, for the first content. Strings and names are
 * looked up in an index cache, then in the vocabulary tables, and go out as an index or as a
 * literal that may be entered. Writer and reader must number their tables alike, so entering and
 * writing go together. startDocument opens a document, and after endDocument the next start puts
 * the tables back where the last one began.
 */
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
#include "Tarvo/FastInfoset/HashVocabulary.h"
#include "Tarvo/FastInfoset/IntEncoding.h"
#include "Tarvo/FastInfoset/LongEncoding.h"
#include "Tarvo/FastInfoset/MapVocabulary.h"
#include "Tarvo/FastInfoset/NullEncoding.h"
#include "Tarvo/FastInfoset/ShortEncoding.h"
#include "Tarvo/FastInfoset/UUIDEncoding.h"
#include "Tarvo/FastInfoset/Vocabulary.h"
#include "FastInfosetWriterImpl.h"
#include "IndexCache.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

namespace Tarvo {
namespace FastInfoset {

using Internal::load32;
using Internal::load64;
using Internal::sameOctets;

namespace {

// The largest index the format can carry; a table whose next index would
// exceed it takes no more entries.
const std::size_t MAX_INDEX = 1u << 20;

// A full open-addressing table answers a miss only after probing every slot.
// Beyond this size that costs more than an index saves, so the writer stops
// consulting such a table and writes literals.
const std::size_t FULL_TABLE_LOOKUP_LIMIT = 1024;

// Has static lifetime because collectNamespaces keeps its address in the attribute list and
// writeQualifiedName binds references to it.
const std::string EMPTY;

bool holdsOnlyPredefined(const DocumentVocabulary& voc);

// The attributes of an element given without any.
const Tarvo::XML::AttributesImpl EMPTY_ATTRIBUTES;

// The writer hands its output to the stream in blocks of this size.
const std::size_t OUTPUT_BLOCK = 4096;

/// Whether a and b hold the same octets; what std::string's == does, without a call for short strings.
[[gnu::always_inline]] inline bool same(const std::string& a, const std::string& b)
{
    // The sizes are compared first, so that sameOctets gets one length that holds for both
    // strings.
    return a.size() == b.size() && sameOctets(a.data(), b.data(), a.size());
}

/// Whether qname has the prefix "xml", in one compare of four octets.
[[gnu::always_inline]] inline bool isXMLPrefixed(const std::string& qname)
{
    // More than four octets are asked for, so a local part must follow the colon: "xml:lang"
    // passes, "xml:" alone does not, and "xmlns:a" fails on its fourth octet. Loading both sides
    // the same way makes the compare independent of byte order.
    return qname.size() > 4 && load32(qname.data()) == load32("xml:");
}

/// The bits of a and then those of b, as one code; at most 64 bits together.
[[gnu::always_inline]] inline Encoder::Code join(Encoder::Code a, Encoder::Code b)
{
    // The value of b must fit in its own bit count, or it would spill into the bits of a. Joining
    // {1, 1 bit} with {5, 6 bits} gives (1 << 6) | 5 = 69 in 7 bits, that is 1000101.
    return Encoder::Code{(a.value << b.bits) | b.value, a.bits + b.bits};
}

/// A table written into a header must store every value its size counts.
template <class T>
void checkStored(const Vocabulary<T>& voc)
{
    // The callers run this before they write the sequence length, because the length precedes the
    // values in the output and could not be corrected afterwards.
    const VerbTable<T>& index = voc.entries();
    if (!(voc.size() == index.size())) Tarvo::Bugcheck::assertion("voc.size() == index.size()", "src/FastInfosetWriter", __LINE__);
}

[[gnu::always_inline]] inline void write(BitStreamWriter& writer, Encoder::Code code)
{
    writer.write(static_cast<long long>(code.value), static_cast<int>(code.bits));
}

} // namespace

// The value stands in the class; this definition gives the constant storage for uses that bind a
// reference to it.
const unsigned int FastInfosetWriter::NOT_INDEXED;


// Finds s in the cache or hands it to enterUncached, which may add it to the table. Three outcomes
// matter to callers: existed true with an index means write the index; existed false with an index
// means the string was just entered, so write it as a literal; NOT_INDEXED means it has no entry
// to refer to.
inline unsigned int FastInfosetWriter::Impl::enterString(DocumentVocabulary::ID id, const char* data, std::size_t size,
                                            bool& existed)
{
    const IndexCacheKey key = IndexCache::key(id, data, size);
    // For a table the cache knows completely a miss is final and leads straight to a new entry;
    // for the others it only means that the table itself must be asked.
    const unsigned int idx = _ptrIndexCache->knowsTable(id) ? _ptrIndexCache->findKnown(key) : _ptrIndexCache->find(key);
    if (idx == NOT_INDEXED) return enterUncached(id, key, existed);
    existed = true;
    return idx;
}


inline unsigned int FastInfosetWriter::Impl::cachedName(const std::string& prefix, const std::string& uri,
                                           const std::string& localName, bool isElement) const
{
    // Reads the cache alone. NOT_INDEXED therefore does not prove the name new: the vocabulary may
    // still hold it, and writeUncachedName finds that out.
    return _ptrIndexCache->find(IndexCache::key(isElement ? ELEMENT_NAMES : ATTRIBUTE_NAMES, prefix, uri, localName));
}


// Builds a fresh vocabulary whose tables are of the kind impl names. The owner is kept by
// reference so that writeNamedAttribute can reach its virtual writeAttributeValue.
FastInfosetWriter::Impl::Impl(FastInfosetWriter& owner, std::ostream& ostr, bool writeXMLDeclaration,
                              DocumentVocabulary::VocabularyImpl impl):
    _owner(owner),
    _writer(ostr, false, OUTPUT_BLOCK),
    _writeXMLDeclaration(writeXMLDeclaration),
    _vocabulary(impl),
    _externalVocabulary(DocumentVocabulary::DONT_INITIALIZE)
{
    init();
}


// Starts from the entries of the given vocabulary. Those beyond the predefined ones are declared
// by writeHeader, so a reader begins with the same numbering.
FastInfosetWriter::Impl::Impl(FastInfosetWriter& owner, std::ostream& ostr, bool writeXMLDeclaration,
                              const DocumentVocabulary& vocabulary):
    _owner(owner),
    _writer(ostr, false, OUTPUT_BLOCK),
    _writeXMLDeclaration(writeXMLDeclaration),
    _vocabulary(vocabulary),
    _externalVocabulary(DocumentVocabulary::DONT_INITIALIZE)
{
    init();
}


FastInfosetWriter::Impl::~Impl()
{
}


// Common part of both constructors. It runs in their bodies because knowCompleteTables reads
// _vocabulary, which must be set by then.
void FastInfosetWriter::Impl::init()
{
    // The external vocabulary starts bare: it is consulted only once a URI is
    // set, and setExternalVocabulary replaces it then.
    _prefixCounter = 0;
    // Counted in octets: a string of 16 is looked up and entered, one of 17 is written out in full
    // without touching the table.
    _maxIndexedStringLength = 16;
    _attributeValueHook = false;
    _headerPending = false;
    _keptNotations = 0;
    _keptUnparsedEntities = 0;
    for (FullTable& t: _fullTables) t = FullTable{nullptr, 0, false};
    for (std::size_t& size: _startSizes) size = 0;
    _startKnown = false;
    _restorePending = false;
    _restoredStart = false;
    _startPredefined = false;
    _attributeCount = 0;
    // The bottom entry stays for the writer's lifetime: the pops are guarded by a size above 1 and
    // reset() shrinks the stack to 1, so _states.back() can be read without a test.
    _states.reserve(64);
    _states.push_back(UNINITIALIZED);
    _ptrText = new NullEncoding();
    _textPending = false;
    // The vector's size is the room available; _textSize says how much of it holds text.
    _text.resize(1024);
    _textSize = 0;
    static_assert(int(IndexCache::ELEMENT_NAMES) == int(ELEMENT_NAMES) && int(IndexCache::ATTRIBUTE_NAMES) == int(ATTRIBUTE_NAMES),
                  "one numbering of the name tables");
    static_assert(IndexCache::NOT_INDEXED == NOT_INDEXED, "one mark for a string without index");
    _ptrIndexCache.reset(new IndexCache);
    knowCompleteTables();
    resetContexts();
}


// Cached indices hold only for the table contents they were taken from. The clearing comes first,
// since knowCompleteTables argues from an empty cache.
void FastInfosetWriter::Impl::invalidateCaches()
{
    _ptrIndexCache->clear();
    knowCompleteTables();
}


void FastInfosetWriter::Impl::replaceVocabulary(const DocumentVocabulary& vocabulary)
{
    // The assignment has to precede invalidateCaches, which inspects the new tables to see which
    // of them the cache knows completely.
    _vocabulary = vocabulary;
    invalidateCaches();
    // The next document starts from this vocabulary, not from the last one's start.
    _startKnown = false;
    // A restore left pending would cut the new tables down to sizes noted for the old ones.
    _restorePending = false;
}


// Tells the cache which of the two busiest string tables it may answer for alone, so that a miss
// needs no search of the table. This must run while the cache is empty, as the proof rests on the
// table holding nothing but entry 0.
void FastInfosetWriter::Impl::knowCompleteTables()
{
    for (DocumentVocabulary::ID id: {DocumentVocabulary::ATTRIBUTE_VALUE, DocumentVocabulary::CONTENT_CHARACTER_CHUNK})
    {
        // An empty cache knows every entry of a table that holds only the empty string.
        // Read through the const view: a table still shared is not made for it.
        const DocumentVocabulary::StringVocabulary* pTable =
            static_cast<const DocumentVocabulary&>(_vocabulary).vocabulary(id);
        // A cache that can lose entries, or a table that already holds more than the empty string,
        // would make a miss inconclusive, so such a table keeps the general path.
        if (!_ptrIndexCache->lossless() || pTable->size() != 1 || !pTable->value(0).empty()) continue;
        // Indices run from 0 to MAX_INDEX, which makes 1048577 entries at most. A hash table with
        // a capacity of 4096 lowers the limit to 4096.
        std::size_t limit = MAX_INDEX + 1;
        // The built-in kinds by their exact type first: that costs less than a cast.
        const std::type_info& kind = typeid(*pTable);
        const HashVocabulary<std::string>* pHash = kind == typeid(HashVocabulary<std::string>)
            ? static_cast<const HashVocabulary<std::string>*>(pTable)
            : kind == typeid(MapVocabulary<std::string>) ? nullptr
            : dynamic_cast<const HashVocabulary<std::string>*>(pTable);
        // A table of neither kind is passed over, because its own limit on entries cannot be told
        // here.
        if (pHash)
            limit = std::min(limit, pHash->capacity());
        else if (kind != typeid(MapVocabulary<std::string>) && !dynamic_cast<const MapVocabulary<std::string>*>(pTable))
            continue;
        _ptrIndexCache->knowTable(id, pTable, static_cast<std::uint32_t>(limit));
    }
}


// Hands out the writer's own tables for changing. The caches are dropped at this call and not at
// the change, so changes belong before any further writing.
DocumentVocabulary& FastInfosetWriter::Impl::getDocumentVocabulary()
{
    // The caller may change or reset the tables: cached indices may no longer
    // hold, and from now on only the tables know what they hold.
    invalidateCaches();
    // Has to follow invalidateCaches, which has just registered the complete tables again through
    // knowCompleteTables.
    _ptrIndexCache->forgetTables();
    // The caller looks values up: what the writer stored unhashed is hashed for it.
    for (DocumentVocabulary::ID id: {DocumentVocabulary::ATTRIBUTE_VALUE, DocumentVocabulary::CONTENT_CHARACTER_CHUNK})
        _vocabulary.vocabulary(id)->indexAppended();
    // What the tables hold then is the caller's to set: the next document starts from it.
    _startKnown = false;
    _restorePending = false;
    return _vocabulary;
}


const DocumentVocabulary& FastInfosetWriter::Impl::getDocumentVocabulary() const
{
    // Through this view nothing can be changed, so the caches and the noted start stay valid.
    // After endDocument it still shows what the document entered, because the restore waits for
    // the next start.
    return _vocabulary;
}


//
// ContentHandler
//


void FastInfosetWriter::Impl::setMaxIndexedStringLength(std::uint32_t length)
{
    // May change between any two strings: each literal carries its own add-to-table bit, so the
    // reader needs no knowledge of the limit. With 0 just the empty string is still looked up.
    _maxIndexedStringLength = length;
}


// No source positions go into the output, so the locator is not kept.
void FastInfosetWriter::setDocumentLocator(const Tarvo::XML::Locator*)
{
}


// Order matters here: the tables go back to their start before writeHeader compares them with the
// predefined ones, and the pre-header goes out at once while the header itself is only prepared.
void FastInfosetWriter::Impl::startDocument()
{
    if (_restorePending)
    {
        restoreStart();
        // Tells writeHeader that it may reuse what noteStart found out instead of examining the
        // tables again.
        _restoredStart = true;
    }
    // Uses the declaration flag as it stands now; setting it later affects the next document.
    Encoder::documentPreHeader(_writer, _writeXMLDeclaration);
    writeHeader();
    _states.push_back(IN_DOCUMENT);
    // Both are cleared together, since _contexts records which levels have a context in
    // _namespaces and the two must agree.
    _namespaces.reset();
    resetContexts();
}


void FastInfosetWriter::Impl::endDocument()
{
    // A document without content still needs its header, and this is also where a prolog held back
    // so far is written.
    ensureHeader();
    handleCharacters();
    // The four one-bits 1111 end the list of the document's children.
    _writer.write(0xF, 4);
    _writer.complete(false);
    if (_states.size() > 1) _states.pop_back();
    // Declarations reported inside this document were written in its header;
    // those made before it are kept for the next document.
    _notations.resize(_keptNotations);
    // Everything beyond the counts that writeHeader took at the start was reported inside this
    // document.
    _unparsedEntities.resize(_keptUnparsedEntities);
    _dtdComments.clear();
    // The tables are not put back here but at the next startDocument. If the caller fetched them
    // for changing, _startKnown is false and the next document goes on from what they then hold.
    _restorePending = _startKnown;
}


void FastInfosetWriter::Impl::reset()
{
    // A document cut short leaves nothing behind: its queued text, open
    // elements and held prolog go, and the tables are back where it began.
    pad();
    _characters.clear();
    _textPending = false;
    // Keeps the bottom state and drops whatever elements, sections or DTD were open.
    _states.resize(1);
    _headerPending = false;
    _ptrInitialVocabulary.reset();
    _prolog.clear();
    _dtdComments.clear();
    // The minimum lets resize shrink the list but never fill it up with made-up entries.
    _notations.resize(std::min(_notations.size(), _keptNotations));
    _unparsedEntities.resize(std::min(_unparsedEntities.size(), _keptUnparsedEntities));
    _namespaces.reset();
    resetContexts();
    // Restores at once and leaves no restore pending, so the next startDocument does not count as
    // restored and writeHeader examines the tables afresh.
    if (_startKnown) restoreStart();
}


void FastInfosetWriter::Impl::setOutputStream(std::ostream& ostr)
{
    _writer.setOutputStream(ostr);
}


// Records where the document's tables begin. Writing only appends entries, so the sizes are enough
// to undo it: a value table noted at 1 and grown to 40 is cut back to 1 by restoreStart.
void FastInfosetWriter::Impl::noteStart(bool predefined)
{
    // Read through the const view: a table still shared is not made for it.
    const DocumentVocabulary& voc = _vocabulary;
    for (int id = DocumentVocabulary::PREFIX; id <= DocumentVocabulary::CONTENT_CHARACTER_CHUNK; ++id)
        _startSizes[id] = voc.vocabulary(static_cast<DocumentVocabulary::ID>(id))->size();
    _startSizes[ELEMENT_NAMES] = voc.elementNames()->size();
    _startSizes[ATTRIBUTE_NAMES] = voc.attributeNames()->size();
    // Hash tables truncate; the other kinds are built again, from the
    // built-in state that reset() gives or else from a copy.
    _ptrStartVocabulary.reset();
    _startPredefined = predefined;
    // The copy costs memory, so it is made just where neither truncating nor a plain reset() can
    // bring the start back.
    if (_vocabulary.implementation() != DocumentVocabulary::VOC_HASH && !_startPredefined)
        _ptrStartVocabulary.reset(new DocumentVocabulary(_vocabulary));
    _startKnown = true;
}


// Undoes what the last document entered, by truncating grown tables and, if one of them cannot be
// truncated, by replacing the whole vocabulary.
void FastInfosetWriter::Impl::restoreStart()
{
    _restorePending = false;
    bool truncated = true;
    // Sizes through the const view, so that a table the last document left
    // alone stays shared; only a grown one is cut back.
    const DocumentVocabulary& voc = _vocabulary;
    for (int id = DocumentVocabulary::PREFIX; id <= DocumentVocabulary::CONTENT_CHARACTER_CHUNK; ++id)
    {
        const auto table = static_cast<DocumentVocabulary::ID>(id);
        // The call stands left of && so that a table is truncated even when an earlier one
        // refused.
        if (voc.vocabulary(table)->size() > _startSizes[id])
            truncated = _vocabulary.vocabulary(table)->truncate(_startSizes[id]) && truncated;
    }
    if (voc.elementNames()->size() > _startSizes[ELEMENT_NAMES])
        truncated = _vocabulary.elementNames()->truncate(_startSizes[ELEMENT_NAMES]) && truncated;
    if (voc.attributeNames()->size() > _startSizes[ATTRIBUTE_NAMES])
        truncated = _vocabulary.attributeNames()->truncate(_startSizes[ATTRIBUTE_NAMES]) && truncated;
    if (!truncated)
    {
        // Assigned and not moved, so that the copy can serve the following documents too.
        if (_ptrStartVocabulary)
            _vocabulary = *_ptrStartVocabulary;
        else
            _vocabulary.reset();
    }
    // Marks of full tables describe the grown state and would wrongly stop the shortened tables
    // from taking entries.
    for (FullTable& t: _fullTables) t = FullTable{nullptr, 0, false};
    _prefixCounter = 0;
    // Cached indices may point past the new ends. knowCompleteTables follows, because a cut-back
    // table may again hold only its first entry.
    _ptrIndexCache->clear();
    knowCompleteTables();
}


// Settles the element's prefix from whichever names the caller gave, declaring a binding where one
// is missing, then collects attributes and namespaces and writes the start. The cases are: a local
// name alone or equal to the qualified name, a qualified name alone without namespace, and both
// given and different. Other combinations throw.
inline void FastInfosetWriter::Impl::startElement(const std::string& uri, const std::string& localName,
                                     const std::string& qname, const Tarvo::XML::Attributes& attributes)
{
    // Header and queued text go first, because paddingBits() must measure from the position they
    // leave. With 4 bits to the boundary, 5 zeros are written and the writer stands on bit 1,
    // where emitElement requires it.
    ensureHeader();
    flushCharacters();
    // The padding to the byte boundary and the element's leading 0 in one write.
    write(_writer, Encoder::Code{0, paddingBits() + 1});

    // The element's prefix is copied: declaring further bindings may move the
    // strings the namespace support hands out.
    const std::string* pLocalName = &localName;
    if (!localName.empty() && (qname.empty() || same(qname, localName)))
    {
        // _defaultKnown holds just while no binding or context has changed; declarePrefix,
        // closeContext, endPrefixMapping and resetContexts take it back. It saves the namespace
        // lookups for runs of elements in one default namespace.
        if (uri.empty() || (_defaultKnown && same(uri, _defaultURI)))
        {
            // Without namespace, or in the default one as the element before: no prefix.
            _elementPrefix.clear();
        }
        else
        {
            // A URI nobody bound gets a generated prefix such as ns1. The binding lands on this
            // element's level, so collectNamespaces puts it into the start about to be written.
            if (!_namespaces.isMapped(uri)) declarePrefix(newPrefix(), uri);
            // No prefix given: the default namespace serves when it is this one,
            // so that an unprefixed element keeps having none.
            if (_namespaces.getURI(EMPTY) == uri)
            {
                _elementPrefix.clear();
                _defaultURI = uri;
                _defaultKnown = true;
            }
            else
            {
                _elementPrefix = _namespaces.getPrefix(uri);
            }
        }
    }
    else if (uri.empty() && localName.empty() && !qname.empty())
    {
        // Names from a source without namespace processing go out whole: "a:b" becomes the local
        // name "a:b" without prefix.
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
        // A qualified name without a colon leaves the prefix empty; one already bound to the URI
        // is used then, if there is one.
        if (_elementPrefix.empty()) _elementPrefix = _namespaces.getPrefix(uri);
        // The prefix the caller wrote is kept, even if it means another URI further out: with p
        // bound to A outside, an element p:x in B declares p again for B on its own level.
        if (!uri.empty() && _namespaces.getURI(_elementPrefix) != uri) declarePrefix(_elementPrefix, uri);
    }
    else
    {
        throw FISException("Tag mismatch", nameToString(localName, qname));
    }

    // Must come after the prefix is settled, since it gathers the bindings made for this element
    // and then moves _depth on to its children.
    collectNamespaces(attributes);
    emitElement(_elementPrefix, uri, *pLocalName, _attributeList.data(), _attributeCount, _namespaceMap);
    _states.push_back(IN_ELEMENT);
}


// Without attributes the shared empty list is passed, so nothing is built per call.
void FastInfosetWriter::startElement(const std::string& uri, const std::string& localName, const std::string& qname)
{
    startElement(uri, localName, qname, EMPTY_ATTRIBUTES);
}


// Content still queued belongs inside this element, so it is flushed before the end mark. The
// state is popped after that.
inline void FastInfosetWriter::Impl::endElement()
{
    flushCharacters();
    // No padding is written here; the next item pads if it must start on an octet, so two ends in
    // a row can share one octet.
    _writer.write(0xF, 4);
    if (_states.size() > 1) _states.pop_back();
    closeContext();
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


// Writes an element with up to three attributes and optional text. A pair with an empty attribute
// name is skipped. The names are passed as qualified names without URI, and collectNamespaces then
// uses them whole as local names.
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


// Fragments are refused by an exception, here and in endFragment; content has to sit between
// startDocument and endDocument.
void FastInfosetWriter::startFragment()
{
    throw FISException("startFragment() not allowed");
}


void FastInfosetWriter::endFragment()
{
    throw FISException("endFragment() not allowed");
}


// Sorts text into one of the two stores. While _textPending is set, _characters is empty, because
// insertEncoding first moves the pending block into the queue; the order of the tests relies on
// this. A negative length counts as empty.
inline void FastInfosetWriter::Impl::characters(const char ch[], int start, int length)
{
    // SAX parsers may report empty text; there is nothing to write for it.
    if (length <= 0) return;
    // Plain text alone in the queue stays out of it, in a block of the
    // writer's own marked by _textPending, so that the common run of text
    // costs neither reference counting nor string growth.
    if (_states.back() == IN_CDATA)
        insertEncoding(Tarvo::AutoPtr<Encoding>(new CDataEncoding(ch + start, length)));
    else if (_textPending)
        appendText(ch + start, static_cast<std::size_t>(length)); // the common case: more of a run of text
    else if (_characters.empty())
        startText(ch + start, static_cast<std::size_t>(length)); // the other common one: a run begins
    else
        queueText(ch + start, static_cast<std::size_t>(length));
}


// Resetting the length is all it takes to reuse the block; its room is kept from earlier runs.
inline void FastInfosetWriter::Impl::startText(const char* data, std::size_t length)
{
    _textSize = 0;
    appendText(data, length);
    _textPending = true;
}


// Adds to the writer's own block. The destination is computed after the possible resize, which may
// move the block.
inline void FastInfosetWriter::Impl::appendText(const char* data, std::size_t length)
{
    // Grows to twice the room needed: with 1000 of 1024 octets used, 100 more do not fit and the
    // block becomes 2 * 1100 = 2200 octets.
    if (length > _text.size() - _textSize) _text.resize(2 * (_textSize + length));
    char* const p = _text.data() + _textSize;
    _textSize += length;
    // Most pieces are a few octets of white space or a short word: two
    // overlapping words copy them without a library call.
    if (length >= 8 && length <= 16)
    {
        // Both words are loaded before either is stored. For 10 octets the head covers 0 to 7 and
        // the tail 2 to 9, so no octet outside the piece is read or written.
        const std::uint64_t head = load64(data);
        const std::uint64_t tail = load64(data + length - 8);
        std::memcpy(p, &head, 8);
        std::memcpy(p + length - 8, &tail, 8);
    }
    else if (length >= 4 && length < 8)
    {
        // The same with four octets each: for a length of 5 the head covers 0 to 3 and the tail 1
        // to 4.
        const std::uint32_t head = load32(data);
        const std::uint32_t tail = load32(data + length - 4);
        std::memcpy(p, &head, 4);
        std::memcpy(p + length - 4, &tail, 4);
    }
    else if (length < 4)
    {
        for (std::size_t i = 0; i < length; ++i) p[i] = data[i];
    }
    else
    {
        std::memcpy(p, data, length);
    }
}


void FastInfosetWriter::characters(const std::string& text)
{
    characters(text.data(), 0, static_cast<int>(text.size()));
}


// White space is content like any other here, so that the output keeps it.
void FastInfosetWriter::ignorableWhitespace(const char ch[], int start, int length)
{
    characters(ch, start, length);
}


// Needs a queue that is not empty and no pending block, which is how characters() calls it.
void FastInfosetWriter::Impl::queueText(const char* data, std::size_t length)
{
    // Behind other queued encodings, text goes into one reused object while
    // that is not shared; merging gives the same result as queuing a new
    // plain-text encoding.
    if (_characters.back().get() == _ptrText.get())
    {
        _ptrText->content().append(data, length);
    }
    else if (_ptrText->referenceCount() == 1)
    {
        // A count of 1 means that just the writer holds the object, so neither the queue nor
        // anyone else sees its content change.
        _ptrText->content().assign(data, length);
        insertEncoding(Tarvo::AutoPtr<Encoding>(_ptrText));
    }
    else
    {
        // Reached, for example, with text, a number, then text again: the reused object still sits
        // in the queue in front of the number and must keep the first text.
        insertEncoding(Tarvo::AutoPtr<Encoding>(new NullEncoding(data, static_cast<int>(length))));
    }
}


// Entry point for typed values, CDATA text and encodings from outside. The queue grows only when
// the last encoding refuses to merge with the new one, so neighbours that fit together end up in
// one chunk.
void FastInfosetWriter::Impl::insertEncoding(const Tarvo::AutoPtr<Encoding>& enc)
{
    if (enc.isNull()) throw Tarvo::NullPointerException("enc");
    // Text reported earlier has to stand in front of the new encoding, so the pending block is
    // queued before anything else.
    queuePendingText();
    if (_characters.empty())
    {
        _characters.push_back(enc);
        return;
    }
    if (_characters.back().isNull()) throw Tarvo::NullPointerException("_characters.back()");
    if (!_characters.back()->merge(*enc)) _characters.push_back(enc);
}


// Turns the writer's block into a real queue entry, needed as soon as something other than plain
// text follows. The flag goes down first, and the queue is empty at this point.
void FastInfosetWriter::Impl::queuePendingText()
{
    if (!_textPending) return;
    _textPending = false;
    if (_ptrText->referenceCount() == 1)
    {
        _ptrText->content().assign(_text.data(), _textSize);
        // The queue takes a reference of its own beside the writer's. That raises the count and
        // keeps queueText from reusing the object until the queue is cleared.
        _characters.push_back(Tarvo::AutoPtr<Encoding>(_ptrText.get(), true));
    }
    else
    {
        _characters.push_back(Tarvo::AutoPtr<Encoding>(new NullEncoding(_text.data(), static_cast<int>(_textSize))));
    }
}


// Builds the bits of a string or its index without writing them, so that callers can join them
// with other bits. position is the bit where the code will start. When literal is set, the
// string's octets must follow the code. A string may be entered into the table here, so after a
// true result the caller has to write the code, or the reader's numbering falls behind.
inline bool FastInfosetWriter::Impl::nonIdentifyingCode(const char* data, std::size_t size, DocumentVocabulary::ID id,
                                                  unsigned int position, Encoder::Code& code, bool& literal,
                                                  unsigned int& idx)
{
    // Returning before anything is entered lets the caller fall back on the general path, which
    // enters the string itself.
    if (_states.back() == IN_CDATA) return false;
    idx = NOT_INDEXED;
    if (size <= _maxIndexedStringLength)
    {
        bool existed;
        // existed false with a valid index means the string has just been entered; it still goes
        // out literally, this once, with the bit that tells the reader to enter it too.
        idx = enterString(id, data, size, existed);
        if (existed)
        {
            // 1, then the index from the next bit.
            code = join(Encoder::Code{1, 1}, Encoder::integerCode(position + 1, idx));
            literal = false;
            return true;
        }
    }
    // 0, the add-to-table bit, 00 (UTF-8), then the length from four bits on.
    // The empty string never gets here: every table holds it.
    code = join(Encoder::Code{idx != NOT_INDEXED ? 4u : 0u, 4}, Encoder::stringLengthCode(position + 4, size));
    literal = true;
    return true;
}


inline void FastInfosetWriter::Impl::writePendingText()
{
    // The common case, one run of plain text, without the general loop.
    _textPending = false;
    // An empty run writes nothing, not even the header.
    if (_textSize == 0) return;
    // _textPending is already down here for a reason: the header may bring held-back comments with
    // it, and emitComment calls handleCharacters, which would otherwise write this same text among
    // them. The header also has to be out before paddingBits() is asked.
    ensureHeader();
    // The padding to the byte boundary, 10 (character chunk) and the
    // string from the third bit, in one write.
    Encoder::Code code;
    bool literal;
    unsigned int idx;
    if (nonIdentifyingCode(_text.data(), _textSize, DocumentVocabulary::CONTENT_CHARACTER_CHUNK, 2, code, literal,
                           idx))
    {
        // With 3 bits to the boundary this starts with 2 in five bits, 00010: three zeros of
        // padding and the chunk mark 10. The code was built for position 2, right behind that
        // mark.
        write(_writer, join(Encoder::Code{2, paddingBits() + 2}, code));
        if (literal) _writer.write(_text.data(), static_cast<unsigned long>(_textSize));
    }
    else
    {
        // Taken when the state is IN_CDATA, where the general function picks the section's own
        // form.
        pad();
        _writer.write(2, 2);
        writeNonIdentifyingStringOrIndex(std::string(_text.data(), _textSize),
                                         DocumentVocabulary::CONTENT_CHARACTER_CHUNK);
    }
}


// One branch is enough, because the pending block and the queue are never filled at the same time.
inline void FastInfosetWriter::Impl::flushCharacters()
{
    if (_textPending)
        writePendingText();
    else if (!_characters.empty())
        handleCharacters();
}


// Writes what is queued, in order, and leaves both stores empty. Other than flushCharacters it
// also serves callers that cannot tell which store is in use.
void FastInfosetWriter::Impl::handleCharacters()
{
    if (_textPending)
    {
        writePendingText();
        return;
    }
    if (_characters.empty()) return;
    // An empty chunk has no form in the format: it is dropped, and a queue of
    // nothing but empty chunks writes nothing at all.
    bool any = false;
    // createContent() runs before content() is read, so that the emptiness test sees the finished
    // content.
    for (Tarvo::AutoPtr<Encoding>& enc: _characters)
    {
        enc->createContent();
        // Emptiness counts for plain and CDATA text alone; a typed value is written even if its
        // content is empty.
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
        // Empty pieces can stand beside filled ones, so they are skipped one by one here as well.
        if ((type == NullEncoding::TYPE || type == CDataEncoding::TYPE) && enc->content().empty()) continue;
        _writer.write(2, 2);
        // writeCharacterChunk sees just the string; that it is written with the section's
        // algorithm follows from the state, which is why endCDATA flushes before it pops.
        if (type == CDataEncoding::TYPE)
            writeCharacterChunk(enc->content());
        else
            writeNonIdentifyingStringOrIndex(enc, DocumentVocabulary::CONTENT_CHARACTER_CHUNK);
    }
    // Clearing also gives back the queue's reference to _ptrText, which makes that object reusable
    // again.
    _characters.clear();
}


void FastInfosetWriter::Impl::processingInstruction(const std::string& target, const std::string& data)
{
    emitProcessingInstruction(target, data);
}


// Comes before the startElement it belongs to. _depth already stands at that element's level, so
// the binding is collected with its start. The prefix "xml" is bound by definition and needs no
// declaration.
void FastInfosetWriter::Impl::startPrefixMapping(const std::string& prefix, const std::string& uri)
{
    if (prefix == Tarvo::XML::NamespaceSupport::XML_NAMESPACE_PREFIX) return;
    declarePrefix(prefix, uri);
}


// Binds a prefix on the current level. Contexts are pushed late, so elements without declarations
// cost no push and pop.
void FastInfosetWriter::Impl::declarePrefix(const std::string& prefix, const std::string& uri)
{
    _defaultKnown = false;
    // On level 0 the base context already exists and nothing is pushed. A context serves a whole
    // level of siblings: a binding the writer made for one child stays there, and
    // collectNamespaces declares it again for the next child, as its scope in the output ended
    // with the first.
    if (_contexts.back().depth != _depth)
    {
        // The first binding of this level: now it needs a context of its own.
        _namespaces.pushContext();
        _contexts.push_back(Context{_depth, 0});
    }
    // The count lets collectNamespaces skip levels that declare nothing.
    if (_namespaces.declarePrefix(prefix, uri)) ++_contexts.back().declarations;
}


// Leaves one context for level 0, so that _contexts.back() is always valid. The callers reset
// _namespaces as well, or start with a fresh one.
void FastInfosetWriter::Impl::resetContexts()
{
    _defaultKnown = false;
    _depth = 0;
    _contexts.assign(1, Context{0, 0});
}


// Undoes the step down that collectNamespaces made. It drops the context of the children's level,
// if something was declared there, while bindings on the element's own level stay for its
// siblings.
void FastInfosetWriter::Impl::closeContext()
{
    // With no element open the namespace support refuses the pop, as for unbalanced calls before.
    if (_depth == 0)
    {
        _namespaces.popContext();
        return;
    }
    // Levels without a context of their own must not pop, or they would remove an outer level's
    // bindings.
    if (_contexts.back().depth == _depth)
    {
        _namespaces.popContext();
        _contexts.pop_back();
        _defaultKnown = false;
    }
    --_depth;
}


// SAX reports this after the element's end, when _depth is back at the element's level, the same
// one startPrefixMapping used.
void FastInfosetWriter::Impl::endPrefixMapping(const std::string& prefix)
{
    if (prefix == Tarvo::XML::NamespaceSupport::XML_NAMESPACE_PREFIX) return;
    // A level without a context of its own declared nothing to undo.
    if (_contexts.back().depth == _depth && _namespaces.undeclarePrefix(prefix)) _defaultKnown = false;
}


void FastInfosetWriter::skippedEntity(const std::string&)
{
}


//
// Namespaces and attributes
//


const std::string& FastInfosetWriter::Impl::attributePrefix(const std::string& qnamePrefix, const std::string& uri)
{
    // The rule XMLWriter follows too; a prefix is never declared again for
    // another URI, which would move the element's or another attribute's name.
    switch (_namespaces.attributePrefix(qnamePrefix, uri, _generatedPrefix))
    {
    // In this case and in the next, the call itself has put the chosen prefix into
    // _generatedPrefix; here it already stands for the URI.
    case Tarvo::XML::NamespaceSupport::PREFIX_BOUND:
        break;
    case Tarvo::XML::NamespaceSupport::PREFIX_DECLARE:
        declarePrefix(_generatedPrefix, uri);
        break;
    case Tarvo::XML::NamespaceSupport::PREFIX_NEW:
        // A generated prefix can be one the application bound itself.
        do _generatedPrefix = newPrefix();
        while (_namespaces.isPrefixBound(_generatedPrefix));
        declarePrefix(_generatedPrefix, uri);
        break;
    }
    // The reference is to a member that the next call overwrites, so the caller has to copy it.
    return _generatedPrefix;
}


// Also moves _depth to the children's level, so each call needs an endElement() to balance it.
void FastInfosetWriter::Impl::handleNamespaces(const Tarvo::XML::Attributes& attributes)
{
    collectNamespaces(attributes);
}


// Prepares the attributes and namespace declarations of one element start. The result is the first
// _attributeCount entries of _attributeList and the whole of _namespaceMap. Most entries point
// into the caller's attributes, so they are good only until the element has been written.
inline void FastInfosetWriter::Impl::collectNamespaces(const Tarvo::XML::Attributes& attributes)
{
    const int length = attributes.getLength();
    // Sized before the loop because pPrefix and pLocalName may point at strings inside the
    // entries, which a later resize would move. The list never shrinks, so those strings keep
    // their room.
    if (_attributeList.size() < static_cast<std::size_t>(length)) _attributeList.resize(static_cast<std::size_t>(length));
    _attributeCount = 0;
    for (int i = 0; i < length; ++i)
    {
        const std::string& uri = attributes.getURI(i);
        // Namespace declarations reported as attributes were also reported
        // through startPrefixMapping; they are namespace attributes, not attributes.
        if (same(uri, Tarvo::XML::NamespaceSupport::XMLNS_NAMESPACE)) continue;
        const std::string& localName = attributes.getLocalName(i);
        // The entry is taken after the skip above, so that no gaps arise and _attributeCount can
        // end up below length.
        PendingAttribute& av = _attributeList[_attributeCount++];
        av.pURI = &uri;
        av.pValue = &attributes.getValue(i);
        av.pLocalName = &localName;
        if (uri.empty())
        {
            av.pPrefix = &EMPTY;
            // Without namespace the qualified name serves unchanged, as for elements.
            if (localName.empty()) av.pLocalName = &attributes.getQName(i);
            continue;
        }
        const std::string& qname = attributes.getQName(i);
        if (!localName.empty() && isXMLPrefixed(qname) && same(uri, Tarvo::XML::NamespaceSupport::XML_NAMESPACE))
        {
            // xml:lang and its kin, the commonest qualified attributes, need
            // no bookkeeping: "xml" is bound to its namespace everywhere.
            av.pPrefix = &Tarvo::XML::NamespaceSupport::XML_NAMESPACE_PREFIX;
        }
        else
        {
            // Just the part before the colon is a wish for a prefix; attributePrefix decides
            // whether it can be used for this URI.
            const std::string::size_type colon = qname.find(':');
            if (colon == std::string::npos)
                _prefixPart.clear();
            else
                _prefixPart.assign(qname, 0, colon);
            // Copied: declaring further bindings may move the namespace support's strings.
            av.prefix = attributePrefix(_prefixPart, uri);
            av.pPrefix = &av.prefix;
            if (localName.empty())
            {
                if (colon == std::string::npos)
                    av.pLocalName = &qname;
                else
                {
                    // For "p:id" without a local name the colon is at 1 and the local part becomes
                    // "id".
                    av.localPart.assign(qname, colon + 1, std::string::npos);
                    av.pLocalName = &av.localPart;
                }
            }
        }
    }

    // Gathered after the attributes, because attributePrefix may have declared further prefixes
    // for them.
    _namespaceMap.clear();
    // A context left over from an outer level belongs to a start already written, so its bindings
    // are not repeated.
    if (_contexts.back().depth == _depth && _contexts.back().declarations != 0)
    {
        _prefixSet.clear();
        _namespaces.getDeclaredPrefixes(_prefixSet);
        for (const std::string& prefix: _prefixSet)
        {
            if (prefix == Tarvo::XML::NamespaceSupport::XML_NAMESPACE_PREFIX) continue;
            _namespaceMap.emplace_back(prefix, _namespaces.getURI(prefix));
        }
    }

    // The children's level; it gets a namespace context when something is declared in it.
    ++_depth;
}


// Brings attributes given as values into the form emitElement reads. The vector has its final size
// from the start, so the pointers to its own prefix strings stay valid; the other strings are
// referred to in place.
void FastInfosetWriter::Impl::writeElement(const std::string& prefix, const std::string& uri, const std::string& localName,
                                     const std::vector<AttributeValue>& attributes, const NamespaceMap& namespaceMap)
{
    std::vector<PendingAttribute> pending(attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i)
    {
        pending[i].pURI = &attributes[i].namespaceURI;
        pending[i].pLocalName = &attributes[i].localName;
        pending[i].pValue = &attributes[i].value;
        pending[i].prefix = attributes[i].prefix;
        pending[i].pPrefix = &pending[i].prefix;
    }
    writeElement(prefix, uri, localName, pending.data(), pending.size(), namespaceMap);
}


void FastInfosetWriter::Impl::writeElement(const std::string& prefix, const std::string& uri, const std::string& localName,
                                     const PendingAttribute* attributes, std::size_t attributeCount,
                                     const NamespaceMap& namespaceMap)
{
    emitElement(prefix, uri, localName, attributes, attributeCount, namespaceMap);
}


// Writes an element's start from bit 1, behind the leading 0: the attributes bit, namespace
// declarations if there are any, the name, then the attributes. The name comes out as an index
// where possible, and that index helps to find the attributes' names.
inline void FastInfosetWriter::Impl::emitElement(const std::string& prefix, const std::string& uri,
                                           const std::string& localName, const PendingAttribute* attributes,
                                           std::size_t attributeCount, const NamespaceMap& namespaceMap)
{
    if (_writer.bitPosition() != 1) throw FISEncodingException("Illegal startposition for an Element value");
    unsigned int nameIndex;
    if (namespaceMap.empty())
    {
        // The name's key, hashed once, serves the probe and, on a miss, the entry.
        const IndexCacheKey key = IndexCache::key(ELEMENT_NAMES, prefix, uri, localName);
        nameIndex = _ptrIndexCache->find(key);
        if (nameIndex != NOT_INDEXED)
        {
            // The attributes bit and a name written before in one write.
            write(_writer, join(Encoder::Code{attributeCount > 0 ? 1u : 0u, 1}, Encoder::integerCode(2, nameIndex)));
        }
        else
        {
            _writer.write(attributeCount > 0);
            // The result may be NOT_INDEXED when the name could not be entered; the attributes are
            // then looked up without it.
            nameIndex = writeUncachedName(key, prefix, uri, localName, true);
        }
    }
    else
    {
        // Declarations sit between the attributes bit and the name, so the two cannot go out in
        // one write here. writeNamespaceAttributes ends on the bit where the name begins.
        _writer.write(attributeCount > 0);
        writeNamespaceAttributes(namespaceMap);
        nameIndex = writeQualifiedNameOrIndex(prefix, uri, localName, true);
    }
    if (attributeCount > 0)
    {
        for (std::size_t i = 0; i < attributeCount; ++i)
        {
            const PendingAttribute& av = attributes[i];
            unsigned int attributeIndex = NOT_INDEXED;
            if (!_attributeValueHook)
            {
                // The cache is first asked by the element's name and the attribute's position,
                // which needs no hashing. Failing that, the name is hashed and looked up by key.
                // With the value hook on, the index stays NOT_INDEXED, which sends
                // writeNamedAttribute down the path that calls the owner.
                if (nameIndex != NOT_INDEXED)
                    attributeIndex = _ptrIndexCache->rememberedAttribute(nameIndex, i, *av.pPrefix, *av.pURI, *av.pLocalName);
                if (attributeIndex == NOT_INDEXED)
                {
                    const IndexCacheKey key = IndexCache::key(ATTRIBUTE_NAMES, *av.pPrefix, *av.pURI, *av.pLocalName);
                    attributeIndex = nameIndex != NOT_INDEXED ? _ptrIndexCache->findAttribute(key, nameIndex, i)
                                                              : _ptrIndexCache->find(key);
                }
            }
            // This 0 introduces an attribute and puts the name on bit 1; the 1111 behind the loop
            // ends the list.
            _writer.write(false);
            writeNamedAttribute(*av.pPrefix, *av.pURI, *av.pLocalName, *av.pValue, attributeIndex);
        }
        _writer.write(0xF, 4);
    }
}


// Runs from bit 2 to bit 2: 111000 fills the first octet, and the closing ten bits fill one more
// and the first two bits of the next.
void FastInfosetWriter::Impl::writeNamespaceAttributes(const NamespaceMap& namespaceMap)
{
    if (!namespaceMap.empty())
    {
        _writer.write(0x38, 6); // 111000
        for (const auto& binding: namespaceMap)
        {
            // Six bits bring the writer to bit 6, where writeNamespaceAttribute expects to start
            // with its two presence bits.
            _writer.write(0x33, 6); // 110011
            writeNamespaceAttribute(binding.first, binding.second);
        }
        _writer.write(0x3C0, 10); // 1111, then 000000 up to the name's third bit
    }
}


// Expects the leading 0 of the attribute to be out already. A cached name is used just when no
// hook has to see the value.
void FastInfosetWriter::Impl::writeAttribute(const std::string& prefix, const std::string& uri,
                                       const std::string& localName, const std::string& value)
{
    if (_writer.bitPosition() != 1) throw FISEncodingException("Illegal startposition for a Attribute value");
    writeNamedAttribute(prefix, uri, localName, value,
                        _attributeValueHook ? NOT_INDEXED : cachedName(prefix, uri, localName, false));
}


// Writes name and value of one attribute from bit 1. nameIndex must be NOT_INDEXED while the value
// hook is on, because the short path does not call the owner.
inline void FastInfosetWriter::Impl::writeNamedAttribute(const std::string& prefix, const std::string& uri,
                                            const std::string& localName, const std::string& value,
                                            unsigned int nameIndex)
{
    // A name written before and its value in one write.
    if (nameIndex != NOT_INDEXED)
    {
        const Encoder::Code name = Encoder::integerCode(1, nameIndex);
        Encoder::Code valueCode;
        bool literal;
        unsigned int valueIndex;
        // The value starts where the name's bits end: a name of 7 bits from bit 1 gives (1 + 7) %
        // 8 = 0, the position the value's code is built for.
        if (nonIdentifyingCode(value.data(), value.size(), DocumentVocabulary::ATTRIBUTE_VALUE, (1 + name.bits) % 8,
                               valueCode, literal, valueIndex))
        {
            write(_writer, join(name, valueCode));
            if (literal) _writer.write(value);
            return;
        }
    }
    // Reached without an index, or inside a CDATA section, where nothing has been written or
    // entered yet. The name is then written from the start.
    writeQualifiedNameOrIndex(prefix, uri, localName, false);
    // The virtual hook only when asked for: most writers never override it.
    if (_attributeValueHook)
        _owner.writeAttributeValue(value);
    else
        writeNonIdentifyingStringOrIndex(value, DocumentVocabulary::ATTRIBUTE_VALUE);
}


// The default behind the owner's virtual function, so an override can change the value and still
// pass it on here.
void FastInfosetWriter::Impl::writeAttributeValue(const std::string& value)
{
    writeNonIdentifyingStringOrIndex(value, DocumentVocabulary::ATTRIBUTE_VALUE);
}


void FastInfosetWriter::Impl::setAttributeValueHook(bool on)
{
    // Without this an override of writeAttributeValue is not called, as the values go out by the
    // short path.
    _attributeValueHook = on;
}


// The two presence bits fill the octet, so the strings start on a boundary as they must. A default
// namespace gives 01, a prefix with a URI 11, and 00 stands for taking the default namespace back.
void FastInfosetWriter::Impl::writeNamespaceAttribute(const std::string& prefix, const std::string& uri)
{
    if (_writer.bitPosition() != 6) throw FISEncodingException("Illegal startposition for a NamespaceAttribute value");
    _writer.write(!prefix.empty());
    _writer.write(!uri.empty());
    if (!prefix.empty()) writeIdentifyingStringOrIndex(prefix, DocumentVocabulary::PREFIX);
    if (!uri.empty()) writeIdentifyingStringOrIndex(uri, DocumentVocabulary::NAMESPACE_NAME);
}


std::string FastInfosetWriter::Impl::newPrefix()
{
    // Gives ns1, ns2 and so on; restoreStart sets the counter back. Whether the result is already
    // bound is not looked at here.
    ++_prefixCounter;
    return "ns" + std::to_string(_prefixCounter);
}


const std::string& FastInfosetWriter::nameToString(const std::string& localName, const std::string& qname)
{
    // For messages: the qualified name says more, so the local name is used only where it is
    // missing.
    return qname.empty() ? localName : qname;
}


//
// Table access
//


bool FastInfosetWriter::Impl::isFull(const void* pTable, int pos, std::size_t size) const
{
    // The mark is tied to the table's address and size, so it lapses by itself when the table is
    // replaced or its size changes.
    const FullTable& t = _fullTables[pos];
    return t.pTable == pTable && t.size == size;
}


// Searches without ever adding. When not found, the result is NOT_INDEXED, whatever the table
// returned.
template <class T>
unsigned int FastInfosetWriter::Impl::lookup(const Vocabulary<T>& voc, int pos, const T& value, bool& existed) const
{
    const std::size_t size = voc.size();
    // Here a value may be reported missing although the table holds it. That is harmless to a
    // reader: the value then goes out as a literal instead of an index. A table closed by
    // writeQualifiedName has probesAll false and is still searched.
    if (size > FULL_TABLE_LOOKUP_LIMIT && isFull(&voc, pos, size) && _fullTables[pos].probesAll)
    {
        existed = false;
        return NOT_INDEXED;
    }
    const unsigned int idx = voc.exists(value, existed);
    return existed ? idx : NOT_INDEXED;
}


// Returns the index of a value, adding it if there is room. Callers tell a new entry from a
// refused one by the index, since existed is false for both.
template <class T>
unsigned int FastInfosetWriter::Impl::lookupOrEnter(Vocabulary<T>& voc, int pos, const T& value, bool& existed)
{
    // A table that cannot take another entry is only searched: what it lacks
    // is written literally and, where the format lets a literal be indexed,
    // marked as not to be entered.
    const std::size_t size = voc.size();
    // A table of MAX_INDEX + 1 entries has used the last index the format can carry, so it is
    // closed from then on.
    if (size > MAX_INDEX || isFull(&voc, pos, size)) return lookup(voc, pos, value, existed);
    try
    {
        return voc.index(value, existed);
    }
    catch (Tarvo::PoolOverflowException&)
    {
        // Remembering the refusal spares a failed attempt, and an exception, for each further
        // value.
        _fullTables[pos] = FullTable{&voc, size, true};
        existed = false;
        return NOT_INDEXED;
    }
}


unsigned int FastInfosetWriter::Impl::enterString(DocumentVocabulary::ID id, const std::string& s, bool& existed)
{
    return enterString(id, s.data(), s.size(), existed);
}


// Second step of enterString, after the cache has missed.
unsigned int FastInfosetWriter::Impl::enterUncached(DocumentVocabulary::ID id, const IndexCacheKey& key, bool& existed)
{
    DocumentVocabulary::StringVocabulary& table = *_vocabulary.vocabulary(id);
    // The cache's miss has already shown that the string is not in this table, so it is entered
    // without a search.
    if (_ptrIndexCache->knowsTable(id)) return _ptrIndexCache->enterNew(key, table, existed);
    // The key's hash, worked out for the probe that missed, serves the insert as well.
    const unsigned int idx = lookupOrEnter(table, id, std::string(key.parts[2], key.sizes[2]), existed);
    // Newly entered strings are cached as well, so their next use is a single probe. A refused
    // string has no index to keep.
    if (idx != NOT_INDEXED) _ptrIndexCache->insert(key, idx);
    return idx;
}


// The counterpart of enterString that leaves the tables alone. writeUncachedName needs it, because
// it may not enter a part before it knows how the name will be written.
unsigned int FastInfosetWriter::Impl::findString(DocumentVocabulary::ID id, const std::string& s, bool& existed)
{
    const IndexCacheKey key = IndexCache::key(id, s.data(), s.size());
    unsigned int idx = _ptrIndexCache->find(key);
    if (idx != NOT_INDEXED)
    {
        existed = true;
        return idx;
    }
    idx = lookup(*_vocabulary.vocabulary(id), id, s, existed);
    if (existed) _ptrIndexCache->insert(key, idx);
    return idx;
}


//
// String and name primitives
//


unsigned int FastInfosetWriter::Impl::writeIdentifyingStringOrIndex(const std::string& s, DocumentVocabulary::ID id)
{
    bool existed;
    // The string is entered before it is written and the new index is returned, so that a
    // qualified name can refer to its parts at once. Unlike the other kind of string, the literal
    // form has no bit to say whether it is to be entered.
    const unsigned int idx = enterString(id, s, existed);
    if (existed)
        writeIdentifyingStringIndex(idx);
    else
        writeIdentifyingString(s, id);
    return idx;
}


// Writes the literal alone and leaves the table as it is, so a direct caller has to enter the
// string itself. The 0 marks a literal, and the octet string follows from bit 1.
void FastInfosetWriter::Impl::writeIdentifyingString(const std::string& s, DocumentVocabulary::ID)
{
    if (_writer.bitPosition() != 0) throw FISEncodingException("Illegal startposition for an writeIdentifyingString");
    _writer.write(false);
    Encoder::nonEmptyOctetString(_writer, s);
}


// The 1 marks an index, with the integer starting on bit 1. The index is not checked against a
// table.
void FastInfosetWriter::Impl::writeIdentifyingStringIndex(unsigned int index)
{
    if (_writer.bitPosition() != 0)
        throw FISEncodingException("Illegal startposition for an writeIdentifyingStringIndex");
    _writer.write(true);
    Encoder::integer(_writer, index);
}


// Starts on bit 0 for attribute values, comments and instruction data, or on bit 2 behind the mark
// of a character chunk. Returns the string's index, or NOT_INDEXED if it has none.
unsigned int FastInfosetWriter::Impl::writeNonIdentifyingStringOrIndex(const std::string& s, DocumentVocabulary::ID id)
{
    const unsigned int position = _writer.bitPosition();
    if (position != 0 && position != 2)
        throw FISEncodingException("Illegal startposition for a NonIdentifyingStringOrIndex value");
    Encoder::Code code;
    bool literal;
    unsigned int idx;
    if (nonIdentifyingCode(s.data(), s.size(), id, position, code, literal, idx))
    {
        write(_writer, code);
        if (literal) _writer.write(s);
        return idx;
    }
    // Inside a CDATA section the string is written with the section's algorithm.
    idx = NOT_INDEXED;
    // nonIdentifyingCode declined before it entered anything, so the string is entered here for
    // the first time.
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
    // Together with the literal bit this moves the writer from 0 or 2 to 2 or 4, the positions
    // writeEncodedCharacterString accepts.
    _writer.write(idx != NOT_INDEXED); // add to table
    writeEncodedCharacterString(s, 0);
    return idx;
}


// Plain and CDATA text go through the string version and may become an index; other types are
// written out in full.
unsigned int FastInfosetWriter::Impl::writeNonIdentifyingStringOrIndex(Tarvo::AutoPtr<Encoding>& enc, DocumentVocabulary::ID id)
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


// Chooses the form in this order: an open CDATA section overrides the algorithm asked for, then
// comes a real algorithm, and what is left is UTF-8. The CDATA algorithm asked for outside a
// section counts as plain text, which writeEncodedVocabulary makes use of.
void FastInfosetWriter::Impl::writeEncodedCharacterString(const std::string& s, unsigned int algorithm)
{
    const unsigned int position = _writer.bitPosition();
    if (position != 2 && position != 4)
        throw FISEncodingException("Illegal startposition for a writeEncodedCharacterString");
    if (_states.back() == IN_CDATA)
    {
        // The two bits 11 announce an algorithm, whose number comes next and then the octets.
        _writer.write(3, 2);
        Encoder::integer(_writer, CDataEncoding::TYPE);
        Encoder::nonEmptyOctetString(_writer, s);
    }
    else if (algorithm != 0 && algorithm != static_cast<unsigned int>(CDataEncoding::TYPE))
    {
        // Fetched before the first bit is written, ahead of the number that names it.
        EncodeFunction encode = _encodingAlgorithm.encoding(algorithm);
        _writer.write(3, 2);
        Encoder::integer(_writer, algorithm);
        encode(_writer, s);
    }
    else if (s.empty())
    {
        _writer.write(0, 2);
        Encoder::nonEmptyOctetString(_writer, s); // refuses it
    }
    else
    {
        // 00 (UTF-8) and the length in one write, then the octets.
        const Encoder::Code length = Encoder::stringLengthCode(position + 2, s.size());
        // Writing the length two bits wider puts two zeros in front of it, which are the 00 for
        // UTF-8. The length code was built for a start two bits further on to match.
        _writer.write(static_cast<long long>(length.value), static_cast<int>(length.bits + 2));
        _writer.write(s);
    }
}


// For an encoding object. Anything but plain text announces its type as the algorithm and then
// writes its own octets.
void FastInfosetWriter::Impl::writeEncodedCharacterString(Tarvo::AutoPtr<Encoding>& enc)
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


// The caller has written the chunk mark 10, which is why the position must be 2.
void FastInfosetWriter::Impl::writeCharacterChunk(const std::string& s)
{
    if (_writer.bitPosition() != 2) throw FISEncodingException("Illegal startposition for a CharacterChunk value");
    writeNonIdentifyingStringOrIndex(s, DocumentVocabulary::CONTENT_CHARACTER_CHUNK);
}


// Attribute names start on bit 1 and element names on bit 2; the integer's layout depends on that.
// Returns the name's index, or NOT_INDEXED if it could not be entered.
unsigned int FastInfosetWriter::Impl::writeQualifiedNameOrIndex(const std::string& prefix, const std::string& uri,
                                                         const std::string& localName, bool isElement)
{
    const unsigned int position = _writer.bitPosition();
    if (position != 1 && position != 2)
        throw FISEncodingException("Illegal startposition for a writeQualifiedNameOrIndex value");

    // One probe finds a name written before; the vocabulary would look up
    // its three parts and then the name.
    const IndexCacheKey key = IndexCache::key(isElement ? ELEMENT_NAMES : ATTRIBUTE_NAMES, prefix, uri, localName);
    const unsigned int cached = _ptrIndexCache->find(key);
    if (cached != NOT_INDEXED)
    {
        Encoder::integer(_writer, cached);
        return cached;
    }
    return writeUncachedName(key, prefix, uri, localName, isElement);
}


// Second step after a cache miss: looks for the name in the vocabulary and writes its index, or
// else writes it literally and enters it. The key is passed in so that the name is not hashed
// again.
unsigned int FastInfosetWriter::Impl::writeUncachedName(const IndexCacheKey& key, const std::string& prefix,
                                                  const std::string& uri, const std::string& localName,
                                                  bool isElement)
{
    tarvo_assert(!localName.empty());
    const unsigned int position = _writer.bitPosition();
    // Starts as true so that a missing prefix or URI counts as found, with index 0.
    bool existed = true;
    unsigned int prefixIndex = 0;
    unsigned int namespaceIndex = 0;
    unsigned int idx = NOT_INDEXED;
    if (!prefix.empty()) prefixIndex = findString(DocumentVocabulary::PREFIX, prefix, existed);
    // The chain stops at the first unknown part: a name with a part that has no index cannot be in
    // the name table, so a search for it would be wasted.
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
        // Both forms of the mark end on bit 6: 1 + 5 for an attribute, 2 + 4 for an element. The
        // two presence bits written next then complete the octet.
        idx = writeQualifiedName(prefix, uri, localName, isElement);
    }
    // From now on the name is found with one probe, whether it was old to the vocabulary or has
    // just been entered.
    if (idx != NOT_INDEXED) _ptrIndexCache->insert(key, idx);
    return idx;
}


// Writes a literal name from bit 6: two presence bits, then prefix, URI and local name, each as an
// index or a literal. The name is entered after its parts, as the entry is made of their indices;
// an absent part has index 0.
unsigned int FastInfosetWriter::Impl::writeQualifiedName(const std::string& prefix, const std::string& uri,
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
        // probesAll is false, so names already in the table can still be found and written as
        // indices; only new ones are kept out.
        _fullTables[isElement ? ELEMENT_NAMES : ATTRIBUTE_NAMES] = FullTable{pTable, pTable->size(), false};
        return NOT_INDEXED;
    }
    return insertQualifiedName(QualifiedNameEntry(prefixIndex, namespaceIndex, localIndex), isElement);
}


// Used for the header's name tables. The indices refer to the writer's own vocabulary and not to
// the table being declared; 0 means that the prefix or URI is absent.
unsigned int FastInfosetWriter::Impl::writeQualifiedName(const QualifiedNameEntry& entry, bool isElement)
{
    const std::string& prefix = entry.prefixIndex
        ? _vocabulary.vocabulary(DocumentVocabulary::PREFIX)->value(entry.prefixIndex) : EMPTY;
    const std::string& uri = entry.namespaceNameIndex
        ? _vocabulary.vocabulary(DocumentVocabulary::NAMESPACE_NAME)->value(entry.namespaceNameIndex) : EMPTY;
    const std::string& localName = _vocabulary.vocabulary(DocumentVocabulary::LOCAL_NAME)->value(entry.localNameIndex);
    return writeQualifiedName(prefix, uri, localName, isElement);
}


// Both ways lead to the same index, so whether the name was there before is not reported.
unsigned int FastInfosetWriter::Impl::insertQualifiedName(const QualifiedNameEntry& entry, bool isElement)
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
    // Counted once, as the built-in set is the same for each writer.
    static const std::size_t builtInAlphabets = DocumentRestrictedAlphabet().alphabets().size();
    // Tables still in their shared form hold their predefined entries and nothing else.
    bool initial = true;
    // The upper bound runs two past the last string table, to take in the element and attribute
    // names.
    for (int position = DocumentVocabulary::PREFIX; position <= DocumentVocabulary::CONTENT_CHARACTER_CHUNK + 2; ++position)
        initial = initial && voc.isInitial(position);
    if (initial) return voc.restrictedAlphabets().alphabets().size() == builtInAlphabets;
    static const DocumentVocabulary::ID ids[] = {
        DocumentVocabulary::PREFIX, DocumentVocabulary::NAMESPACE_NAME, DocumentVocabulary::LOCAL_NAME,
        DocumentVocabulary::OTHER_NCNAME, DocumentVocabulary::OTHER_URI, DocumentVocabulary::ATTRIBUTE_VALUE,
        DocumentVocabulary::OTHER_STRING, DocumentVocabulary::CONTENT_CHARACTER_CHUNK};
    for (DocumentVocabulary::ID id: ids)
    {
        const Vocabulary<std::string>* pTable = voc.vocabulary(id);
        if (!pTable) return false;
        const bool predefined = id == DocumentVocabulary::PREFIX || id == DocumentVocabulary::NAMESPACE_NAME;
        // Prefixes and namespace names begin with the empty string and the "xml" binding, hence 2
        // entries; the other tables hold just the empty string.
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
    return voc.restrictedAlphabets().alphabets().size() == builtInAlphabets;
}


// Decides both a table's presence bit and whether its content is written, so the two cannot
// disagree.
bool tablePresent(const Vocabulary<std::string>* pTable)
{
    return pTable && !pTable->empty();
}


bool tablePresent(const Vocabulary<QualifiedNameEntry>* pTable)
{
    return pTable && !pTable->empty();
}


// Meant for a vocabulary from which the predefined entries have been subtracted, where anything
// left over is worth declaring.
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


// Writes no bits itself; flushHeader does that later. It works out the initial vocabulary, which
// is what the writer's tables hold beyond those a reader starts with.
void FastInfosetWriter::Impl::writeHeader()
{
    // The pre-header is out; what the header declares is settled now, and it
    // is written once the first element (or the end of the document) shows
    // that no further declarations can come.
    // Tables just put back where the last document started hold what they
    // held then: what noteStart() found out about them still holds.
    const bool restored = _restoredStart && _startKnown;
    // Good for one document: a later start has to earn it again.
    _restoredStart = false;
    const bool predefined = restored ? _startPredefined : holdsOnlyPredefined(_vocabulary);
    bool replaced = false;
    _ptrInitialVocabulary.reset();
    // Copied because the header is written later, and setExternalVocabulary may be called in
    // between.
    _initialVocabularyURI = _externalVocabularyURI;
    if (!_externalVocabularyURI.empty())
    {
        // A reader starts this document's tables from the external vocabulary,
        // so the writer must number its own entries after it, unless it was
        // handed a vocabulary already (a re-encoding parser passes its own).
        if (predefined)
        {
            replaced = true;
            // The vector kind cannot be written with, as setDocumentVocabulary shows by refusing
            // it, so its entries are entered into hash tables first.
            replaceVocabulary(_externalVocabulary.implementation() == DocumentVocabulary::VOC_VECTOR
                ? _externalVocabulary.reentered(DocumentVocabulary::VOC_HASH)
                : _externalVocabulary);
        }
        // Kept even if the subtraction leaves nothing, since the header must name the external
        // vocabulary's URI in any case.
        _ptrInitialVocabulary.reset(new DocumentVocabulary(_vocabulary - _externalVocabulary));
    }
    else if (!predefined)
    {
        std::unique_ptr<DocumentVocabulary> ptrV(
            new DocumentVocabulary(_vocabulary - DocumentVocabulary(DocumentVocabulary::VOC_HASH)));
        // Without a URI an initial vocabulary with no entries would say nothing, so the header
        // leaves it out.
        if (declaresSomething(*ptrV)) _ptrInitialVocabulary = std::move(ptrV);
    }
    // Declarations made before startDocument end here; endDocument cuts the lists back to these
    // counts.
    _keptNotations = _notations.size();
    _keptUnparsedEntities = _unparsedEntities.size();
    _prolog.clear();
    _dtdComments.clear();
    // From here on, comments, instructions and DTD marks are held back, and ensureHeader has
    // something to do.
    _headerPending = true;
    // A vocabulary replaced by the external one is checked again.
    if (!restored || replaced) noteStart(replaced ? holdsOnlyPredefined(_vocabulary) : predefined);
}


void FastInfosetWriter::Impl::ensureHeader()
{
    if (_headerPending) flushHeader();
}


void FastInfosetWriter::Impl::flushHeader()
{
    // Cleared before anything else, because the emit functions called below would otherwise put
    // the events back into the queue.
    _headerPending = false;
    const bool initialVocabulary = _ptrInitialVocabulary != nullptr;
    // additional data, initial vocabulary, notations, unparsed entities,
    // character encoding scheme, standalone, version
    _writer.write(false);
    // These presence bits come in the order in which the parts follow, and each is decided by the
    // same test as its part.
    _writer.write(initialVocabulary);
    _writer.write(!_notations.empty());
    _writer.write(!_unparsedEntities.empty());
    _writer.write(0, 3);
    if (initialVocabulary)
    {
        // Taken out of the member, so that the vocabulary is freed as soon as it has been written.
        std::unique_ptr<DocumentVocabulary> ptrV(std::move(_ptrInitialVocabulary));
        writeInitialVocabulary(*ptrV);
    }
    if (!_notations.empty()) writeNotations(_notations);
    if (!_unparsedEntities.empty()) writeUnparsedEntities(_unparsedEntities);

    std::vector<PrologEvent> prolog;
    // Swapped out, so the loop runs over a list that nothing else touches while the events are
    // written.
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


// Writes sixteen bits, three zeros and thirteen presence flags, and then the parts in the order of
// their flags. A reader tells the tables apart by this order alone, so flags and parts must be
// changed together.
void FastInfosetWriter::Impl::writeInitialVocabulary(const DocumentVocabulary& v)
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
    // The name tables come last, because their entries refer by index to strings that must be
    // declared by then.
    if (tablePresent(pElements)) writeNameSurrogates(*pElements, true);
    if (tablePresent(pAttributes)) writeNameSurrogates(*pAttributes, false);
}


// The 0 takes the first bit of the octet and the string starts on the second, as in the lists
// below.
void FastInfosetWriter::Impl::writeExternalVocabulary(const std::string& uri)
{
    _writer.write(false);
    Encoder::nonEmptyOctetString(_writer, uri);
}


void FastInfosetWriter::Impl::writeRestrictedAlphabet(const DocumentRestrictedAlphabet& alphabets)
{
    const DocumentRestrictedAlphabet::Alphabets& list = alphabets.alphabets();
    // An alphabet's number follows from its place in the list, so the order is kept.
    Encoder::lengthOfSequence(_writer, static_cast<unsigned int>(list.size()));
    for (const RestrictedAlphabet& alphabet: list)
    {
        _writer.write(false);
        Encoder::nonEmptyOctetString(_writer, alphabet.alphabet());
    }
}


// Values go out in index order, because the reader numbers them by their place.
void FastInfosetWriter::Impl::writeVocabulary(const Vocabulary<std::string>& voc)
{
    checkStored(voc);
    const std::size_t size = voc.size();
    Encoder::lengthOfSequence(_writer, static_cast<unsigned int>(size));
    for (std::size_t i = 0; i < size; ++i)
    {
        _writer.write(false);
        Encoder::nonEmptyOctetString(_writer, voc.value(static_cast<unsigned int>(i)));
    }
}


// For the tables of values, chunks and other strings, whose entries may be encoded, unlike those
// writeVocabulary handles.
void FastInfosetWriter::Impl::writeEncodedVocabulary(const Vocabulary<std::string>& voc)
{
    checkStored(voc);
    const std::size_t size = voc.size();
    Encoder::lengthOfSequence(_writer, static_cast<unsigned int>(size));
    for (std::size_t i = 0; i < size; ++i)
    {
        _writer.write(0, 2);
        // The two zeros before it bring the writer to bit 2. Outside a CDATA section this
        // algorithm number selects plain UTF-8.
        writeEncodedCharacterString(voc.value(static_cast<unsigned int>(i)), CDataEncoding::TYPE);
    }
}


void FastInfosetWriter::Impl::writeNameSurrogates(const Vocabulary<QualifiedNameEntry>& voc, bool isElement)
{
    checkStored(voc);
    const std::size_t size = voc.size();
    Encoder::lengthOfSequence(_writer, static_cast<unsigned int>(size));
    for (std::size_t i = 0; i < size; ++i)
    {
        // Six zeros leave the writer on bit 6, where the two presence bits of writeQualifiedName
        // complete the octet.
        _writer.write(0, 6);
        writeQualifiedName(voc.value(static_cast<unsigned int>(i)), isElement);
    }
}


//
// FISDocumentHandler
//


void FastInfosetWriter::Impl::setDocumentVocabulary(const DocumentVocabulary& vocabulary)
{
    // Should be called before startDocument: the header's declarations are settled there, and
    // entries that come later would not reach the reader.
    if (vocabulary.implementation() == DocumentVocabulary::VOC_VECTOR)
        throw Tarvo::InvalidArgumentException(
            "A DocumentVocabulary with VOC_VECTOR implementation cannot be used by FastInfosetWriter");
    replaceVocabulary(vocabulary);
}


void FastInfosetWriter::Impl::setWriteXMLDeclaration(bool flag)
{
    // Read by startDocument, so a document already begun is not affected.
    _writeXMLDeclaration = flag;
}


// Only stored here. The next startDocument reads both, and an empty URI means that no external
// vocabulary is used.
void FastInfosetWriter::Impl::setExternalVocabulary(const std::string& uri, const DocumentVocabulary& vocabulary)
{
    _externalVocabulary = vocabulary;
    _externalVocabularyURI = uri;
}


//
// Lexical items
//


void FastInfosetWriter::Impl::startCDATA()
{
    if (_states.back() == IN_CDATA) throw FISException("Cannot nest CDATA sections");
    // Text before the section is written as plain text, not with the section's algorithm.
    handleCharacters();
    // Pushed after the flush, because the state decides how text is written at that moment.
    _states.push_back(IN_CDATA);
}


void FastInfosetWriter::Impl::endCDATA()
{
    // Flushed before the state is popped, or the section's text would be written as plain text.
    handleCharacters();
    if (_states.size() > 1) _states.pop_back();
}


// Inside a DTD the text is set aside until endDTD, which writes it behind the DTD's end.
void FastInfosetWriter::Impl::comment(const char ch[], int start, int length)
{
    std::string text;
    if (length > 0) text.assign(ch + start, static_cast<std::size_t>(length));
    if (_states.back() == IN_DTD)
        _dtdComments.push_back(std::move(text));
    else
        emitComment(text);
}


// Writes a comment, or holds it back while the header is. Queued text forbids holding back, as the
// comment would lose its place behind it.
void FastInfosetWriter::Impl::emitComment(const std::string& text)
{
    if (_headerPending && !hasPendingCharacters())
    {
        _prolog.push_back(PrologEvent{PrologEvent::COMMENT, text, std::string()});
        return;
    }
    handleCharacters();
    tarvo_assert(!hasPendingCharacters());
    // The flush above writes nothing for a queue of empty chunks, so the header may still be
    // outstanding here.
    ensureHeader();
    pad();
    _writer.write(0xE2, 8);
    writeComment(text);
}


// Follows the same rule as emitComment: held back with the header, otherwise queued text, header
// and padding first, then the mark on a full octet.
void FastInfosetWriter::Impl::emitProcessingInstruction(const std::string& target, const std::string& data)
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


void FastInfosetWriter::Impl::startDTD(const std::string& publicId, const std::string& systemId)
{
    // The state makes comment() collect what is reported inside the DTD.
    _states.push_back(IN_DTD);
    emitStartDTD(publicId, systemId);
}


// Holds the declaration back with the header, so that notations and unparsed entities reported
// inside the DTD can still go into the header ahead of it.
void FastInfosetWriter::Impl::emitStartDTD(const std::string& publicId, const std::string& systemId)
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


// The end mark goes first and the state is popped next, so that the collected comments follow the
// DTD in their order.
void FastInfosetWriter::Impl::endDTD()
{
    emitEndDTD();
    if (_states.size() > 1) _states.pop_back();
    std::vector<std::string> comments;
    comments.swap(_dtdComments);
    for (const std::string& text: comments) emitComment(text);
}


// Goes through the same queue as the start, which keeps the pair in order when both are held back.
// Later on it writes 1111, the end of a list.
void FastInfosetWriter::Impl::emitEndDTD()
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


void FastInfosetWriter::Impl::writeComment(const std::string& text)
{
    // The mark written by emitComment is a full octet, hence bit 0. Comments share a table with
    // the data of processing instructions.
    if (_writer.bitPosition() != 0) throw FISEncodingException("Illegal startposition for a Comment value");
    writeNonIdentifyingStringOrIndex(text, DocumentVocabulary::OTHER_STRING);
}


void FastInfosetWriter::Impl::writeProcessingInstruction(const std::string& target, const std::string& data)
{
    // The target uses the table of names and is always entered if there is room; the data follows
    // the length limit for indexed strings.
    writeIdentifyingStringOrIndex(target, DocumentVocabulary::OTHER_NCNAME);
    writeNonIdentifyingStringOrIndex(data, DocumentVocabulary::OTHER_STRING);
}


// Six bits of mark and two presence bits make an octet. The system identifier comes first,
// although the parameters are the other way round, and both share one table.
void FastInfosetWriter::Impl::writeDocumentTypeDeclaration(const std::string& publicId, const std::string& systemId)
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


void FastInfosetWriter::Impl::notationDecl(const std::string& name, const std::string* publicId, const std::string* systemId)
{
    // Until the header is written a declaration still reaches it.
    if (!_headerPending) tarvo_assert(_states.back() == UNINITIALIZED);
    // A null identifier is stored as an empty string, which writeNotation then reports as absent.
    _notations.emplace_back(name, publicId ? *publicId : EMPTY, systemId ? *systemId : EMPTY);
}


// Same timing as for notations. Here just the public identifier may be missing.
void FastInfosetWriter::Impl::unparsedEntityDecl(const std::string& name, const std::string* publicId,
                                           const std::string& systemId, const std::string& notationName)
{
    if (!_headerPending) tarvo_assert(_states.back() == UNINITIALIZED);
    _unparsedEntities.emplace_back(name, publicId ? *publicId : EMPTY, systemId, notationName);
}


// Each entry starts with a six-bit mark that takes the writer to bit 6, as writeNotation requires.
void FastInfosetWriter::Impl::writeNotations(const std::vector<Notation>& notations)
{
    for (const Notation& n: notations)
    {
        _writer.write(0x30, 6); // 110000
        writeNotation(n.name, n.publicId, n.systemId);
    }
    // 1111 ends the list and four zeros fill the octet, so the next part starts on a boundary.
    _writer.write(0xF0, 8);
}


void FastInfosetWriter::Impl::writeNotation(const std::string& name, const std::string& publicId, const std::string& systemId)
{
    if (_writer.bitPosition() != 6) throw FISEncodingException("Illegal startposition for a Notation value");
    // The bits stand for system and then public identifier, though the name, which has no bit, is
    // written before both.
    _writer.write(!systemId.empty());
    _writer.write(!publicId.empty());
    writeIdentifyingStringOrIndex(name, DocumentVocabulary::OTHER_NCNAME);
    if (!systemId.empty()) writeIdentifyingStringOrIndex(systemId, DocumentVocabulary::OTHER_URI);
    if (!publicId.empty()) writeIdentifyingStringOrIndex(publicId, DocumentVocabulary::OTHER_URI);
}


void FastInfosetWriter::Impl::writeUnparsedEntities(const std::vector<UnparsedEntity>& entities)
{
    for (const UnparsedEntity& e: entities)
    {
        // Seven bits here, because an unparsed entity has a single presence bit, the one for its
        // public identifier.
        _writer.write(0x68, 7); // 1101000
        writeUnparsedEntity(e.name, e.publicId, e.systemId, e.notationName);
    }
    _writer.write(0xF0, 8);
}


// Notation names share the table with entity names, so a notation declared earlier can go out as
// an index.
void FastInfosetWriter::Impl::writeUnparsedEntity(const std::string& name, const std::string& publicId,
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


void FastInfosetWriter::Impl::binaryData(const char* data, unsigned long size)
{
    // Typed values take the same queue as text, so their order with it is kept and neighbours may
    // be merged into one chunk.
    insertEncoding(Tarvo::AutoPtr<Encoding>(new DWordEncoding(data, size)));
}


void FastInfosetWriter::Impl::encodedData(short value)
{
    // The overloads differ in the encoding they create, so the static type of the argument decides
    // how the value is written.
    insertEncoding(Tarvo::AutoPtr<Encoding>(new ShortEncoding(value)));
}


void FastInfosetWriter::Impl::encodedData(int value)
{
    insertEncoding(Tarvo::AutoPtr<Encoding>(new IntEncoding(value)));
}


void FastInfosetWriter::Impl::encodedData(long long value)
{
    insertEncoding(Tarvo::AutoPtr<Encoding>(new LongEncoding(value)));
}


void FastInfosetWriter::Impl::encodedData(bool value)
{
    insertEncoding(Tarvo::AutoPtr<Encoding>(new BoolEncoding(value)));
}


void FastInfosetWriter::Impl::encodedData(float value)
{
    insertEncoding(Tarvo::AutoPtr<Encoding>(new FloatEncoding(value)));
}


void FastInfosetWriter::Impl::encodedData(double value)
{
    insertEncoding(Tarvo::AutoPtr<Encoding>(new DoubleEncoding(value)));
}


void FastInfosetWriter::Impl::encodedData(const Tarvo::UUID& value)
{
    insertEncoding(Tarvo::AutoPtr<Encoding>(new UUIDEncoding(value)));
}


//
// The writer's operations, on its implementation
//


FastInfosetWriter::FastInfosetWriter(std::ostream& ostr):
    _pImpl(new Impl(*this, ostr, false, DocumentVocabulary::VOC_HASH))
{
}


// Handing over *this during construction works because the Impl just stores the reference and
// calls nothing on it.
FastInfosetWriter::FastInfosetWriter(std::ostream& ostr, bool writeXMLDeclaration,
                                     DocumentVocabulary::VocabularyImpl impl):
    _pImpl(new Impl(*this, ostr, writeXMLDeclaration, impl))
{
}


FastInfosetWriter::FastInfosetWriter(std::ostream& ostr, bool writeXMLDeclaration,
                                     const DocumentVocabulary& vocabulary):
    _pImpl(new Impl(*this, ostr, writeXMLDeclaration, vocabulary))
{
}


// Defined here, where Impl is a complete type, as deleting it requires.
FastInfosetWriter::~FastInfosetWriter() = default;

void FastInfosetWriter::startDocument() { _pImpl->startDocument(); }
void FastInfosetWriter::reset() { _pImpl->reset(); }
void FastInfosetWriter::setOutputStream(std::ostream& ostr) { _pImpl->setOutputStream(ostr); }
void FastInfosetWriter::endDocument() { _pImpl->endDocument(); }

void FastInfosetWriter::startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                                     const Tarvo::XML::Attributes& attributes)
{
    _pImpl->startElement(uri, localName, qname, attributes);
}

// The names are ignored: the end mark carries none, and they are not compared with those of the
// start.
void FastInfosetWriter::endElement(const std::string&, const std::string&, const std::string&) { _pImpl->endElement(); }
void FastInfosetWriter::characters(const char ch[], int start, int length) { _pImpl->characters(ch, start, length); }

void FastInfosetWriter::processingInstruction(const std::string& target, const std::string& data)
{
    _pImpl->processingInstruction(target, data);
}

void FastInfosetWriter::startPrefixMapping(const std::string& prefix, const std::string& uri)
{
    _pImpl->startPrefixMapping(prefix, uri);
}

void FastInfosetWriter::endPrefixMapping(const std::string& prefix) { _pImpl->endPrefixMapping(prefix); }

void FastInfosetWriter::binaryData(const char* data, unsigned long size) { _pImpl->binaryData(data, size); }
void FastInfosetWriter::encodedData(short value) { _pImpl->encodedData(value); }
void FastInfosetWriter::encodedData(int value) { _pImpl->encodedData(value); }
void FastInfosetWriter::encodedData(long long value) { _pImpl->encodedData(value); }
void FastInfosetWriter::encodedData(bool value) { _pImpl->encodedData(value); }
void FastInfosetWriter::encodedData(float value) { _pImpl->encodedData(value); }
void FastInfosetWriter::encodedData(double value) { _pImpl->encodedData(value); }
void FastInfosetWriter::encodedData(const Tarvo::UUID& value) { _pImpl->encodedData(value); }

void FastInfosetWriter::startCDATA() { _pImpl->startCDATA(); }
void FastInfosetWriter::endCDATA() { _pImpl->endCDATA(); }
void FastInfosetWriter::comment(const char ch[], int start, int length) { _pImpl->comment(ch, start, length); }

// The document type's name is dropped, since the declaration written holds just the two
// identifiers.
void FastInfosetWriter::startDTD(const std::string&, const std::string& publicId, const std::string& systemId)
{
    _pImpl->startDTD(publicId, systemId);
}

void FastInfosetWriter::endDTD() { _pImpl->endDTD(); }

void FastInfosetWriter::notationDecl(const std::string& name, const std::string* publicId, const std::string* systemId)
{
    _pImpl->notationDecl(name, publicId, systemId);
}

void FastInfosetWriter::unparsedEntityDecl(const std::string& name, const std::string* publicId,
                                           const std::string& systemId, const std::string& notationName)
{
    _pImpl->unparsedEntityDecl(name, publicId, systemId, notationName);
}

void FastInfosetWriter::setDocumentVocabulary(const DocumentVocabulary& vocabulary)
{
    _pImpl->setDocumentVocabulary(vocabulary);
}

DocumentVocabulary& FastInfosetWriter::getDocumentVocabulary() { return _pImpl->getDocumentVocabulary(); }

const DocumentVocabulary& FastInfosetWriter::getDocumentVocabulary() const
{
    // The cast picks the const version. Without it the other one would be called, dropping the
    // caches and the noted start on a mere read.
    return static_cast<const Impl&>(*_pImpl).getDocumentVocabulary();
}

void FastInfosetWriter::setWriteXMLDeclaration(bool flag) { _pImpl->setWriteXMLDeclaration(flag); }

void FastInfosetWriter::setExternalVocabulary(const std::string& uri, const DocumentVocabulary& vocabulary)
{
    _pImpl->setExternalVocabulary(uri, vocabulary);
}

void FastInfosetWriter::insertEncoding(const Tarvo::AutoPtr<Encoding>& enc) { _pImpl->insertEncoding(enc); }
FastInfosetWriter::State FastInfosetWriter::state() const { return _pImpl->state(); }
void FastInfosetWriter::setMaxIndexedStringLength(std::uint32_t length) { _pImpl->setMaxIndexedStringLength(length); }
std::uint32_t FastInfosetWriter::getMaxIndexedStringLength() const { return _pImpl->getMaxIndexedStringLength(); }

// From here on the low-level steps are opened to callers. They write at once, so the caller has to
// bring the stream to the bit position each step checks for.
unsigned int FastInfosetWriter::writeIdentifyingStringOrIndex(const std::string& s, DocumentVocabulary::ID id)
{
    return _pImpl->writeIdentifyingStringOrIndex(s, id);
}

void FastInfosetWriter::writeIdentifyingString(const std::string& s, DocumentVocabulary::ID id)
{
    _pImpl->writeIdentifyingString(s, id);
}

void FastInfosetWriter::writeIdentifyingStringIndex(unsigned int index) { _pImpl->writeIdentifyingStringIndex(index); }

unsigned int FastInfosetWriter::writeNonIdentifyingStringOrIndex(const std::string& s, DocumentVocabulary::ID id)
{
    return _pImpl->writeNonIdentifyingStringOrIndex(s, id);
}

unsigned int FastInfosetWriter::writeNonIdentifyingStringOrIndex(Tarvo::AutoPtr<Encoding>& enc, DocumentVocabulary::ID id)
{
    return _pImpl->writeNonIdentifyingStringOrIndex(enc, id);
}

void FastInfosetWriter::writeEncodedCharacterString(const std::string& s, unsigned int algorithm)
{
    _pImpl->writeEncodedCharacterString(s, algorithm);
}

void FastInfosetWriter::writeEncodedCharacterString(Tarvo::AutoPtr<Encoding>& enc)
{
    _pImpl->writeEncodedCharacterString(enc);
}

unsigned int FastInfosetWriter::writeQualifiedNameOrIndex(const std::string& prefix, const std::string& uri,
                                                          const std::string& localName, bool isElement)
{
    return _pImpl->writeQualifiedNameOrIndex(prefix, uri, localName, isElement);
}

unsigned int FastInfosetWriter::writeQualifiedName(const std::string& prefix, const std::string& uri,
                                                   const std::string& localName, bool isElement)
{
    return _pImpl->writeQualifiedName(prefix, uri, localName, isElement);
}

unsigned int FastInfosetWriter::writeQualifiedName(const QualifiedNameEntry& entry, bool isElement)
{
    return _pImpl->writeQualifiedName(entry, isElement);
}

unsigned int FastInfosetWriter::insertQualifiedName(const QualifiedNameEntry& entry, bool isElement)
{
    return _pImpl->insertQualifiedName(entry, isElement);
}

// Expects the two-bit chunk mark to be written already, and skips the queue.
void FastInfosetWriter::writeCharacterChunk(const std::string& s) { _pImpl->writeCharacterChunk(s); }

void FastInfosetWriter::writeElement(const std::string& prefix, const std::string& uri, const std::string& localName,
                                     const std::vector<AttributeValue>& attributes, const NamespaceMap& namespaceMap)
{
    _pImpl->writeElement(prefix, uri, localName, attributes, namespaceMap);
}

void FastInfosetWriter::writeElement(const std::string& prefix, const std::string& uri, const std::string& localName,
                                     const PendingAttribute* attributes, std::size_t attributeCount,
                                     const NamespaceMap& namespaceMap)
{
    _pImpl->writeElement(prefix, uri, localName, attributes, attributeCount, namespaceMap);
}

void FastInfosetWriter::writeAttribute(const std::string& prefix, const std::string& uri,
                                       const std::string& localName, const std::string& value)
{
    _pImpl->writeAttribute(prefix, uri, localName, value);
}

void FastInfosetWriter::writeAttributeValue(const std::string& value) { _pImpl->writeAttributeValue(value); }
void FastInfosetWriter::setAttributeValueHook(bool on) { _pImpl->setAttributeValueHook(on); }

void FastInfosetWriter::writeNamespaceAttribute(const std::string& prefix, const std::string& uri)
{
    _pImpl->writeNamespaceAttribute(prefix, uri);
}

void FastInfosetWriter::writeNamespaceAttributes(const NamespaceMap& namespaceMap)
{
    _pImpl->writeNamespaceAttributes(namespaceMap);
}

std::string FastInfosetWriter::newPrefix() { return _pImpl->newPrefix(); }
void FastInfosetWriter::handleCharacters() { _pImpl->handleCharacters(); }
void FastInfosetWriter::handleNamespaces(const Tarvo::XML::Attributes& attributes) { _pImpl->handleNamespaces(attributes); }
// Prepares the header; its bits follow with the first content.
void FastInfosetWriter::writeHeader() { _pImpl->writeHeader(); }

void FastInfosetWriter::writeInitialVocabulary(const DocumentVocabulary& vocabulary)
{
    _pImpl->writeInitialVocabulary(vocabulary);
}

void FastInfosetWriter::writeExternalVocabulary(const std::string& uri) { _pImpl->writeExternalVocabulary(uri); }

void FastInfosetWriter::writeRestrictedAlphabet(const DocumentRestrictedAlphabet& alphabets)
{
    _pImpl->writeRestrictedAlphabet(alphabets);
}

void FastInfosetWriter::writeVocabulary(const Vocabulary<std::string>& voc) { _pImpl->writeVocabulary(voc); }
void FastInfosetWriter::writeEncodedVocabulary(const Vocabulary<std::string>& voc) { _pImpl->writeEncodedVocabulary(voc); }

void FastInfosetWriter::writeNameSurrogates(const Vocabulary<QualifiedNameEntry>& voc, bool isElement)
{
    _pImpl->writeNameSurrogates(voc, isElement);
}

void FastInfosetWriter::writeComment(const std::string& text) { _pImpl->writeComment(text); }

void FastInfosetWriter::writeProcessingInstruction(const std::string& target, const std::string& data)
{
    _pImpl->writeProcessingInstruction(target, data);
}

void FastInfosetWriter::writeDocumentTypeDeclaration(const std::string& publicId, const std::string& systemId)
{
    _pImpl->writeDocumentTypeDeclaration(publicId, systemId);
}

void FastInfosetWriter::writeNotations(const std::vector<Notation>& notations) { _pImpl->writeNotations(notations); }

void FastInfosetWriter::writeNotation(const std::string& name, const std::string& publicId, const std::string& systemId)
{
    _pImpl->writeNotation(name, publicId, systemId);
}

void FastInfosetWriter::writeUnparsedEntities(const std::vector<UnparsedEntity>& entities)
{
    _pImpl->writeUnparsedEntities(entities);
}

void FastInfosetWriter::writeUnparsedEntity(const std::string& name, const std::string& publicId,
                                            const std::string& systemId, const std::string& notationName)
{
    _pImpl->writeUnparsedEntity(name, publicId, systemId, notationName);
}

// Bits written straight to this go out ahead of a held-back header and of queued text, so
// handleCharacters() belongs before such a write.
BitStreamWriter& FastInfosetWriter::bitWriter() { return _pImpl->bitWriter(); }
void FastInfosetWriter::pad() { _pImpl->pad(); }


} } // namespace Tarvo::FastInfoset
