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

/// A vocabulary table with an open-addressing hash table of fixed capacity
/// (linear probing). It holds at most capacity entries, the placeholder
/// included; one more new value throws PoolOverflowException ("Vocabulary
/// hash table full").
template <class T>
class HashVocabulary: public Vocabulary<T>
{
public:
    /// capacity is the number of slots, at least 1; the placeholder is entered.
    explicit HashVocabulary(unsigned long capacity):
        _slots(capacity, FREE), _capacity(static_cast<std::uint32_t>(capacity))
    {
        tarvo_assert(capacity >= 1);
        bool existed;
        index(T(), existed);
    }

    unsigned int index(const T& value, bool& existed) override
    {
        const std::size_t slot = findSlot(value);
        if (slot == _capacity) throw Tarvo::PoolOverflowException("Vocabulary hash table full");
        if (_slots[slot] != FREE)
        {
            existed = true;
            return _slots[slot];
        }
        existed = false;
        const unsigned int idx = static_cast<unsigned int>(this->_index.size());
        this->_index.push_back(value);
        _slots[slot] = idx;
        return idx;
    }

    unsigned int exists(const T& value, bool& existed) const override
    {
        const std::size_t slot = findSlot(value);
        existed = slot != _capacity && _slots[slot] != FREE;
        return existed ? _slots[slot] : Vocabulary<T>::NOT_FOUND;
    }

    const T& value(unsigned int idx) const override
    {
        tarvo_assert(this->_index.size() > idx);
        return this->_index.at(idx);
    }

    std::size_t size() const override { return this->_index.size(); }
    bool empty() const override { return this->_index.empty(); }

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
    struct NoPlaceholder {};

    HashVocabulary(unsigned long capacity, NoPlaceholder):
        _slots(capacity, FREE), _capacity(static_cast<std::uint32_t>(capacity))
    {
    }
    HashVocabulary(const HashVocabulary& other):
        Vocabulary<T>(other), _slots(other._slots), _capacity(other._capacity)
    {
    }

    /// The slot that holds value, or the free slot where it belongs;
    /// _capacity when every slot holds another value.
    std::size_t findSlot(const T& value) const
    {
        std::size_t h = VocabularyHash::of(value) % _capacity;
        for (std::uint32_t c = 0; c <= _capacity; ++c)
        {
            const std::uint32_t idx = _slots[h];
            if (idx == FREE || this->_index.at(idx) == value) return h;
            if (++h == _capacity) h = 0;
        }
        return _capacity;
    }

    std::vector<std::uint32_t> _slots;    // index stored in each slot, or FREE
    std::uint32_t              _capacity; // number of slots
};

extern template class HashVocabulary<std::string>;
extern template class HashVocabulary<QualifiedNameEntry>;

} } // namespace Tarvo::FastInfoset

#endif
