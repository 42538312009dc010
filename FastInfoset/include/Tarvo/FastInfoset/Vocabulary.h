#ifndef Tarvo_FastInfoset_Vocabulary_INCLUDED
#define Tarvo_FastInfoset_Vocabulary_INCLUDED

#include "Tarvo/Config.h"
#include "Tarvo/FastInfoset/VerbTable.h"

#include <cstddef>
#include <utility>

namespace Tarvo {
namespace FastInfoset {

/// A vocabulary table: values numbered in insertion order from 0, never
/// removed or renumbered. A table made by a constructor holds a placeholder
/// (the empty string, or the name (0, 0, 0)) at index 0, so real entries start
/// at index 1.
template <class T>
class Vocabulary
{
public:
    /// What exists() returns for an absent value.
    static constexpr unsigned int NOT_FOUND = 0xFFFFFFFFu;

    virtual ~Vocabulary() {}

    Vocabulary& operator=(const Vocabulary&) = delete;

    /// The index of value, entering it first where the table looks values up
    /// and does not hold it yet; existed tells which. A table that looks up
    /// finds or enters with one look-up: a caller asks this, not exists() first.
    virtual unsigned int index(const T& value, bool& existed) = 0;
    /// The index of value without adding it; NOT_FOUND with existed false when absent.
    virtual unsigned int exists(const T& value, bool& existed) const = 0;
    /// Value number idx; an idx beyond the table is refused, never read.
    virtual const T& value(unsigned int idx) const = 0;
    /// Number of entries, the placeholder included.
    virtual std::size_t size() const = 0;
    virtual bool empty() const = 0;
    /// A new table (the caller's) with the values of this one that other lacks,
    /// in this table's order, numbered from 0.
    virtual Vocabulary<T>* subtract(const Vocabulary<T>& other) const = 0;
    /// A new table (the caller's) with identical indices.
    virtual Vocabulary<T>* clone() const = 0;
    /// Drops the entries from index size on, as if they had never been
    /// entered, in time proportional to their number, so that a kept writer
    /// starts its next document from the tables it started the last one
    /// with. False, with nothing changed, where the kind of table cannot.
    virtual bool truncate(std::size_t size)
    {
        (void)size;
        return false;
    }

    /// The values the table stores, in index order; size() is their number.
    const VerbTable<T>& entries() const { return _index; }

    /// Stores a value made of args as entry size() without looking it up,
    /// for a caller that knows the table lacks it and can take it (a
    /// HashVocabulary below its capacity): a writer that already knows every
    /// entry saves the table's hashing. A table that finds values by hash
    /// hashes such entries at its next index(), copy or indexAppended();
    /// until then exists()
    /// compares them one by one, so that a const table never changes. The
    /// stored value, which stays where it is while the table grows.
    template <class... Args>
    const T& append(Args&&... args)
    {
        return _index.emplace_back(std::forward<Args>(args)...);
    }

    /// Makes what append() stored quick to find: a table that finds values
    /// by hash hashes it now rather than at its next index().
    virtual void indexAppended() {}

protected:
    Vocabulary() {}
    Vocabulary(const Vocabulary& other): _index(other._index) {}

    /// Enters into result, in this table's order, the values other lacks:
    /// the work of subtract(), whatever kind of table result is.
    void enterMissing(const Vocabulary<T>& other, Vocabulary<T>& result) const
    {
        bool existed;
        for (std::size_t i = 0; i < _index.size(); ++i)
        {
            const T& v = _index.at(i);
            other.exists(v, existed);
            if (!existed) result.index(v, existed);
        }
    }

    /// exists() of a table that finds values by slots {hash, index} which
    /// hold the entries up to slotted - 1: the index the slot found holds,
    /// else that of value among the entries append() stored after them.
    template <class Slot>
    unsigned int slotOrAppended(const Slot* pSlot, std::size_t slotted, const T& value, bool& existed) const
    {
        existed = true;
        if (pSlot) return pSlot->index;
        for (std::size_t i = slotted; i < _index.size(); ++i)
        {
            if (_index.at(i) == value) return static_cast<unsigned int>(i);
        }
        existed = false;
        return NOT_FOUND;
    }

    VerbTable<T> _index; // the values in index order
};


} } // namespace Tarvo::FastInfoset

#endif
