/*
 * Holds the tables through which a document refers to strings and qualified names by index. A
 * position whose bit is set in _initial owns no table and stands for a static one, reached through
 * _pShared, with the predefined entries. makeTable() and makeNames() put a table of the object's
 * own there and mark it in _made; tables from initialize() or operator- are owned but not marked.
 * A position with neither bit nor table is bare, as clear() leaves it. reset() leads back to the
 * predefined entries, and reentered() carries the contents into another kind of table.
 */
#include "Tarvo/FastInfoset/DocumentVocabulary.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/FastInfoset/HashVocabulary.h"
#include "Tarvo/FastInfoset/MapVocabulary.h"
#include "Tarvo/FastInfoset/VectorVocabulary.h"

#include <memory>
#include <vector>
#include <utility>

namespace Tarvo {
namespace FastInfoset {

namespace {

// Capacities of the string tables at positions 2 to 9, and of the name
// tables: primes, for the hash tables.
const unsigned long STRING_CAPACITIES[] = {251, 251, 40009, 40009, 19, 40009, 19, 65521};
const unsigned long NAME_CAPACITY = 10009;

// Masks for _initial and _made, where 1u << position stands for a table: position 2 is 0x004, the
// lowest bit here.
const unsigned int STRING_BITS = 0x3FCu; // positions 2 to 9
const unsigned int NAME_BITS = 0xC00u;   // positions 10 and 11
const unsigned int ALL_BITS = STRING_BITS | NAME_BITS;

unsigned long capacityOf(int id)
{
    return STRING_CAPACITIES[id - DocumentVocabulary::PREFIX];
}

/// The number of entries a table holds before a document adds any.
std::size_t predefinedSize(int position)
{
    // A new table already counts index 0 as an entry; the prefix and namespace tables have the xml
    // entry at index 1 as well.
    return position == DocumentVocabulary::PREFIX || position == DocumentVocabulary::NAMESPACE_NAME ? 2 : 1;
}

/// A new table of id with its predefined entries.
template <class StringTable>
Vocabulary<std::string>* newTable(int id)
{
    // The asserted index() calls also enter the entries. The smart pointer frees the table if one
    // of them throws.
    std::unique_ptr<StringTable> ptrTable(new StringTable(capacityOf(id)));
    bool existed;
    if (id == DocumentVocabulary::PREFIX)
        tarvo_assert(ptrTable->index("xml", existed) == 1);
    else if (id == DocumentVocabulary::NAMESPACE_NAME)
        tarvo_assert(ptrTable->index("http://www.w3.org/XML/1998/namespace", existed) == 1);
    return ptrTable.release();
}

// One set of tables of a single kind, holding nothing but predefined entries. The one name table
// serves elements and attributes alike, since neither has predefined names.
template <class StringTable, class NameTable>
struct InitialTables
{
    std::unique_ptr<Vocabulary<std::string>>        strings[DocumentVocabulary::CONTENT_CHARACTER_CHUNK + 1];
    std::unique_ptr<Vocabulary<QualifiedNameEntry>> names;

    InitialTables()
    {
        for (int id = DocumentVocabulary::PREFIX; id <= DocumentVocabulary::CONTENT_CHARACTER_CHUNK; ++id)
            strings[id].reset(newTable<StringTable>(id));
        names.reset(new NameTable(NAME_CAPACITY));
    }

    template <class Shared>
    Shared pointers() const
    {
        // Zeroed first, so the positions below PREFIX stay null. The pointers only borrow the
        // tables, so this object has to outlive them.
        Shared shared{};
        for (int id = DocumentVocabulary::PREFIX; id <= DocumentVocabulary::CONTENT_CHARACTER_CHUNK; ++id)
            shared.strings[id] = strings[id].get();
        shared.names = names.get();
        return shared;
    }
};

/// What mine adds to theirs: null stays null, a table against nothing is
/// copied whole.
template <class T>
Vocabulary<T>* differenceOf(const Vocabulary<T>* pMine, const Vocabulary<T>* pTheirs)
{
    if (!pMine) return nullptr;
    if (!pTheirs) return pMine->clone();
    return pMine->subtract(*pTheirs);
}

} // namespace


// Makes no tables of its own: with all bits set in _initial, each position stands for a shared one
// until it is changed.
DocumentVocabulary::DocumentVocabulary(VocabularyImpl impl):
    _implementation(impl),
    _pShared(&shared(impl)),
    _vocabularies(),
    _pNames(),
    _initial(ALL_BITS),
    _made(0)
{
}


DocumentVocabulary::DocumentVocabulary(const std::string& uri, VocabularyImpl impl):
    _implementation(impl),
    _pShared(&shared(impl)),
    _vocabularies(),
    _pNames(),
    _initial(ALL_BITS),
    _made(0),
    _uri(uri)
{
}


// Without bits and tables the vocabulary is bare, and hasTables() is false until it is given some.
DocumentVocabulary::DocumentVocabulary(DontInitialize):
    _implementation(VOC_HASH),
    _pShared(&shared(VOC_HASH)),
    _vocabularies(),
    _pNames(),
    _initial(0),
    _made(0)
{
}


DocumentVocabulary::DocumentVocabulary(const DocumentVocabulary& other):
    _implementation(VOC_HASH),
    _pShared(&shared(VOC_HASH)),
    _vocabularies(),
    _pNames(),
    _initial(0),
    _made(0)
{
    try
    {
        copy(other);
    }
    catch (...)
    {
        clear(); // no destructor runs for an object whose constructor throws
        throw;
    }
}


DocumentVocabulary::DocumentVocabulary(DocumentVocabulary&& other) noexcept:
    _implementation(VOC_HASH),
    _pShared(&shared(VOC_HASH)),
    _vocabularies(),
    _pNames(),
    _initial(0),
    _made(0)
{
    // This object starts bare, so the swap leaves other without tables.
    take(other);
}


DocumentVocabulary::~DocumentVocabulary()
{
    clear();
}


DocumentVocabulary& DocumentVocabulary::operator=(const DocumentVocabulary& other)
{
    if (&other != this)
    {
        DocumentVocabulary copied(other); // this stays as it was if copying fails
        clear();
        take(copied);
    }
    return *this;
}


DocumentVocabulary& DocumentVocabulary::operator=(DocumentVocabulary&& other) noexcept
{
    if (&other != this)
    {
        clear();
        // clear() keeps the URI and the alphabets, so other ends up without tables but with those
        // two from this object.
        take(other);
    }
    return *this;
}


// Gives what this vocabulary has beyond doc, table by table. The result does not take over the
// URI.
DocumentVocabulary DocumentVocabulary::operator-(const DocumentVocabulary& doc) const
{
    tarvo_assert(!hasTables() || doc.hasTables());
    DocumentVocabulary result(DONT_INITIALIZE);
    result.setImplementation(_implementation);
    for (int id = PREFIX; id < TABLES; ++id)
    {
        const ID table = static_cast<ID>(id);
        // The new tables go in without a _made bit, so a later reset() deletes them instead of
        // truncating them.
        result._vocabularies[id] = differenceOf<std::string>(vocabulary(table), doc.vocabulary(table));
    }
    result._restrictedAlphabets = _restrictedAlphabets - doc._restrictedAlphabets;
    for (int which = 0; which < 2; ++which)
        result._pNames[which] = differenceOf<QualifiedNameEntry>(names(which), doc.names(which));
    return result;
}


// Shared tables count as well, so a new vocabulary has tables before it owns one.
bool DocumentVocabulary::hasTables() const
{
    if (_initial != 0 || _pNames[0] || _pNames[1]) return true;
    for (const StringVocabulary* pTable: _vocabularies)
        if (pTable) return true;
    return false;
}


// Also turns a bare vocabulary into one with the predefined entries, since a position without a
// table simply gets its _initial bit.
void DocumentVocabulary::reset()
{
    // A document's own alphabets go with its tables: kept, they would shift
    // the numbering of the next document's alphabets and decode its strings
    // with the wrong characters.
    _restrictedAlphabets.reset();
    for (int id = RESTRICTED_ALPHABET; id < PREFIX; ++id)
    {
        // No table belongs at these positions; one given there goes.
        delete _vocabularies[id];
        _vocabularies[id] = nullptr;
    }
    for (int id = PREFIX; id < TABLES; ++id)
    {
        const unsigned int bit = 1u << id;
        if (_initial & bit) continue;
        StringVocabulary*& pTable = _vocabularies[id];
        // A table of its own kind keeps its memory where it can drop the document's entries.
        if (pTable && (_made & bit) && pTable->truncate(predefinedSize(id))) continue;
        delete pTable;
        pTable = nullptr;
        _made &= ~bit;
        _initial |= bit;
    }
    for (int which = 0; which < 2; ++which)
    {
        const unsigned int bit = 1u << (NAME_POSITION + which);
        if (_initial & bit) continue;
        NameVocabulary*& pTable = _pNames[which];
        // Name tables have no predefined entries, so only index 0 stays.
        if (pTable && (_made & bit) && pTable->truncate(1)) continue;
        delete pTable;
        pTable = nullptr;
        _made &= ~bit;
        _initial |= bit;
    }
}


void DocumentVocabulary::clear()
{
    for (StringVocabulary*& pTable: _vocabularies)
    {
        delete pTable;
        pTable = nullptr;
    }
    for (NameVocabulary*& pTable: _pNames)
    {
        delete pTable;
        pTable = nullptr;
    }
    // The bits must go too, or the positions would stand for the shared tables instead of being
    // bare. The URI and the alphabets stay.
    _initial = 0;
    _made = 0;
}


// Takes ownership of voc at once, so the table is freed if the assertion throws.
void DocumentVocabulary::initialize(ID id, StringVocabulary* voc)
{
    std::unique_ptr<StringVocabulary> ptrTable(voc);
    const unsigned int position = static_cast<unsigned int>(id);
    tarvo_assert(position < TABLES);
    delete _vocabularies[position];
    _vocabularies[position] = ptrTable.release();
    _initial &= ~(1u << position);
    // Left unmarked, because the table may be of another kind or capacity: reset() then deletes it
    // rather than reuse it.
    _made &= ~(1u << position);
}


// Gives position id a table of the object's own, with the same predefined entries as the shared
// one. The position must not own a table yet, as the old one would leak.
DocumentVocabulary::StringVocabulary* DocumentVocabulary::makeTable(int id)
{
    tarvo_assert(id >= PREFIX && id < TABLES && !_vocabularies[id]);
    switch (_implementation)
    {
    case VOC_MAP:
        _vocabularies[id] = newTable<MapVocabulary<std::string>>(id);
        break;
    case VOC_VECTOR:
        _vocabularies[id] = newTable<VectorVocabulary<std::string>>(id);
        break;
    case VOC_HASH:
    default:
        _vocabularies[id] = newTable<HashVocabulary<std::string>>(id);
        break;
    }
    // The bits change only with the table in place: if making it throws, the position still counts
    // as initial.
    _initial &= ~(1u << id);
    _made |= 1u << id;
    return _vocabularies[id];
}


// The argument is 0 for the element names and 1 for the attribute names.
DocumentVocabulary::NameVocabulary* DocumentVocabulary::makeNames(int which)
{
    tarvo_assert(!_pNames[which]);
    switch (_implementation)
    {
    case VOC_MAP:
        _pNames[which] = new MapVocabulary<QualifiedNameEntry>(NAME_CAPACITY);
        break;
    case VOC_VECTOR:
        _pNames[which] = new VectorVocabulary<QualifiedNameEntry>(NAME_CAPACITY);
        break;
    case VOC_HASH:
    default:
        _pNames[which] = new HashVocabulary<QualifiedNameEntry>(NAME_CAPACITY);
        break;
    }
    const unsigned int bit = 1u << (NAME_POSITION + which);
    _initial &= ~bit;
    _made |= bit;
    return _pNames[which];
}


const DocumentVocabulary::Shared& DocumentVocabulary::shared(VocabularyImpl impl)
{
    // Shared by every vocabulary and thread: never changed after they are
    // made, and made on first use, once per kind.
    switch (impl)
    {
    case VOC_MAP:
    {
        // The statics belong to their case, so only the kinds in use are built. The tables come
        // before the pointers, which lead into them.
        static const InitialTables<MapVocabulary<std::string>, MapVocabulary<QualifiedNameEntry>> tables;
        static const Shared pointers = tables.pointers<Shared>();
        return pointers;
    }
    case VOC_VECTOR:
    {
        static const InitialTables<VectorVocabulary<std::string>, VectorVocabulary<QualifiedNameEntry>> tables;
        static const Shared pointers = tables.pointers<Shared>();
        return pointers;
    }
    case VOC_HASH:
    default:
    {
        static const InitialTables<HashVocabulary<std::string>, HashVocabulary<QualifiedNameEntry>> tables;
        static const Shared pointers = tables.pointers<Shared>();
        return pointers;
    }
    }
}


// Both members change together, so that the shared tables are of the kind makeTable() builds.
void DocumentVocabulary::setImplementation(VocabularyImpl impl)
{
    _implementation = impl;
    _pShared = &shared(impl);
}


// Expects this object to own no tables, since its pointers are overwritten without being freed.
// Only owned tables are cloned; shared positions come over as bits in _initial.
void DocumentVocabulary::copy(const DocumentVocabulary& other)
{
    _uri = other._uri;
    setImplementation(other._implementation);
    _initial = other._initial;
    _made = other._made;
    for (int id = 0; id < TABLES; ++id)
        if (other._vocabularies[id]) _vocabularies[id] = other._vocabularies[id]->clone();
    for (int which = 0; which < 2; ++which)
        if (other._pNames[which]) _pNames[which] = other._pNames[which]->clone();
    _restrictedAlphabets = other._restrictedAlphabets;
    _encodingAlgorithms = other._encodingAlgorithms;
}


// Swaps pointers and bits, so nothing is allocated. The callers see to it that this object is
// bare, which leaves other without tables.
void DocumentVocabulary::take(DocumentVocabulary& other) noexcept
{
    std::swap(_implementation, other._implementation);
    std::swap(_pShared, other._pShared);
    for (int id = 0; id < TABLES; ++id)
        std::swap(_vocabularies[id], other._vocabularies[id]);
    std::swap(_pNames[0], other._pNames[0]);
    std::swap(_pNames[1], other._pNames[1]);
    std::swap(_initial, other._initial);
    std::swap(_made, other._made);
    _restrictedAlphabets.swap(other._restrictedAlphabets);
    // The algorithm tables are the same in every vocabulary and never change.
    _uri.swap(other._uri);
}

// Gives the same contents in tables of kind impl. Entering strings again can change their indices,
// so the string tables come first and remap records the new indices, through which the name
// surrogates are then translated.
DocumentVocabulary DocumentVocabulary::reentered(VocabularyImpl impl) const
{
    const DocumentVocabulary& source = *this;
    // A bare vocabulary has no tables to carry over and is refused where used.
    if (source.implementation() == impl || !source.vocabulary(DocumentVocabulary::PREFIX)) return source;
    DocumentVocabulary target(source.uri(), impl);
    target.restrictedAlphabets() = source.restrictedAlphabets();
    // Both start with the same predefined entries; what follows them is entered in order.
    std::vector<unsigned int> remap[DocumentVocabulary::CONTENT_CHARACTER_CHUNK + 1];
    for (int id = DocumentVocabulary::PREFIX; id <= DocumentVocabulary::CONTENT_CHARACTER_CHUNK; ++id)
    {
        const DocumentVocabulary::ID table = static_cast<DocumentVocabulary::ID>(id);
        const Vocabulary<std::string>* pFrom = source.vocabulary(table);
        if (!pFrom) continue;
        std::vector<unsigned int>& indices = remap[id];
        if (source.isInitial(id))
        {
            // The target's is the same table: the predefined entries keep their indices.
            for (std::size_t i = 0; i < pFrom->size(); ++i) indices.push_back(static_cast<unsigned int>(i));
            continue;
        }
        Vocabulary<std::string>* pTo = target.vocabulary(table);
        if (!pTo) continue;
        // Zero-filled, so index 0, which the loop leaves out, maps to itself.
        indices.resize(pFrom->size());
        const std::size_t predefined = pTo->size();
        bool existed;
        // A lookup table merges repeats: prefixes "a", "a" and "b" at 2, 3 and 4 get 2, 2 and 3,
        // so remap sends 3 to 2 and 4 to 3.
        for (std::size_t i = 1; i < pFrom->size(); ++i)
        {
            const unsigned int idx = static_cast<unsigned int>(i);
            // A predefined entry found at its usual index is not entered again, as a table that
            // does not merge would then hold it twice.
            if (i < predefined && pTo->value(idx) == pFrom->value(idx))
                indices[i] = idx;
            else
                indices[i] = pTo->index(pFrom->value(idx), existed);
        }
    }
    // Shared name tables have nothing to carry over; null makes the loop below skip them.
    const Vocabulary<QualifiedNameEntry>* names[2] = {source.isInitial(NAME_POSITION) ? nullptr : source.elementNames(),
                                                      source.isInitial(NAME_POSITION + 1) ? nullptr : source.attributeNames()};
    const std::vector<unsigned int>& p = remap[DocumentVocabulary::PREFIX];
    const std::vector<unsigned int>& n = remap[DocumentVocabulary::NAMESPACE_NAME];
    const std::vector<unsigned int>& l = remap[DocumentVocabulary::LOCAL_NAME];
    for (int t = 0; t < 2; ++t)
    {
        if (!names[t]) continue;
        Vocabulary<QualifiedNameEntry>* pTarget = t == 0 ? target.elementNames() : target.attributeNames();
        if (!pTarget) continue;
        const std::size_t predefined = pTarget->size();
        bool existed;
        for (std::size_t i = predefined; i < names[t]->size(); ++i)
        {
            const QualifiedNameEntry& e = names[t]->value(static_cast<unsigned int>(i));
            // An index past the recorded ones names a string the source lacks. Otherwise the three
            // parts are replaced one by one: if local name 4 has become 3, the entry (2, 2, 4)
            // goes in with 3 as its local name.
            if (e.prefixIndex < p.size() && e.namespaceNameIndex < n.size() && e.localNameIndex < l.size())
                pTarget->index(QualifiedNameEntry(p[e.prefixIndex], n[e.namespaceNameIndex], l[e.localNameIndex]),
                               existed);
            else if (impl == DocumentVocabulary::VOC_VECTOR)
                pTarget->index(e, existed); // keeps the positions; refused if a document uses it
            // A lookup table cannot carry a surrogate naming strings the tables lack.
        }
    }
    return target;
}


} } // namespace Tarvo::FastInfoset
