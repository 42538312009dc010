#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/Bugcheck.h"
#include "Tarvo/Exception.h"
#include "Tarvo/Hash.h"
#include "Tarvo/ProbeTable.h"
#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/DTDHandler.h"
#include "Tarvo/XML/DeclHandler.h"
#include "Tarvo/XML/EntityResolverImpl.h"
#include "Tarvo/XML/ErrorHandler.h"
#include "Tarvo/XML/InputSource.h"
#include "Tarvo/XML/LexicalHandler.h"
#include "Tarvo/XML/Locator.h"
#include "Tarvo/XML/SAXException.h"
#include <expat.h>
#include <climits>
#include <cstring>
#include <exception>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <unordered_set>
#include <vector>

namespace Tarvo {
namespace XML {

namespace {

// Separates namespace URI, local name and prefix in the names expat reports.
// XML 1.0 admits U+0001 nowhere, not even as a character reference, so no URI
// or name can contain it.
const XML_Char NAMESPACE_SEPARATOR = '\x01';

const XMLString CDATA_TYPE("CDATA");
const XMLString EMPTY;

// expat takes a block length as int.
const std::size_t MAX_BLOCK = std::size_t(1) << 30;

std::size_t length(const XML_Char* s)
{
    return std::strlen(s);
}

/// A name as expat reports it, split into the strings a handler receives.
struct SplitName
{
    XMLString uri;
    XMLString localName;
    XMLString qname; // built whatever FEATURE_NAMESPACE_PREFIXES says; handed out only when it asks
};

/// Splits a name of this length as expat reports it with namespace
/// processing: "uri SEP local SEP prefix", "uri SEP local" (default
/// namespace) or "local". Without namespace processing the name is the
/// qualified name as written.
void splitName(const XML_Char* name, std::size_t size, bool namespaces, SplitName& split)
{
    if (!namespaces)
    {
        split.uri.clear();
        split.localName.clear();
        split.qname.assign(name, size);
        return;
    }
    const XML_Char* pEnd  = name + size;
    const XML_Char* pSep1 = static_cast<const XML_Char*>(std::memchr(name, NAMESPACE_SEPARATOR, size));
    if (!pSep1)
    {
        split.uri.clear();
        split.localName.assign(name, size);
        split.qname = split.localName;
        return;
    }
    split.uri.assign(name, static_cast<std::size_t>(pSep1 - name));
    const XML_Char* pLocal = pSep1 + 1;
    const XML_Char* pSep2 =
        static_cast<const XML_Char*>(std::memchr(pLocal, NAMESPACE_SEPARATOR, static_cast<std::size_t>(pEnd - pLocal)));
    if (!pSep2)
    {
        split.localName.assign(pLocal, static_cast<std::size_t>(pEnd - pLocal));
        split.qname = split.localName;
        return;
    }
    split.localName.assign(pLocal, static_cast<std::size_t>(pSep2 - pLocal));
    split.qname.assign(pSep2 + 1, static_cast<std::size_t>(pEnd - pSep2 - 1));
    split.qname += ':';
    split.qname += split.localName;
}

/// The split of every distinct name seen, so that a name repeated through a
/// document, as nearly all are, costs one lookup and no copy. Kept from parse
/// to parse of one parser, for one namespace mode.
///
/// Bounded against hostile documents: a few thousand names, none very long,
/// and a lookup probes a few slots only, so a crowd of colliding names costs
/// little more than uncached ones. A name it does not keep is split by the
/// caller into storage of its own.
class NameCache
{
public:
    struct Entry
    {
        XMLString raw; // the name as expat reported it
        SplitName split;
        // Guesses, since documents repeat their patterns: for an element, the
        // element that followed it at the same depth last time, and the
        // attributes of its last start tag (a few, in their order).
        Entry*              pNext = nullptr;
        std::vector<Entry*> attributes;
    };

    static constexpr std::size_t MAX_GUESSED_ATTRIBUTES = 32;

    NameCache(): _slots(INITIAL_SLOTS), _bytes(0) {}

    /// Whether name is the one of pEntry, which may be null. Checking a guess
    /// costs less than a lookup; strncmp stops at the end of name.
    static bool matches(const Entry* pEntry, const XML_Char* name)
    {
        return pEntry && std::strncmp(name, pEntry->raw.c_str(), pEntry->raw.size() + 1) == 0;
    }

    /// The entry of the name of this length, made on first sight; null when
    /// the name is not kept. Entries stay put until clear().
    Entry* find(const XML_Char* name, std::size_t size, bool namespaces)
    {
        if (size > MAX_NAME_SIZE)
            return nullptr;
        const std::uint64_t hash = Tarvo::hash(name, size) | 1;
        Slot* const pSlot = _slots.locate(hash, [&](const Slot& slot) __attribute__((always_inline)) {
            return slot.pEntry->raw.size() == size && std::memcmp(slot.pEntry->raw.data(), name, size) == 0;
        });
        if (!pSlot)
            return nullptr;
        if (pSlot->hash != 0)
            return pSlot->pEntry;
        return add(pSlot, hash, name, size, namespaces);
    }

    /// Drops every entry: whoever holds one must forget it.
    void clear()
    {
        _entries.clear();
        if (_slots.size() > 0)
            _slots.clear();
        _bytes = 0;
    }

    /// The number of entries held.
    std::size_t size() const { return _entries.size(); }

private:
    struct Slot
    {
        std::uint64_t hash   = 0; // 0: empty
        Entry*        pEntry = nullptr;
    };

    // Small, since most parsers see a few names; the table doubles as they come.
    static constexpr std::size_t INITIAL_SLOTS = 32; // a power of two
    static constexpr std::size_t MAX_ENTRIES   = 2048;
    static constexpr std::size_t MAX_BYTES     = 64 * 1024; // of names kept
    static constexpr std::size_t MAX_NAME_SIZE = 1024;
    static constexpr std::size_t MAX_PROBES    = 8;

    /// A new entry for the name, placed in the free slot pFree; null when
    /// the cache is at its limits. An entry whose slot a grow finds no room
    /// for stays in _entries, unreachable: whoever holds it still may use it.
    Entry* add(Slot* pFree, std::uint64_t hash, const XML_Char* name, std::size_t size, bool namespaces)
    {
        if (_entries.size() >= MAX_ENTRIES || _bytes + size > MAX_BYTES)
            return nullptr;
        _entries.push_back(std::make_unique<Entry>());
        Entry& entry = *_entries.back();
        entry.raw.assign(name, size);
        splitName(name, size, namespaces, entry.split);
        _slots.place(pFree, Slot{hash, &entry});
        _bytes += size;
        return &entry;
    }

    // Entries one by one, so that they never move and a parser that sees
    // few names pays for few.
    std::vector<std::unique_ptr<Entry>> _entries;
    Tarvo::ProbeTable<Slot, MAX_PROBES>   _slots; // half full at most, so that probe sequences stay short
    std::size_t                           _bytes;
};

/// The qualified name a handler receives: with namespace processing, only
/// when FEATURE_NAMESPACE_PREFIXES asks for it.
const XMLString& qnameOf(const SplitName& split, bool namespaces, bool prefixes)
{
    return namespaces && !prefixes ? EMPTY : split.qname;
}

/// The attributes of the start tag being reported, read from expat's array
/// when a handler first asks: a handler that looks at none pays nothing, the
/// names of all are prepared at the first question about any name, and a
/// value is copied when it is asked for. Valid only during the startElement
/// callback, like expat's array.
class ParserAttributes final: public Attributes
{
public:
    ParserAttributes():
        _pAtts(nullptr),
        _pNames(nullptr),
        _pElement(nullptr),
        _length(0),
        _generation(1),
        _namesReady(false),
        _namespaces(true),
        _prefixes(false)
    {
    }

    /// Drops the guesses into the name cache, before it is cleared.
    void forget() { _otherGuesses.clear(); }

    /// About the heap the list keeps for reuse.
    std::size_t heldBytes() const
    {
        std::size_t bytes = _slots.capacity() * sizeof(Slot) + _otherGuesses.capacity() * sizeof(NameCache::Entry*);
        for (const Slot& s : _slots)
            bytes += s.value.capacity() + s.own.uri.capacity() + s.own.localName.capacity() + s.own.qname.capacity();
        return bytes;
    }

    /// The attributes of a start tag of pElement (null: a name the cache does not keep).
    void reset(const XML_Char** atts, NameCache& names, NameCache::Entry* pElement, bool namespaces, bool prefixes)
    {
        std::size_t n = 0;
        while (atts[2 * n])
            ++n;
        if (n > _slots.size())
            _slots.resize(n);
        _pAtts      = atts;
        _pNames     = &names;
        _pElement   = pElement;
        _length     = static_cast<int>(n);
        _namesReady = false;
        _namespaces = namespaces;
        _prefixes   = prefixes;
        // A new generation makes every value stale without touching them.
        if (++_generation == 0)
        {
            for (Slot& s : _slots)
                s.valueGeneration = 0;
            _generation = 1;
        }
    }

    int getIndex(const XMLString& qname) const override
    {
        for (int i = 0; i < _length; ++i)
        {
            if (getQName(i) == qname)
                return i;
        }
        return -1;
    }

    int getIndex(const XMLString& namespaceURI, const XMLString& localName) const override
    {
        for (int i = 0; i < _length; ++i)
        {
            const SplitName& split = name(i);
            if (split.localName == localName && split.uri == namespaceURI)
                return i;
        }
        return -1;
    }

    int getLength() const override { return _length; }
    const XMLString& getLocalName(int i) const override { return name(i).localName; }
    const XMLString& getQName(int i) const override { return qnameOf(name(i), _namespaces, _prefixes); }
    const XMLString& getURI(int i) const override { return name(i).uri; }

    const XMLString& getValue(int i) const override
    {
        if (static_cast<unsigned>(i) < static_cast<unsigned>(_length))
        {
            const Slot& s = _slots[static_cast<std::size_t>(i)];
            if (s.valueGeneration == _generation)
                return s.value;
        }
        return preparedValue(i);
    }

    const XMLString& getType(int i) const override
    {
        tarvo_assert(i >= 0 && i < _length);
        return CDATA_TYPE;
    }

    const XMLString& getType(const XMLString& qname) const override
    {
        return getIndex(qname) < 0 ? EMPTY : CDATA_TYPE;
    }

    const XMLString& getType(const XMLString& namespaceURI, const XMLString& localName) const override
    {
        return getIndex(namespaceURI, localName) < 0 ? EMPTY : CDATA_TYPE;
    }

    const XMLString& getValue(const XMLString& qname) const override
    {
        const int i = getIndex(qname);
        return i < 0 ? EMPTY : getValue(i);
    }

    const XMLString& getValue(const XMLString& namespaceURI, const XMLString& localName) const override
    {
        const int i = getIndex(namespaceURI, localName);
        return i < 0 ? EMPTY : getValue(i);
    }

private:
    struct Slot
    {
        const SplitName* pName = nullptr; // in the cache, or own
        SplitName        own;             // for a name the cache does not keep
        XMLString        value;
        unsigned         valueGeneration = 0; // value is this tag's when equal to _generation
    };

    const SplitName& name(int i) const
    {
        if (_namesReady && static_cast<unsigned>(i) < static_cast<unsigned>(_length))
            return *_slots[static_cast<std::size_t>(i)].pName;
        return preparedName(i);
    }

    // The work is out of line, so that the getters keep to a check and a
    // load: they are called for every attribute, several times.
    [[gnu::noinline]] const SplitName& preparedName(int i) const
    {
        tarvo_assert(i >= 0 && i < _length);
        if (!_namesReady)
            prepareNames();
        return *_slots[static_cast<std::size_t>(i)].pName;
    }

    [[gnu::noinline]] const XMLString& preparedValue(int i) const
    {
        tarvo_assert(i >= 0 && i < _length);
        Slot&             s     = _slots[static_cast<std::size_t>(i)];
        const XML_Char*   value = _pAtts[2 * static_cast<std::size_t>(i) + 1];
        const std::size_t size  = length(value);
        // A value no longer than the last one here is copied over it and the
        // rest cut off: no library call but the copy. Otherwise clear and
        // append, cheaper than assign, which allows for overlap.
        if (size <= s.value.size())
        {
            std::memcpy(&s.value[0], value, size);
            s.value.erase(size);
        }
        else
        {
            s.value.clear();
            s.value.append(value, size);
        }
        s.valueGeneration = _generation;
        return s.value;
    }

    [[gnu::noinline]] void prepareNames() const
    {
        std::vector<NameCache::Entry*>& guesses = _pElement ? _pElement->attributes : _otherGuesses;
        for (std::size_t index = 0; index < static_cast<std::size_t>(_length); ++index)
        {
            Slot&             s      = _slots[index];
            const XML_Char*   name   = _pAtts[2 * index];
            NameCache::Entry* pEntry = index < guesses.size() ? guesses[index] : nullptr;
            if (!NameCache::matches(pEntry, name))
            {
                const std::size_t size = length(name);
                pEntry                 = _pNames->find(name, size, _namespaces);
                if (!pEntry)
                    splitName(name, size, _namespaces, s.own);
                // Positions are filled in order, so index never passes size().
                if (index == guesses.size() && index < NameCache::MAX_GUESSED_ATTRIBUTES)
                    guesses.push_back(pEntry);
                else if (index < guesses.size())
                    guesses[index] = pEntry;
            }
            s.pName = pEntry ? &pEntry->split : &s.own;
        }
        _namesReady = true;
    }

    const XML_Char**          _pAtts;  // expat's, valid during the callback
    NameCache*                _pNames; // the parser's
    NameCache::Entry*         _pElement; // of the tag, for its guesses; may be null
    int                       _length;
    unsigned                  _generation;
    mutable bool              _namesReady;
    bool                      _namespaces;
    bool                      _prefixes;
    mutable std::vector<Slot> _slots; // strings reused from tag to tag
    // The guesses for a tag whose element name the cache does not keep.
    mutable std::vector<NameCache::Entry*> _otherGuesses;
};

/// One random hash salt for the process, or 0 when the system has none to
/// give (expat then draws its own). expat salts its hash tables against
/// flooding, but draws the salt from the system anew for every parse.
unsigned long hashSalt()
{
    static const unsigned long salt = [] {
        try
        {
            std::random_device device;
            unsigned long      value = 0;
            while (value == 0)
                value = static_cast<unsigned long>((std::uint64_t(device()) << 32) ^ device());
            return value;
        }
        catch (const std::exception&)
        {
            return 0UL;
        }
    }();
    return salt;
}

/// A parameter entity is reported with "%" before its name.
void assignEntityName(XMLString& entityName, const XML_Char* name, int isParameterEntity)
{
    if (isParameterEntity)
    {
        entityName.assign("%");
        entityName.append(name);
    }
    else
        entityName.assign(name);
}

} // namespace

/// The expat parser behind a SAXParser, with the handlers and the scratch
/// strings its callbacks fill. expat is C: no exception may cross it, so each
/// callback catches what a handler throws, stops the parser and leaves the
/// exception to be rethrown once expat has returned.
class SAXParser::Engine: public Locator
{
public:
    Engine();
    ~Engine() override;

    XMLString getPublicId() const override { return _publicId; }
    XMLString getSystemId() const override { return _systemId; }
    int getLineNumber() const override;
    int getColumnNumber() const override;

    void parseStream(std::istream& istr, const InputSource* pSource, const XMLString& encoding);
    void parseMemory(const char* xml, std::size_t size);

    /// An engine for a new SAXParser: the thread's spare if it has one.
    static Engine* take();
    /// Keeps the engine of a SAXParser that goes as the thread's spare, when
    /// there is none and the engine is fit for another; deletes it otherwise.
    static void give(Engine* pEngine) noexcept;

    XMLString       _encoding;
    EntityResolver* _pEntityResolver;
    DTDHandler*     _pDTDHandler;
    ContentHandler* _pContentHandler;
    ErrorHandler*   _pErrorHandler;
    LexicalHandler* _pLexicalHandler;
    DeclHandler*    _pDeclHandler;
    bool            _namespaces;
    bool            _namespacePrefixes;

private:
    // Runs a callback's work on the engine behind pUserData, unless a handler
    // already threw during this parse; keeps what this one throws.
    template <class Work>
    static void dispatch(void* pUserData, Work work)
    {
        Engine* pThis = static_cast<Engine*>(pUserData);
        if (pThis->_exception)
            return;
        try
        {
            work(*pThis);
        }
        catch (...)
        {
            pThis->fail(std::current_exception());
        }
    }

    void begin(const InputSource* pSource, const XMLString& encoding);
    void end();
    void check(enum XML_Status status);
    void fail(std::exception_ptr exception);
    static std::size_t read(std::istream& istr, char* pBuffer, std::size_t size);
    std::size_t nextBlock(std::size_t block, std::size_t fed) const;
    void noteBlock(std::size_t size) { _largestBlock = std::max(_largestBlock, size); }

    static void XMLCALL onStartElement(void* pUserData, const XML_Char* name, const XML_Char** atts);
    static void XMLCALL onEndElement(void* pUserData, const XML_Char* name);
    static void XMLCALL onCharacters(void* pUserData, const XML_Char* s, int len);
    static void XMLCALL onProcessingInstruction(void* pUserData, const XML_Char* target, const XML_Char* data);
    static void XMLCALL onComment(void* pUserData, const XML_Char* data);
    static void XMLCALL onStartCDATA(void* pUserData);
    static void XMLCALL onEndCDATA(void* pUserData);
    static void XMLCALL onStartNamespace(void* pUserData, const XML_Char* prefix, const XML_Char* uri);
    static void XMLCALL onEndNamespace(void* pUserData, const XML_Char* prefix);
    static void XMLCALL onStartDoctype(void* pUserData, const XML_Char* name, const XML_Char* systemId,
                                       const XML_Char* publicId, int hasInternalSubset);
    static void XMLCALL onEndDoctype(void* pUserData);
    static void XMLCALL onNotationDecl(void* pUserData, const XML_Char* name, const XML_Char* base,
                                       const XML_Char* systemId, const XML_Char* publicId);
    static void XMLCALL onEntityDecl(void* pUserData, const XML_Char* name, int isParameterEntity,
                                     const XML_Char* value, int valueLength, const XML_Char* base,
                                     const XML_Char* systemId, const XML_Char* publicId,
                                     const XML_Char* notationName);
    static void XMLCALL onSkippedEntity(void* pUserData, const XML_Char* name, int isParameterEntity);
    static int XMLCALL onExternalEntityRef(XML_Parser parser, const XML_Char* context, const XML_Char* base,
                                           const XML_Char* systemId, const XML_Char* publicId);

    XML_Parser         _parser;           // owned; kept between parses and reset, as long as the mode fits
    bool               _parserNamespaces; // the mode _parser was created for
    std::exception_ptr _exception;        // thrown by a handler during the current parse
    XMLString          _systemId;
    XMLString          _publicId;

    // Element and attribute names by their expat form, and per depth of the
    // document: the last element that started there, whose successor is a
    // good guess at the next, and the open element's name (null: not kept),
    // so that an end tag needs no lookup. _levels[_depth] is the next start's.
    struct Level
    {
        NameCache::Entry* pLast = nullptr;
        const SplitName*  pOpen = nullptr;
    };
    NameCache          _names;
    std::vector<Level> _levels;
    std::size_t        _depth;

    // Scratch, reused for every event so that a parse stops allocating early.
    SplitName      _elementName; // a name the cache does not keep
    XMLString      _text1;
    XMLString      _text2;
    XMLString      _text3;
    XMLString      _text4;
    ParserAttributes _attributes;

    // External general entities declared by the document: a reference to one
    // is reported as skipped, and this tells its name from the context expat gives.
    std::unordered_set<XMLString> _externalEntities;

    // The largest block handed to expat since _parser was made: its buffer
    // holds at least that much, and keeps it through resets.
    std::size_t _largestBlock;

    // Set while a parse runs, and for good once one did not run to its end.
    bool _parsing;
    bool _failed;
    bool _located; // _parser's position is one of this parser's documents

    static constexpr std::size_t FIRST_READ = 4096;
    char _first[FIRST_READ]; // the first bytes of a stream

    // A new SAXParser costs an expat parser, tables and buffers, and the
    // split of every name anew, several times what a small document costs
    // to parse; one that goes leaves its engine to the next one made on its
    // thread. The spare is freed when the thread ends; _spareGone tells a
    // parser destroyed after that (a static's) to delete its engine.
    struct Spare
    {
        Engine* pEngine = nullptr; // owned
        ~Spare();
    };
    static thread_local Spare _spare;
    static thread_local bool  _spareGone;

    bool recycle() noexcept;
};

thread_local SAXParser::Engine::Spare SAXParser::Engine::_spare;
thread_local bool                     SAXParser::Engine::_spareGone = false;

SAXParser::Engine::Spare::~Spare()
{
    delete pEngine;
    pEngine    = nullptr;
    _spareGone = true;
}

SAXParser::Engine* SAXParser::Engine::take()
{
    if (_spareGone || !_spare.pEngine)
        return new Engine;
    Engine* pEngine = _spare.pEngine;
    _spare.pEngine  = nullptr;
    return pEngine;
}

void SAXParser::Engine::give(Engine* pEngine) noexcept
{
    if (!_spareGone && !_spare.pEngine && pEngine->recycle())
        _spare.pEngine = pEngine;
    else
        delete pEngine;
}

bool SAXParser::Engine::recycle() noexcept
{
    // An engine one of whose parses failed, perhaps for want of memory, is
    // no other parser's. A spare keeps little: an expat buffer of about a
    // block, the names of a few kinds of document, scratch of ordinary size.
    static constexpr std::size_t KEEP_NAMES = 512;
    static constexpr std::size_t KEEP_BYTES = 64 * 1024;
    if (_parsing || _failed || _largestBlock > BLOCK_SIZE || _names.size() > KEEP_NAMES ||
        _levels.capacity() * sizeof(Level) > KEEP_BYTES || _attributes.heldBytes() > KEEP_BYTES ||
        _externalEntities.bucket_count() > 64)
        return false;
    const std::size_t scratch = _elementName.uri.capacity() + _elementName.localName.capacity() +
        _elementName.qname.capacity() + _text1.capacity() + _text2.capacity() + _text3.capacity() +
        _text4.capacity() + _systemId.capacity() + _publicId.capacity() + _encoding.capacity();
    if (scratch > KEEP_BYTES)
        return false;
    // As a new SAXParser has them.
    _encoding.clear();
    _pEntityResolver   = nullptr;
    _pDTDHandler       = nullptr;
    _pContentHandler   = nullptr;
    _pErrorHandler     = nullptr;
    _pLexicalHandler   = nullptr;
    _pDeclHandler      = nullptr;
    _namespaces        = true;
    _namespacePrefixes = false;
    _exception         = nullptr;
    _located           = false;
    _externalEntities.clear();
    _systemId.clear();
    _publicId.clear();
    return true;
}

SAXParser::Engine::Engine():
    _pEntityResolver(nullptr),
    _pDTDHandler(nullptr),
    _pContentHandler(nullptr),
    _pErrorHandler(nullptr),
    _pLexicalHandler(nullptr),
    _pDeclHandler(nullptr),
    _namespaces(true),
    _namespacePrefixes(false),
    _parser(nullptr),
    _parserNamespaces(false),
    _depth(0),
    _largestBlock(0),
    _parsing(false),
    _failed(false),
    _located(false)
{
}

SAXParser::Engine::~Engine()
{
    if (_parser)
        XML_ParserFree(_parser);
}

int SAXParser::Engine::getLineNumber() const
{
    return _parser && _located ? static_cast<int>(XML_GetCurrentLineNumber(_parser)) : 0;
}

int SAXParser::Engine::getColumnNumber() const
{
    // expat counts columns from 0.
    return _parser && _located ? static_cast<int>(XML_GetCurrentColumnNumber(_parser)) + 1 : 0;
}

void SAXParser::Engine::begin(const InputSource* pSource, const XMLString& encoding)
{
    if (_parsing)
        _failed = true;
    _parsing = true;
    _located = true;
    const XML_Char* pEncoding = encoding.empty() ? nullptr : encoding.c_str();
    if (_parser && _parserNamespaces == _namespaces)
    {
        if (!XML_ParserReset(_parser, pEncoding))
            throw Tarvo::RuntimeException("Cannot reset the XML parser");
    }
    else
    {
        if (_parser)
            XML_ParserFree(_parser);
        _parser = _namespaces ? XML_ParserCreateNS(pEncoding, NAMESPACE_SEPARATOR) : XML_ParserCreate(pEncoding);
        if (!_parser)
            throw std::bad_alloc();
        _largestBlock = 0;
        // The cached splits are those of the other mode.
        _levels.clear();
        _attributes.forget();
        _names.clear();
        _parserNamespaces = _namespaces;
    }
    // Salt set, expat does not ask the system for one (a system call) per parse.
    const unsigned long salt = hashSalt();
    if (salt)
        XML_SetHashSalt(_parser, salt);

    _exception = nullptr;
    _externalEntities.clear();
    _depth = 0;
    _systemId = pSource ? pSource->getSystemId() : EMPTY;
    _publicId = pSource ? pSource->getPublicId() : EMPTY;

    // Handlers are registered only for the events someone receives: expat
    // then skips the work of reporting the others.
    XML_SetUserData(_parser, this);
    if (_namespaces)
    {
        XML_SetReturnNSTriplet(_parser, 1);
        if (_pContentHandler)
            XML_SetNamespaceDeclHandler(_parser, onStartNamespace, onEndNamespace);
    }
    if (_pContentHandler)
    {
        XML_SetElementHandler(_parser, onStartElement, onEndElement);
        XML_SetCharacterDataHandler(_parser, onCharacters);
        XML_SetProcessingInstructionHandler(_parser, onProcessingInstruction);
    }
    if (_pLexicalHandler)
    {
        XML_SetCommentHandler(_parser, onComment);
        XML_SetCdataSectionHandler(_parser, onStartCDATA, onEndCDATA);
        XML_SetDoctypeDeclHandler(_parser, onStartDoctype, onEndDoctype);
    }
    if (_pDTDHandler)
        XML_SetNotationDeclHandler(_parser, onNotationDecl);
    XML_SetEntityDeclHandler(_parser, onEntityDecl);
    XML_SetSkippedEntityHandler(_parser, onSkippedEntity);

    // Nothing a document refers to is ever read: no external DTD, no
    // parameter entities, and external general entities are only reported.
    XML_SetParamEntityParsing(_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(_parser, onExternalEntityRef);

    if (_pContentHandler)
    {
        _pContentHandler->setDocumentLocator(this);
        _pContentHandler->startDocument();
    }
}

void SAXParser::Engine::end()
{
    if (_pContentHandler)
        _pContentHandler->endDocument();
    _parsing = false;
}

void SAXParser::Engine::fail(std::exception_ptr exception)
{
    if (!_exception)
        _exception = exception;
    XML_StopParser(_parser, XML_FALSE);
}

void SAXParser::Engine::check(enum XML_Status status)
{
    if (_exception)
        std::rethrow_exception(_exception);
    if (status != XML_STATUS_ERROR)
        return;

    SAXParseException exc(XML_ErrorString(XML_GetErrorCode(_parser)), _publicId, _systemId,
                          static_cast<int>(XML_GetCurrentLineNumber(_parser)),
                          static_cast<int>(XML_GetCurrentColumnNumber(_parser)) + 1);
    if (_pErrorHandler)
        _pErrorHandler->fatalError(exc);
    throw exc;
}

void SAXParser::Engine::parseStream(std::istream& istr, const InputSource* pSource, const XMLString& encoding)
{
    begin(pSource, encoding);

    // The first bytes go to a small buffer of the engine's: a document that
    // ends within it goes to expat whole, which then sizes its buffer to the
    // document, not to a block. A longer one continues in expat's buffer as
    // if read there, so that blocks begin where they always do.
    std::size_t n = read(istr, _first, FIRST_READ);
    if (n < FIRST_READ)
    {
        noteBlock(n);
        check(XML_Parse(_parser, _first, static_cast<int>(n), XML_TRUE));
        end();
        return;
    }

    std::size_t block = BLOCK_SIZE;
    std::size_t fed   = 0; // bytes given to expat
    for (;;)
    {
        // expat hands out its own buffer, so a block is read straight into it.
        char* pBuffer = static_cast<char*>(XML_GetBuffer(_parser, static_cast<int>(block)));
        if (!pBuffer)
            check(XML_STATUS_ERROR);
        noteBlock(block);
        std::size_t start = 0;
        if (fed == 0)
        {
            std::memcpy(pBuffer, _first, FIRST_READ);
            start = FIRST_READ;
        }
        n = start + read(istr, pBuffer + start, block - start);
        const bool isFinal = n < block;
        check(XML_ParseBuffer(_parser, static_cast<int>(n), isFinal));
        if (isFinal)
            break;
        fed += n;
        block = nextBlock(block, fed);
    }
    end();
}

std::size_t SAXParser::Engine::read(std::istream& istr, char* pBuffer, std::size_t size)
{
    istr.read(pBuffer, static_cast<std::streamsize>(size));
    if (istr.bad())
        throw Tarvo::IOException("Cannot read the XML input stream");
    return static_cast<std::size_t>(istr.gcount());
}

std::size_t SAXParser::Engine::nextBlock(std::size_t block, std::size_t fed) const
{
    // expat keeps an unfinished token and scans it again from its start with
    // every block: a token of many blocks (a long attribute value, comment or
    // processing instruction) would cost the square of its length. While the
    // unparsed tail outgrows the block, the next block is three times the
    // tail, so that each scan covers four times the last and a token is
    // scanned about 4/3 times in all, in a buffer of at most four times its
    // size; once expat moves on, blocks are back to BLOCK_SIZE. Where expat
    // was stands in the position of its last event: at the tail's start,
    // since a token it has not finished reports nothing.
    const XML_Index index = XML_GetCurrentByteIndex(_parser);
    const std::size_t tail =
        index >= 0 && static_cast<std::size_t>(index) <= fed ? fed - static_cast<std::size_t>(index) : 0;
    if (tail < block)
        return BLOCK_SIZE;
    return tail < MAX_BLOCK / 3 ? 3 * tail : MAX_BLOCK;
}

void SAXParser::Engine::parseMemory(const char* xml, std::size_t size)
{
    begin(nullptr, _encoding);
    do
    {
        const std::size_t n = size < MAX_BLOCK ? size : MAX_BLOCK;
        size -= n;
        noteBlock(n); // expat copies it into its buffer
        check(XML_Parse(_parser, xml, static_cast<int>(n), size == 0));
        xml += n;
    }
    while (size > 0);
    end();
}

void XMLCALL SAXParser::Engine::onStartElement(void* pUserData, const XML_Char* name, const XML_Char** atts)
{
    dispatch(pUserData, [&](Engine& e) {
        if (e._depth == e._levels.size())
        {
            if (e._levels.empty())
                e._levels.reserve(16); // one allocation for most documents
            e._levels.emplace_back();
        }
        Level&            level  = e._levels[e._depth];
        NameCache::Entry* pEntry = level.pLast ? level.pLast->pNext : nullptr;
        if (!NameCache::matches(pEntry, name))
        {
            pEntry = e._names.find(name, length(name), e._parserNamespaces);
            if (level.pLast)
                level.pLast->pNext = pEntry;
        }
        level.pLast            = pEntry;
        const SplitName* pName = pEntry ? &pEntry->split : nullptr;
        level.pOpen            = pName;
        ++e._depth;
        if (!pName)
        {
            splitName(name, length(name), e._parserNamespaces, e._elementName);
            pName = &e._elementName;
        }
        e._attributes.reset(atts, e._names, pEntry, e._parserNamespaces, e._namespacePrefixes);
        e._pContentHandler->startElement(pName->uri, pName->localName,
                                         qnameOf(*pName, e._parserNamespaces, e._namespacePrefixes), e._attributes);
    });
}

void XMLCALL SAXParser::Engine::onEndElement(void* pUserData, const XML_Char* name)
{
    dispatch(pUserData, [&](Engine& e) {
        // expat reports the end tag with its start tag's name.
        const SplitName* pName = nullptr;
        if (e._depth > 0)
            pName = e._levels[--e._depth].pOpen;
        if (!pName)
        {
            splitName(name, length(name), e._parserNamespaces, e._elementName);
            pName = &e._elementName;
        }
        e._pContentHandler->endElement(pName->uri, pName->localName,
                                       qnameOf(*pName, e._parserNamespaces, e._namespacePrefixes));
    });
}

void XMLCALL SAXParser::Engine::onCharacters(void* pUserData, const XML_Char* s, int len)
{
    dispatch(pUserData, [&](Engine& e) { e._pContentHandler->characters(s, 0, len); });
}

void XMLCALL SAXParser::Engine::onProcessingInstruction(void* pUserData, const XML_Char* target,
                                                        const XML_Char* data)
{
    dispatch(pUserData, [&](Engine& e) {
        e._text1.assign(target);
        e._text2.assign(data);
        e._pContentHandler->processingInstruction(e._text1, e._text2);
    });
}

void XMLCALL SAXParser::Engine::onComment(void* pUserData, const XML_Char* data)
{
    dispatch(pUserData, [&](Engine& e) { e._pLexicalHandler->comment(data, 0, static_cast<int>(length(data))); });
}

void XMLCALL SAXParser::Engine::onStartCDATA(void* pUserData)
{
    dispatch(pUserData, [](Engine& e) { e._pLexicalHandler->startCDATA(); });
}

void XMLCALL SAXParser::Engine::onEndCDATA(void* pUserData)
{
    dispatch(pUserData, [](Engine& e) { e._pLexicalHandler->endCDATA(); });
}

void XMLCALL SAXParser::Engine::onStartNamespace(void* pUserData, const XML_Char* prefix, const XML_Char* uri)
{
    dispatch(pUserData, [&](Engine& e) {
        // A null prefix is the default namespace, a null URI undeclares it.
        e._text1.assign(prefix ? prefix : "");
        e._text2.assign(uri ? uri : "");
        e._pContentHandler->startPrefixMapping(e._text1, e._text2);
    });
}

void XMLCALL SAXParser::Engine::onEndNamespace(void* pUserData, const XML_Char* prefix)
{
    dispatch(pUserData, [&](Engine& e) {
        e._text1.assign(prefix ? prefix : "");
        e._pContentHandler->endPrefixMapping(e._text1);
    });
}

void XMLCALL SAXParser::Engine::onStartDoctype(void* pUserData, const XML_Char* name, const XML_Char* systemId,
                                               const XML_Char* publicId, int)
{
    dispatch(pUserData, [&](Engine& e) {
        e._text1.assign(name);
        e._text2.assign(publicId ? publicId : "");
        e._text3.assign(systemId ? systemId : "");
        e._pLexicalHandler->startDTD(e._text1, e._text2, e._text3);
    });
}

void XMLCALL SAXParser::Engine::onEndDoctype(void* pUserData)
{
    dispatch(pUserData, [](Engine& e) { e._pLexicalHandler->endDTD(); });
}

void XMLCALL SAXParser::Engine::onNotationDecl(void* pUserData, const XML_Char* name, const XML_Char*,
                                               const XML_Char* systemId, const XML_Char* publicId)
{
    dispatch(pUserData, [&](Engine& e) {
        e._text1.assign(name);
        e._text2.assign(publicId ? publicId : "");
        e._text3.assign(systemId ? systemId : "");
        e._pDTDHandler->notationDecl(e._text1, publicId ? &e._text2 : nullptr, systemId ? &e._text3 : nullptr);
    });
}

void XMLCALL SAXParser::Engine::onEntityDecl(void* pUserData, const XML_Char* name, int isParameterEntity,
                                             const XML_Char* value, int valueLength, const XML_Char*,
                                             const XML_Char* systemId, const XML_Char* publicId,
                                             const XML_Char* notationName)
{
    dispatch(pUserData, [&](Engine& e) {
        XMLString& entityName = e._text1;
        assignEntityName(entityName, name, isParameterEntity);
        e._text2.assign(publicId ? publicId : "");
        const XMLString* pPublicId = publicId ? &e._text2 : nullptr;

        if (notationName)
        {
            if (e._pDTDHandler)
            {
                e._text3.assign(systemId ? systemId : "");
                e._text4.assign(notationName);
                e._pDTDHandler->unparsedEntityDecl(entityName, pPublicId, e._text3, e._text4);
            }
        }
        else if (value)
        {
            if (e._pDeclHandler)
            {
                e._text3.assign(value, static_cast<std::size_t>(valueLength));
                e._pDeclHandler->internalEntityDecl(entityName, e._text3);
            }
        }
        else
        {
            if (!isParameterEntity)
                e._externalEntities.insert(entityName);
            if (e._pDeclHandler)
            {
                e._text3.assign(systemId ? systemId : "");
                e._pDeclHandler->externalEntityDecl(entityName, pPublicId, e._text3);
            }
        }
    });
}

void XMLCALL SAXParser::Engine::onSkippedEntity(void* pUserData, const XML_Char* name, int isParameterEntity)
{
    dispatch(pUserData, [&](Engine& e) {
        if (!e._pContentHandler)
            return;
        assignEntityName(e._text1, name, isParameterEntity);
        e._pContentHandler->skippedEntity(e._text1);
    });
}

int XMLCALL SAXParser::Engine::onExternalEntityRef(XML_Parser parser, const XML_Char* context, const XML_Char*,
                                                   const XML_Char*, const XML_Char*)
{
    // The entity is never loaded. expat names it only inside its context
    // string: items separated by form feeds, namespace bindings "prefix=uri"
    // and the names of the entities being expanded, this one among them.
    dispatch(XML_GetUserData(parser), [&](Engine& e) {
        if (!e._pContentHandler || !context)
            return;
        const XML_Char* p = context;
        while (*p)
        {
            const XML_Char* pEnd = std::strchr(p, '\f');
            if (!pEnd)
                pEnd = p + length(p);
            e._text1.assign(p, static_cast<std::size_t>(pEnd - p));
            if (e._text1.find('=') == XMLString::npos && e._externalEntities.count(e._text1))
            {
                e._pContentHandler->skippedEntity(e._text1);
                break;
            }
            p = *pEnd ? pEnd + 1 : pEnd;
        }
    });
    return XML_STATUS_OK;
}

SAXParser::SAXParser(): _ptrEngine(Engine::take())
{
}

SAXParser::SAXParser(const XMLString& encoding): _ptrEngine(Engine::take())
{
    _ptrEngine->_encoding = encoding;
}

SAXParser::~SAXParser()
{
    Engine::give(_ptrEngine.release());
}

void SAXParser::setEncoding(const XMLString& encoding)
{
    _ptrEngine->_encoding = encoding;
}

const XMLString& SAXParser::getEncoding() const
{
    return _ptrEngine->_encoding;
}

void SAXParser::setEntityResolver(EntityResolver* pResolver)
{
    _ptrEngine->_pEntityResolver = pResolver;
}

EntityResolver* SAXParser::getEntityResolver() const
{
    return _ptrEngine->_pEntityResolver;
}

void SAXParser::setDTDHandler(DTDHandler* pDTDHandler)
{
    _ptrEngine->_pDTDHandler = pDTDHandler;
}

DTDHandler* SAXParser::getDTDHandler() const
{
    return _ptrEngine->_pDTDHandler;
}

void SAXParser::setContentHandler(ContentHandler* pContentHandler)
{
    _ptrEngine->_pContentHandler = pContentHandler;
}

ContentHandler* SAXParser::getContentHandler() const
{
    return _ptrEngine->_pContentHandler;
}

void SAXParser::setErrorHandler(ErrorHandler* pErrorHandler)
{
    _ptrEngine->_pErrorHandler = pErrorHandler;
}

ErrorHandler* SAXParser::getErrorHandler() const
{
    return _ptrEngine->_pErrorHandler;
}

void SAXParser::setFeature(const XMLString& featureId, bool state)
{
    if (featureId == FEATURE_NAMESPACES)
        _ptrEngine->_namespaces = state;
    else if (featureId == FEATURE_NAMESPACE_PREFIXES)
        _ptrEngine->_namespacePrefixes = state;
    else
        throw SAXNotRecognizedException(featureId);
}

bool SAXParser::getFeature(const XMLString& featureId) const
{
    if (featureId == FEATURE_NAMESPACES)
        return _ptrEngine->_namespaces;
    if (featureId == FEATURE_NAMESPACE_PREFIXES)
        return _ptrEngine->_namespacePrefixes;
    throw SAXNotRecognizedException(featureId);
}

void SAXParser::setProperty(const XMLString& propertyId, const XMLString&)
{
    if (propertyId == PROPERTY_LEXICAL_HANDLER || propertyId == PROPERTY_DECLARATION_HANDLER)
        throw SAXNotSupportedException("property does not take a string value: " + propertyId);
    throw SAXNotRecognizedException(propertyId);
}

void SAXParser::setProperty(const XMLString& propertyId, void* value)
{
    if (propertyId == PROPERTY_LEXICAL_HANDLER)
        _ptrEngine->_pLexicalHandler = static_cast<LexicalHandler*>(value);
    else if (propertyId == PROPERTY_DECLARATION_HANDLER)
        _ptrEngine->_pDeclHandler = static_cast<DeclHandler*>(value);
    else
        throw SAXNotRecognizedException(propertyId);
}

void* SAXParser::getProperty(const XMLString& propertyId) const
{
    if (propertyId == PROPERTY_LEXICAL_HANDLER)
        return _ptrEngine->_pLexicalHandler;
    if (propertyId == PROPERTY_DECLARATION_HANDLER)
        return _ptrEngine->_pDeclHandler;
    throw SAXNotRecognizedException(propertyId);
}

void SAXParser::parse(InputSource* pSource)
{
    tarvo_check_ptr(pSource);
    const XMLString& encoding = pSource->getEncoding().empty() ? _ptrEngine->_encoding : pSource->getEncoding();
    if (pSource->getByteStream())
        _ptrEngine->parseStream(*pSource->getByteStream(), pSource, encoding);
    else if (pSource->getCharacterStream())
        _ptrEngine->parseStream(*pSource->getCharacterStream(), pSource, "UTF-8");
    else
        parse(pSource->getSystemId());
}

void SAXParser::parse(const XMLString& systemId)
{
    EntityResolverImpl resolver;
    InputSource* pSource = resolver.resolveEntity(nullptr, systemId);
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

void SAXParser::parseMemoryNP(const char* xml, std::size_t size)
{
    _ptrEngine->parseMemory(xml, size);
}

void SAXParser::parseString(const std::string& xml)
{
    _ptrEngine->parseMemory(xml.data(), xml.size());
}

} } // namespace Tarvo::XML
