#ifndef Tarvo_FastInfoset_VerbTable_INCLUDED
#define Tarvo_FastInfoset_VerbTable_INCLUDED

#include <algorithm>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

/// A growable array of chunks whose elements never move once stored: a
/// reference returned by at() stays valid while the table grows.
///
/// The first chunk holds 32 elements (most tables of a short document stay
/// within it) and every further chunk twice as many as the one before, so
/// the chunk of an index follows from the index alone.
template <class T>
class VerbTable
{
public:
    static constexpr std::size_t FIRST_CHUNK = 32;

    VerbTable(): _used(0), _size(0) {}

    /// Copies every chunk in use; the copy's last chunk gets the source's
    /// capacity, so the copy grows exactly as the source would.
    VerbTable(const VerbTable& other): _used(0), _size(other._size)
    {
        _chunks.reserve(other._used);
        for (std::size_t k = 0; k < other._used; ++k)
        {
            const Chunk& chunk = *other._chunks[k];
            std::unique_ptr<Chunk> ptrCopy(new Chunk);
            ptrCopy->capacity = chunk.capacity;
            ptrCopy->values.reserve(k + 1 == other._used ? chunk.capacity : chunk.values.size());
            ptrCopy->values = chunk.values;
            _chunks.push_back(std::move(ptrCopy));
            ++_used;
        }
    }

    VerbTable& operator=(const VerbTable&) = delete;

    void push_back(const T& value) { emplace_back(value); }

    /// Stores an element made of args at index size(); the stored element.
    template <class... Args>
    const T& emplace_back(Args&&... args)
    {
        if (_used == 0 || _chunks[_used - 1]->values.size() == _chunks[_used - 1]->capacity)
        {
            // A chunk a truncate emptied is taken again before a new one is made.
            if (_used == _chunks.size())
            {
                std::unique_ptr<Chunk> ptrChunk(new Chunk);
                ptrChunk->capacity = _used == 0 ? FIRST_CHUNK : 2 * _chunks[_used - 1]->capacity;
                ptrChunk->values.reserve(ptrChunk->capacity);
                _chunks.push_back(std::move(ptrChunk));
            }
            ++_used;
        }
        std::vector<T>& values = _chunks[_used - 1]->values;
        values.emplace_back(std::forward<Args>(args)...);
        ++_size;
        return values.back();
    }

    /// Drops the elements from index size on, as if they had never been
    /// stored; the chunks stay for what comes next, so that a table that is
    /// cut back and filled again, document after document, allocates
    /// nothing. Nothing when size >= size().
    void truncate(std::size_t size)
    {
        while (_size > size)
        {
            std::vector<T>& values = _chunks[_used - 1]->values;
            const std::size_t drop = std::min(values.size(), _size - size);
            values.erase(values.end() - static_cast<std::ptrdiff_t>(drop), values.end());
            _size -= drop;
            if (values.empty()) --_used;
        }
    }

    /// Element i; throws std::out_of_range ("index out of range") at or beyond size().
    const T& at(std::size_t i) const
    {
        if (i >= _size) throw std::out_of_range("index out of range");
        return (*this)[i];
    }

    /// Element i, for an i below size() that the caller took from the table.
    const T& operator[](std::size_t i) const
    {
        // Chunk k starts at FIRST_CHUNK * (2^k - 1).
        const std::size_t j = i / FIRST_CHUNK + 1;
        const unsigned int k = static_cast<unsigned int>(8 * sizeof(std::size_t) - 1 - __builtin_clzl(j));
        return _chunks[k]->values[i - FIRST_CHUNK * ((std::size_t(1) << k) - 1)];
    }

    std::size_t size() const { return _size; }
    /// True while nothing is stored.
    bool empty() const { return _size == 0; }

private:
    struct Chunk
    {
        std::size_t    capacity;
        std::vector<T> values; // reserved to capacity, never grown beyond it
    };

    std::vector<std::unique_ptr<Chunk>> _chunks; // the first _used in use, the rest empty
    std::size_t                         _used;
    std::size_t                         _size;
};

} } // namespace Tarvo::FastInfoset

#endif
