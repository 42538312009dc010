/*
 * Numbers distinct values in order of first entry and finds them both ways: the map leads from
 * value to index, the inherited _index list from index to value. New values enter both through
 * index(), which keeps a value's number equal to its position in the list.
 */
#ifndef Tarvo_FastInfoset_MapVocabulary_INCLUDED
#define Tarvo_FastInfoset_MapVocabulary_INCLUDED

#include "Tarvo/FastInfoset/QualifiedNameEntry.h"
#include "Tarvo/FastInfoset/Vocabulary.h"

#include <map>
#include <memory>
#include <string>

namespace Tarvo {
namespace FastInfoset {

/// A vocabulary table that finds values through an ordered map: logarithmic
/// lookups and no capacity limit. Strings are ordered byte-wise.
template <class T>
class MapVocabulary: public Vocabulary<T>
{
public:
    /// capacity is accepted and ignored; the placeholder is entered.
    explicit MapVocabulary(unsigned long capacity = 0)
    {
        (void) capacity;
        bool existed;
        index(T(), existed);
    }

    unsigned int index(const T& value, bool& existed) override
    {
        // The size is read before the insertion, so a new value gets the next number: 3 when three
        // are held. For a duplicate, emplace changes nothing and result.first is the earlier
        // entry.
        const auto result = _map.emplace(value, static_cast<unsigned int>(_map.size()));
        existed = !result.second;
        if (!existed) this->_index.push_back(value);
        return result.first->second;
    }

    unsigned int exists(const T& value, bool& existed) const override
    {
        const auto it = _map.find(value);
        existed = it != _map.end();
        return existed ? it->second : Vocabulary<T>::NOT_FOUND;
    }

    const T& value(unsigned int idx) const override { return this->_index.at(idx); }
    std::size_t size() const override { return _map.size(); }
    bool empty() const override { return _map.empty(); }

    Vocabulary<T>* subtract(const Vocabulary<T>& other) const override
    {
        // Starts empty, so the remaining values are renumbered from 0: "", "a", "b" minus "", "a"
        // leaves "b" at index 0.
        std::unique_ptr<MapVocabulary> ptrResult(new MapVocabulary(NoPlaceholder()));
        bool existed;
        for (std::size_t i = 0; i < this->_index.size(); ++i)
        {
            const T& v = this->_index.at(i);
            other.exists(v, existed);
            if (!existed) ptrResult->index(v, existed);
        }
        return ptrResult.release();
    }

    Vocabulary<T>* clone() const override
    {
        // Entering the values in index order reproduces their indices, even for a subtract()
        // result whose index 0 is not the placeholder.
        std::unique_ptr<MapVocabulary> ptrResult(new MapVocabulary(NoPlaceholder()));
        bool existed;
        for (std::size_t i = 0; i < this->_index.size(); ++i)
            ptrResult->index(this->_index.at(i), existed);
        return ptrResult.release();
    }

private:
    struct NoPlaceholder {};
    explicit MapVocabulary(NoPlaceholder) {}

    std::map<T, unsigned int> _map; // value -> index
};

extern template class MapVocabulary<std::string>;
extern template class MapVocabulary<QualifiedNameEntry>;

} } // namespace Tarvo::FastInfoset

#endif
