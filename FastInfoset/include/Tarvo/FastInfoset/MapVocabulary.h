#ifndef Tarvo_FastInfoset_MapVocabulary_INCLUDED
#define Tarvo_FastInfoset_MapVocabulary_INCLUDED

#include "Tarvo/FastInfoset/QualifiedNameEntry.h"
#include "Tarvo/FastInfoset/Vocabulary.h"
#include "Tarvo/ProbeTable.h"

#include <cstdint>
#include <string>

namespace Tarvo {
namespace FastInfoset {

/// A vocabulary table without a capacity limit that finds values by hash:
/// a look-up costs the same at ten entries and at a million, and index()
/// enters a new value with the one probe that missed it.
///
/// The values are stored once, in index order (entries()), as a reader's
/// table stores them. Beside them the table keeps two to four slots of eight
/// octets per value (the slots double before more than half are taken), no
/// more than a string object itself takes: a table of strings holds at most
/// twice what a reader's table of the same strings holds.
template <class T>
class MapVocabulary: public Vocabulary<T>
{
public:
    /// capacity is accepted and ignored; the placeholder is entered.
    explicit MapVocabulary(unsigned long capacity = 0);

    unsigned int index(const T& value, bool& existed) override;
    unsigned int exists(const T& value, bool& existed) const override;
    /// Value number idx; throws std::out_of_range ("index out of range") beyond the table.
    const T& value(unsigned int idx) const override { return this->_index.at(idx); }
    std::size_t size() const override { return this->_index.size(); }
    bool empty() const override { return this->_index.empty(); }
    /// Gives the entries append() stored their slots: the slots hold
    /// entries 0 to _slots.size() - 1, and those after came unhashed.
    void indexAppended() override;

    Vocabulary<T>* subtract(const Vocabulary<T>& other) const override;
    Vocabulary<T>* clone() const override;

private:
    struct NoPlaceholder {};
    explicit MapVocabulary(NoPlaceholder);
    MapVocabulary(const MapVocabulary& other);

    struct Slot
    {
        std::uint32_t hash = 0;  // the high half of the value's hash, odd; 0: free
        std::uint32_t index = 0; // into _index
    };

    // Small: a writer builds ten tables per document, and most stay short.
    static constexpr std::size_t FIRST_SLOTS = 16;

    // Every probe runs to the value or a free slot: the table keeps every entry.
    Tarvo::ProbeTable<Slot> _slots;
};

extern template class MapVocabulary<std::string>;
extern template class MapVocabulary<QualifiedNameEntry>;

} } // namespace Tarvo::FastInfoset

#endif
