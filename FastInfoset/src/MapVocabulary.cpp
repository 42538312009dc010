/*
 * Gives each distinct value passed to index() a number, its position in _index, and finds it again
 * through a probe table of slots that hold only a hash tag and that number. Slots are entered in
 * entry order, so their count tells how far the entries are hashed. Entries may be appended
 * without slots; index() catches up before it searches, while exists(), being const, leaves the
 * unhashed tail to slotOrAppended().
 */
#include "Tarvo/FastInfoset/MapVocabulary.h"

#include "Tarvo/Hash.h"

#include <memory>

namespace Tarvo {
namespace FastInfoset {

namespace {

// The high half of the hash, the best mixed, is both the home slot and the
// tag a probe compares before it compares values; odd, since 0 marks a free slot.
std::uint32_t tagOf(const std::string& value)
{
    return static_cast<std::uint32_t>(Tarvo::hash(value.data(), value.size()) >> 32) | 1u;
}

std::uint32_t tagOf(const QualifiedNameEntry& value)
{
    // The indices are copied into an array so that exactly these 12 octets are hashed, whatever
    // else the entry or its layout holds.
    const std::uint32_t parts[3] = {value.prefixIndex, value.namespaceNameIndex, value.localNameIndex};
    return static_cast<std::uint32_t>(Tarvo::hash(reinterpret_cast<const char*>(parts), sizeof(parts)) >> 32) | 1u;
}

} // namespace


template <class T>
MapVocabulary<T>::MapVocabulary(unsigned long capacity): _slots(FIRST_SLOTS)
{
    (void) capacity;
    bool existed;
    // The default value takes the first place, so that later entries are numbered after it.
    index(T(), existed);
}


template <class T>
MapVocabulary<T>::MapVocabulary(NoPlaceholder): _slots(FIRST_SLOTS)
{
}


template <class T>
MapVocabulary<T>::MapVocabulary(const MapVocabulary& other): Vocabulary<T>(other), _slots(other._slots)
{
}


template <class T>
void MapVocabulary<T>::indexAppended()
{
    // With 5 slots and 8 entries, entries 5, 6 and 7 are hashed. A slot entered out of order would
    // break this count.
    for (std::size_t i = _slots.size(); i < this->_index.size(); ++i)
        _slots.insert(Slot{tagOf(this->_index.at(i)), static_cast<std::uint32_t>(i)});
}


template <class T>
unsigned int MapVocabulary<T>::index(const T& value, bool& existed)
{
    // This must come before the search: an appended value without a slot would be missed and
    // entered twice, and inserting later could move the slot found.
    if (_slots.size() < this->_index.size()) indexAppended();
    const std::uint32_t tag = tagOf(value);
    Slot* const pSlot = _slots.locate(tag, [&](const Slot& slot) __attribute__((always_inline)) {
        return this->_index.at(slot.index) == value;
    });
    // locate() gives either the matching slot or the free one where the value belongs; a zero hash
    // tells them apart.
    if (pSlot->hash != 0)
    {
        existed = true;
        return pSlot->index;
    }
    existed = false;
    const unsigned int idx = static_cast<unsigned int>(this->_index.size());
    // The slot is placed before the value is stored, so a failure here adds no entry. From here on
    // pPlaced is used, not pSlot, since placing may move slots.
    Slot* const pPlaced = _slots.place(pSlot, Slot{tag, idx});
    try
    {
        this->_index.push_back(value);
    }
    catch (...)
    {
        _slots.vacate(pPlaced); // a failed entry leaves the table as it was
        throw;
    }
    return idx;
}


template <class T>
unsigned int MapVocabulary<T>::exists(const T& value, bool& existed) const
{
    const Slot* const pSlot = _slots.find(tagOf(value), [&](const Slot& slot) __attribute__((always_inline)) {
        return this->_index.at(slot.index) == value;
    });
    return this->slotOrAppended(pSlot, _slots.size(), value, existed);
}


template <class T>
Vocabulary<T>* MapVocabulary<T>::subtract(const Vocabulary<T>& other) const
{
    // The result starts without the default entry, so it holds just what enterMissing() puts in.
    // The caller owns the returned object.
    std::unique_ptr<MapVocabulary> ptrResult(new MapVocabulary(NoPlaceholder()));
    this->enterMissing(other, *ptrResult);
    return ptrResult.release();
}


template <class T>
Vocabulary<T>* MapVocabulary<T>::clone() const
{
    // A copy is for looking up: it hashes what was appended at once.
    std::unique_ptr<MapVocabulary> ptrCopy(new MapVocabulary(*this));
    ptrCopy->indexAppended();
    return ptrCopy.release();
}


// The member templates are defined in this source, so a further entry type needs its own line
// here.
template class MapVocabulary<std::string>;
template class MapVocabulary<QualifiedNameEntry>;

} } // namespace Tarvo::FastInfoset
