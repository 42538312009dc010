#ifndef Tarvo_FastInfoset_HashVocabulary_INCLUDED
#define Tarvo_FastInfoset_HashVocabulary_INCLUDED

#include "Tarvo/Bugcheck.h"
#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/QualifiedNameEntry.h"
#include "Tarvo/FastInfoset/Vocabulary.h"
#include "Tarvo/Hash.h"
#include "Tarvo/ProbeTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

/// Hash positions of the values a HashVocabulary holds.
struct VocabularyHash
{
    static std::size_t of(const std::string& value) { return Tarvo::hash(value); }
    static std::size_t of(const QualifiedNameEntry& value)
    {
        return (value.prefixIndex ^ 1000003u) * (value.namespaceNameIndex ^ 1000003u)
            * (value.localNameIndex ^ 1000003u);
    }
};

/// A vocabulary table with an open-addressing hash table (linear probing).
/// It holds at most capacity entries, the placeholder included; one more new
/// value throws PoolOverflowException ("Vocabulary hash table full").
///
/// The slot table starts small and doubles as the table fills, staying at
/// most half full: a writer builds ten tables per document with capacities
/// up to 65521, and a short document fills few slots of each.
template <class T>
class HashVocabulary: public Vocabulary<T>
{
public:
    /// capacity is the number of entries the table takes, at least 1; the placeholder is entered.
    explicit HashVocabulary(unsigned long capacity):
        _slots(FIRST_SLOTS), _capacity(static_cast<std::uint32_t>(capacity))
    {
        tarvo_assert(capacity >= 1);
        bool existed;
        index(T(), existed);
    }

    unsigned int index(const T& value, bool& existed) override
    {
        if (_slots.size() < this->_index.size()) indexAppended();
        const std::uint32_t tag = tagOf(value);
        Slot* const pSlot = _slots.locate(tag, [&](const Slot& slot) __attribute__((always_inline)) { return this->_index.at(slot.index) == value; });
        if (pSlot->hash != 0)
        {
            existed = true;
            return pSlot->index;
        }
        if (this->_index.size() >= _capacity) throw Tarvo::PoolOverflowException("Vocabulary hash table full");
        existed = false;
        const unsigned int idx = static_cast<unsigned int>(this->_index.size());
        this->_index.push_back(value);
        _slots.place(pSlot, Slot{tag, idx});
        return idx;
    }

    unsigned int exists(const T& value, bool& existed) const override
    {
        const Slot* const pSlot =
            _slots.find(tagOf(value), [&](const Slot& slot) __attribute__((always_inline)) { return this->_index.at(slot.index) == value; });
        return this->slotOrAppended(pSlot, _slots.size(), value, existed);
    }

    bool truncate(std::size_t size) override
    {
        // The last entries leave first: each is found by its own hash; the
        // appended ones have no slot yet.
        for (std::size_t idx = this->_index.size(); idx > size; --idx)
        {
            const std::uint32_t i = static_cast<std::uint32_t>(idx - 1);
            if (i >= _slots.size()) continue;
            Slot* const pSlot = _slots.find(tagOf(this->_index.at(i)), [&](const Slot& slot) { return slot.index == i; });
            tarvo_assert(pSlot != nullptr);
            _slots.erase(pSlot);
        }
        this->_index.truncate(size);
        return true;
    }

    const T& value(unsigned int idx) const override
    {
        tarvo_assert(this->_index.size() > idx);
        return this->_index.at(idx);
    }

    std::size_t size() const override { return this->_index.size(); }
    bool empty() const override { return this->_index.empty(); }

    /// Gives the entries append() stored their slots: the slots hold
    /// entries 0 to _slots.size() - 1, and those after came unhashed.
    void indexAppended() override
    {
        for (std::size_t i = _slots.size(); i < this->_index.size(); ++i)
            _slots.insert(Slot{tagOf(this->_index.at(i)), static_cast<std::uint32_t>(i)});
    }

    /// The number of entries the table takes, the placeholder included.
    std::size_t capacity() const { return _capacity; }

    Vocabulary<T>* subtract(const Vocabulary<T>& other) const override
    {
        std::unique_ptr<HashVocabulary> ptrResult(new HashVocabulary(_capacity, NoPlaceholder()));
        bool existed;
        for (std::size_t i = 0; i < size(); ++i)
        {
            const T& v = this->_index.at(i);
            other.exists(v, existed);
            if (!existed) ptrResult->index(v, existed);
        }
        return ptrResult.release();
    }

    Vocabulary<T>* clone() const override
    {
        std::unique_ptr<HashVocabulary> ptrCopy(new HashVocabulary(*this));
        // A copy is for looking up: it hashes what was appended at once.
        ptrCopy->indexAppended();
        return ptrCopy.release();
    }

private:
    static constexpr std::size_t FIRST_SLOTS = 64; // a power of two
    struct NoPlaceholder {};

    HashVocabulary(unsigned long capacity, NoPlaceholder):
        _slots(FIRST_SLOTS), _capacity(static_cast<std::uint32_t>(capacity))
    {
    }
    HashVocabulary(const HashVocabulary& other):
        Vocabulary<T>(other), _slots(other._slots), _capacity(other._capacity)
    {
    }

    struct Slot
    {
        std::uint32_t hash = 0;  // the top bits of the value's mixed hash, odd; 0: free
        std::uint32_t index = 0;
    };

    /// The value's hash, mixed so that one with weak low bits spreads as
    /// well, kept in its slot: growing needs no hashing, and a probe
    /// compares values only when their tags agree.
    static std::uint32_t tagOf(const T& value)
    {
        return static_cast<std::uint32_t>(
            (static_cast<std::uint64_t>(VocabularyHash::of(value)) * 0x9E3779B97F4A7C15ull) >> 32) | 1u;
    }

    // Every probe runs to the value or a free slot: a vocabulary keeps every entry.
    Tarvo::ProbeTable<Slot> _slots;
    std::uint32_t           _capacity; // most entries the table takes
};

extern template class HashVocabulary<std::string>;
extern template class HashVocabulary<QualifiedNameEntry>;

} } // namespace Tarvo::FastInfoset

#endif
