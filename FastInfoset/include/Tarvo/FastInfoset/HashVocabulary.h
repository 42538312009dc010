#ifndef Tarvo_FastInfoset_HashVocabulary_INCLUDED
#define Tarvo_FastInfoset_HashVocabulary_INCLUDED

#include "Tarvo/Bugcheck.h"
#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/QualifiedNameEntry.h"
#include "Tarvo/FastInfoset/Vocabulary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

/// Hash positions of the values a HashVocabulary holds.
struct VocabularyHash
{
    static std::size_t of(const std::string& value);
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
        _slots(FIRST_SLOTS, Slot{FREE, 0}), _capacity(static_cast<std::uint32_t>(capacity))
    {
        tarvo_assert(capacity >= 1);
        bool existed;
        index(T(), existed);
    }

    unsigned int index(const T& value, bool& existed) override
    {
        const std::uint32_t tag = tagOf(value);
        const std::size_t slot = findSlot(value, tag);
        if (_slots[slot].index != FREE)
        {
            existed = true;
            return _slots[slot].index;
        }
        if (this->_index.size() >= _capacity) throw Tarvo::PoolOverflowException("Vocabulary hash table full");
        existed = false;
        const unsigned int idx = static_cast<unsigned int>(this->_index.size());
        this->_index.push_back(value);
        _slots[slot] = Slot{idx, tag};
        if (2 * this->_index.size() > _slots.size()) grow();
        return idx;
    }

    unsigned int exists(const T& value, bool& existed) const override
    {
        const std::size_t slot = findSlot(value, tagOf(value));
        existed = _slots[slot].index != FREE;
        return existed ? _slots[slot].index : Vocabulary<T>::NOT_FOUND;
    }

    const T& value(unsigned int idx) const override
    {
        tarvo_assert(this->_index.size() > idx);
        return this->_index.at(idx);
    }

    std::size_t size() const override { return this->_index.size(); }
    bool empty() const override { return this->_index.empty(); }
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

    Vocabulary<T>* clone() const override { return new HashVocabulary(*this); }

private:
    static constexpr std::uint32_t FREE = 0xFFFFFFFFu;
    static constexpr std::size_t FIRST_SLOTS = 64; // a power of two
    struct NoPlaceholder {};

    HashVocabulary(unsigned long capacity, NoPlaceholder):
        _slots(FIRST_SLOTS, Slot{FREE, 0}), _capacity(static_cast<std::uint32_t>(capacity))
    {
    }
    HashVocabulary(const HashVocabulary& other):
        Vocabulary<T>(other), _slots(other._slots), _capacity(other._capacity), _shift(other._shift)
    {
    }

    struct Slot
    {
        std::uint32_t index; // or FREE
        std::uint32_t tag;   // the top bits of the value's mixed hash
    };

    /// The value's hash, mixed so that one with weak low bits spreads as
    /// well, kept in its slot: growing needs no hashing, and a probe
    /// compares values only when their tags agree.
    static std::uint32_t tagOf(const T& value)
    {
        return static_cast<std::uint32_t>(
            (static_cast<std::uint64_t>(VocabularyHash::of(value)) * 0x9E3779B97F4A7C15ull) >> 32);
    }

    /// The slot that holds value, or the free slot where it belongs; the
    /// table is never more than half full, so there is one.
    std::size_t findSlot(const T& value, std::uint32_t tag) const
    {
        const std::size_t mask = _slots.size() - 1;
        std::size_t h = tag >> _shift;
        for (;;)
        {
            const Slot& slot = _slots[h];
            if (slot.index == FREE || (slot.tag == tag && this->_index.at(slot.index) == value)) return h;
            h = (h + 1) & mask;
        }
    }

    void grow()
    {
        std::vector<Slot> old(2 * _slots.size(), Slot{FREE, 0});
        old.swap(_slots);
        --_shift;
        const std::size_t mask = _slots.size() - 1;
        for (const Slot& slot: old)
        {
            if (slot.index == FREE) continue;
            std::size_t h = slot.tag >> _shift;
            while (_slots[h].index != FREE) h = (h + 1) & mask;
            _slots[h] = slot;
        }
    }

    std::vector<Slot> _slots;      // a power of two of them
    std::uint32_t     _capacity;   // most entries the table takes
    unsigned int      _shift = 26; // a tag's top bits select the home slot: 32 - log2(_slots.size())
};

extern template class HashVocabulary<std::string>;
extern template class HashVocabulary<QualifiedNameEntry>;

} } // namespace Tarvo::FastInfoset

#endif
