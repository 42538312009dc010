#ifndef Tarvo_FastInfoset_Vocabulary_INCLUDED
#define Tarvo_FastInfoset_Vocabulary_INCLUDED

#include "Tarvo/Config.h"
#include "Tarvo/FastInfoset/VerbTable.h"

#include <cstddef>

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

    VerbTable<T> _index; // the values in index order
};


} } // namespace Tarvo::FastInfoset

#endif
