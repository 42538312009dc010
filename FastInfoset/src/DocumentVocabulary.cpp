/*
 * Owns the tables by which a document replaces strings and qualified names with indices, and
 * creates them as hash, map or vector tables. String tables sit in a vector at the position given
 * by their ID, and two further tables hold names made of indices into the string tables.
 * Construction and reset() go through the same steps: clear, create, then enter the predefined
 * strings. Copies clone the tables, moves swap them, and reentered() converts from one kind of
 * table to another while translating the indices.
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

// A null pointer stays null, which lets copy() handle the empty positions and vocabularies without
// tables.
template <class T>
Vocabulary<T>* cloneOf(const Vocabulary<T>* pTable)
{
    return pTable ? pTable->clone() : nullptr;
}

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


DocumentVocabulary::DocumentVocabulary(VocabularyImpl impl):
    _implementation(impl),
    _pElementNames(nullptr),
    _pAttributeNames(nullptr)
{
    build();
}


DocumentVocabulary::DocumentVocabulary(const std::string& uri, VocabularyImpl impl):
    _implementation(impl),
    _pElementNames(nullptr),
    _pAttributeNames(nullptr),
    _uri(uri)
{
    build();
}


// Creates no tables at all, for objects that are filled or assigned right afterwards. Code that
// uses vocabulary() or the name tables before that has to expect null.
DocumentVocabulary::DocumentVocabulary(DontInitialize):
    _implementation(VOC_HASH),
    _pElementNames(nullptr),
    _pAttributeNames(nullptr)
{
}


// The name pointers are set to null first, so that clear() in the handler can delete whatever part
// of the copy was finished.
DocumentVocabulary::DocumentVocabulary(const DocumentVocabulary& other):
    _implementation(VOC_HASH),
    _pElementNames(nullptr),
    _pAttributeNames(nullptr)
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
    _pElementNames(nullptr),
    _pAttributeNames(nullptr)
{
    // This object has no tables yet, so after the swap other is left without any; it can be
    // destroyed or assigned to.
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
        // copy() appends to the table list and overwrites the name pointers, so the old tables
        // must be freed first.
        clear();
        copy(other);
    }
    return *this;
}


DocumentVocabulary& DocumentVocabulary::operator=(DocumentVocabulary&& other) noexcept
{
    if (&other != this)
    {
        clear();
        // take() swaps, so other ends up without tables but with the former URI and alphabets of
        // this object.
        take(other);
    }
    return *this;
}


// Gives what this vocabulary holds beyond doc, table by table at equal positions, so doc needs at
// least as many positions. The result keeps the kind of tables but has no URI.
DocumentVocabulary DocumentVocabulary::operator-(const DocumentVocabulary& doc) const
{
    DocumentVocabulary result(DONT_INITIALIZE);
    result._implementation = _implementation;
    auto itDoc = doc._vocabularies.begin();
    for (auto it = _vocabularies.begin(); it != _vocabularies.end(); ++it, ++itDoc)
    {
        tarvo_assert(itDoc != doc._vocabularies.end());
        result._vocabularies.push_back(nullptr);
        result._vocabularies.back() = differenceOf<std::string>(*it, *itDoc);
    }
    result._restrictedAlphabets = _restrictedAlphabets - doc._restrictedAlphabets;
    result._pElementNames = differenceOf<QualifiedNameEntry>(_pElementNames, doc._pElementNames);
    result._pAttributeNames = differenceOf<QualifiedNameEntry>(_pAttributeNames, doc._pAttributeNames);
    return result;
}


void DocumentVocabulary::build()
{
    try
    {
        reset();
    }
    catch (...)
    {
        clear(); // no destructor runs for an object whose constructor throws
        throw;
    }
}


// Returns to the state of a new vocabulary of the same kind; the URI is kept.
void DocumentVocabulary::reset()
{
    clear();
    // A document's own alphabets go with its tables: kept, they would shift
    // the numbering of the next document's alphabets and decode its strings
    // with the wrong characters.
    _restrictedAlphabets = DocumentRestrictedAlphabet();
    // Positions 0 and 1 have no string table. These placeholders make create() append its eight
    // tables at positions 2 to 9, so that an ID can index the vector directly.
    _vocabularies.push_back(nullptr);
    _vocabularies.push_back(nullptr);
    switch (_implementation)
    {
    case VOC_MAP:
        create<MapVocabulary<std::string>, MapVocabulary<QualifiedNameEntry>>();
        break;
    case VOC_VECTOR:
        create<VectorVocabulary<std::string>, VectorVocabulary<QualifiedNameEntry>>();
        break;
    case VOC_HASH:
    default:
        create<HashVocabulary<std::string>, HashVocabulary<QualifiedNameEntry>>();
        break;
    }
    init();
}


// Leaves null pointers and an empty list, so it may run twice, as when a failed assignment is
// followed by the destructor. The URI, the alphabets and the algorithm tables are not touched.
void DocumentVocabulary::clear()
{
    for (StringVocabulary* pTable: _vocabularies)
        delete pTable;
    _vocabularies.clear();
    delete _pElementNames;
    _pElementNames = nullptr;
    delete _pAttributeNames;
    _pAttributeNames = nullptr;
}


// Takes ownership of voc and deletes the table it replaces. For ID 9 in an empty list the list
// grows to ten positions, the others null.
void DocumentVocabulary::initialize(ID id, StringVocabulary* voc)
{
    // Holds the table while the list grows: if resize() throws, the table is freed rather than
    // lost.
    std::unique_ptr<StringVocabulary> ptrTable(voc);
    if (static_cast<std::size_t>(id) >= _vocabularies.size())
        _vocabularies.resize(static_cast<std::size_t>(id) + 1, nullptr);
    delete _vocabularies[id];
    _vocabularies[id] = ptrTable.release();
}


template <class StringTable, class NameTable>
void DocumentVocabulary::create()
{
    _pElementNames = new NameTable(NAME_CAPACITY);
    _pAttributeNames = new NameTable(NAME_CAPACITY);
    for (unsigned long capacity: STRING_CAPACITIES)
    {
        // Reserve first, so that a failing allocation leaves no table unowned.
        _vocabularies.push_back(nullptr);
        _vocabularies.back() = new StringTable(capacity);
    }
}


// Needs freshly created tables, since both strings must land at index 1. Index 0 is not given to
// an entry.
void DocumentVocabulary::init()
{
    bool dummy;
    tarvo_assert(_vocabularies[DocumentVocabulary::PREFIX]->index("xml", dummy) == 1);
    tarvo_assert(_vocabularies[DocumentVocabulary::NAMESPACE_NAME]->index("http://www.w3.org/XML/1998/namespace", dummy) == 1);
}


// Expects an object without tables. Each position is added before its clone is made, so a clone
// that throws leaves nothing outside the reach of clear().
void DocumentVocabulary::copy(const DocumentVocabulary& other)
{
    _uri = other._uri;
    _implementation = other._implementation;
    _vocabularies.reserve(other._vocabularies.size());
    for (const StringVocabulary* pTable: other._vocabularies)
    {
        _vocabularies.push_back(nullptr);
        _vocabularies.back() = cloneOf(pTable);
    }
    _restrictedAlphabets = other._restrictedAlphabets;
    _encodingAlgorithms = other._encodingAlgorithms;
    _pElementNames = cloneOf(other._pElementNames);
    _pAttributeNames = cloneOf(other._pAttributeNames);
}


// Expects this object to be cleared. It works by swapping, without allocating, which lets the move
// operations be noexcept.
void DocumentVocabulary::take(DocumentVocabulary& other) noexcept
{
    _implementation = other._implementation;
    _vocabularies.swap(other._vocabularies);
    _restrictedAlphabets.alphabets().swap(other._restrictedAlphabets.alphabets());
    // The algorithm tables are the same in every vocabulary and never change.
    std::swap(_pElementNames, other._pElementNames);
    std::swap(_pAttributeNames, other._pAttributeNames);
    _uri.swap(other._uri);
}

// Copies the string tables first, noting for each old index the new one, then rewrites the name
// entries with these notes. If a vector table holds "a", "b", "a" at 1 to 3, a lookup table keeps
// "a" and "b", index 3 maps to 1, and a name using local name 3 is entered with 1.
DocumentVocabulary DocumentVocabulary::reentered(VocabularyImpl impl) const
{
    const DocumentVocabulary& source = *this;
    // A bare vocabulary has no tables to carry over and is refused where used.
    if (source.implementation() == impl || !source.vocabulary(DocumentVocabulary::PREFIX)) return source;
    DocumentVocabulary target(source.uri(), impl);
    // Copied as a whole, so the alphabet numbers do not change.
    target.restrictedAlphabets() = source.restrictedAlphabets();
    // Both start with the same predefined entries; what follows them is entered in order.
    std::vector<unsigned int> remap[DocumentVocabulary::CONTENT_CHARACTER_CHUNK + 1];
    for (int id = DocumentVocabulary::PREFIX; id <= DocumentVocabulary::CONTENT_CHARACTER_CHUNK; ++id)
    {
        const DocumentVocabulary::ID table = static_cast<DocumentVocabulary::ID>(id);
        const Vocabulary<std::string>* pFrom = source.vocabulary(table);
        Vocabulary<std::string>* pTo = target.vocabulary(table);
        if (!pFrom || !pTo) continue;
        std::vector<unsigned int>& indices = remap[id];
        // New elements are zero and the loop starts at 1, so index 0 maps to 0.
        indices.resize(pFrom->size());
        // Taken before the loop because the target table grows inside it.
        const std::size_t predefined = pTo->size();
        bool existed;
        for (std::size_t i = 1; i < pFrom->size(); ++i)
        {
            const unsigned int idx = static_cast<unsigned int>(i);
            // A predefined string that is already in place keeps its index. Entering "xml" again
            // would give a vector table a second copy at 2 and move every later prefix by one.
            if (i < predefined && pTo->value(idx) == pFrom->value(idx))
                indices[i] = idx;
            else
                indices[i] = pTo->index(pFrom->value(idx), existed);
        }
    }
    const Vocabulary<QualifiedNameEntry>* names[2] = {source.elementNames(), source.attributeNames()};
    Vocabulary<QualifiedNameEntry>* targets[2] = {target.elementNames(), target.attributeNames()};
    const std::vector<unsigned int>& p = remap[DocumentVocabulary::PREFIX];
    const std::vector<unsigned int>& n = remap[DocumentVocabulary::NAMESPACE_NAME];
    const std::vector<unsigned int>& l = remap[DocumentVocabulary::LOCAL_NAME];
    for (int t = 0; t < 2; ++t)
    {
        if (!names[t] || !targets[t]) continue;
        // Starts behind the entries the new table already has, so they are not entered twice.
        const std::size_t predefined = targets[t]->size();
        bool existed;
        for (std::size_t i = predefined; i < names[t]->size(); ++i)
        {
            const QualifiedNameEntry& e = names[t]->value(static_cast<unsigned int>(i));
            // The three indices come from the source document, so each is compared with the size
            // of its list before it is used as a subscript.
            if (e.prefixIndex < p.size() && e.namespaceNameIndex < n.size() && e.localNameIndex < l.size())
                targets[t]->index(QualifiedNameEntry(p[e.prefixIndex], n[e.namespaceNameIndex], l[e.localNameIndex]),
                                  existed);
            else if (impl == DocumentVocabulary::VOC_VECTOR)
                targets[t]->index(e, existed); // keeps the positions; refused if a document uses it
            // A lookup table cannot carry a surrogate naming strings the tables lack.
        }
    }
    return target;
}


} } // namespace Tarvo::FastInfoset
