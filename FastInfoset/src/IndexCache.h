#ifndef Tarvo_FastInfoset_IndexCache_INCLUDED
#define Tarvo_FastInfoset_IndexCache_INCLUDED

#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/Hash.h"
#include "Tarvo/ProbeTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {
namespace Internal {

// The word loads and compare of the hash, for the cache and the writer.
using Tarvo::HashDetail::load32;
using Tarvo::HashDetail::load64;
using Tarvo::sameOctets;

} // namespace Internal


/// The indices the writer gave or found for strings and names, found again
/// by content with one probe that compares hashes before octets. The
/// vocabulary's own lookup costs a hash, a probe and a compare per table, and
/// a name takes four of them; names and short values repeat all the time.
///
/// A key is a kind (a string table's ID, or ELEMENT_NAMES / ATTRIBUTE_NAMES)
/// with a prefix, a namespace name and a local name; a string is a key with
/// an empty prefix and namespace name. The cache holds only indices the
/// vocabulary holds, so a miss is asked of the vocabulary unless the cache
/// knows the whole table (see enterNew()), and it is cleared when the
/// working vocabulary is replaced, cut back or handed out for changes. The
/// key octets are copied into blocks of its own, which stay until it is
/// cleared; the strings of a known table are found by slots of their own
/// on the table's copies.

/// A key's kind and parts; a string's key has its octets as local name.
/// Parts are given as octets and lengths, so that the empty prefix and
/// namespace name of a string key cost nothing.
struct IndexCacheKey
{
    std::uint32_t hash;  // the top half of the key's hash, odd: never 0
    std::uint64_t shape; // the kind and the part sizes, compared at once
    const char*   parts[3]; // prefix, namespace name, local name
    std::size_t   sizes[3];
};


class IndexCache
{
public:
    typedef IndexCacheKey Key;

    /// What find() returns for a key the cache does not hold.
    static constexpr unsigned int NOT_INDEXED = 0xFFFFFFFFu;
    /// The kinds of the two name tables; the string tables are their IDs.
    enum { ELEMENT_NAMES = 10, ATTRIBUTE_NAMES = 11 };
    static constexpr std::size_t FIRST_SLOTS = 128; // a power of two: a short document fills few
    // A run of colliding keys longer than this is not searched further:
    // the vocabulary answers them instead, so no input makes the cache slow.
    static constexpr unsigned int MAX_PROBES = 32;

    IndexCache(): _slots(FIRST_SLOTS), _pFree(nullptr), _free(0) {}

    [[gnu::always_inline]] static Key key(unsigned int kind, const char* data, std::size_t size)
    {
        return Key{tag(Tarvo::hash(data, size, kind + 1)), kind | (std::uint64_t(size) << 4), {nullptr, nullptr, data},
                   {0, 0, size}};
    }

    [[gnu::always_inline]] static Key key(unsigned int kind, const std::string& prefix, const std::string& uri, const std::string& localName)
    {
        // Empty parts, the usual prefix and namespace, cost nothing to hash.
        std::uint64_t h = Tarvo::hash(localName.data(), localName.size(), kind + 1);
        if (!uri.empty()) h = Tarvo::hash(uri.data(), uri.size(), h ^ 0x5555);
        if (!prefix.empty()) h = Tarvo::hash(prefix.data(), prefix.size(), h ^ 0xAAAA);
        return Key{tag(h), shape(kind, prefix.size(), uri.size(), localName.size()),
                   {prefix.data(), uri.data(), localName.data()}, {prefix.size(), uri.size(), localName.size()}};
    }

    /// The index cached for key, or NOT_INDEXED.
    [[gnu::always_inline]] unsigned int find(const Key& key) const
    {
        const Slot* pSlot = findSlot(key);
        return pSlot ? pSlot->index : NOT_INDEXED;
    }

    /// The index of the attribute name (prefix, uri, localName) when it is
    /// the one the last element named by the index element had at position,
    /// or NOT_INDEXED. Sibling elements of one name mostly have the same
    /// attributes in the same order, and a compare costs less than a hash.
    [[gnu::always_inline]] unsigned int rememberedAttribute(unsigned int element, std::size_t position,
                                                            const std::string& prefix, const std::string& uri,
                                                            const std::string& localName) const
    {
        const std::size_t i = element * REMEMBERED + position;
        if (position >= REMEMBERED || i >= _remembered.size()) return NOT_INDEXED;
        const Remembered& r = _remembered[i];
        if (r.shape != shape(ATTRIBUTE_NAMES, prefix.size(), uri.size(), localName.size())) return NOT_INDEXED;
        const char* p = r.pKey;
        if (!prefix.empty() && !Internal::sameOctets(p, prefix.data(), prefix.size())) return NOT_INDEXED;
        p += prefix.size();
        if (!uri.empty() && !Internal::sameOctets(p, uri.data(), uri.size())) return NOT_INDEXED;
        return Internal::sameOctets(p + uri.size(), localName.data(), localName.size()) ? r.index : NOT_INDEXED;
    }

    /// find() for an attribute name, remembering it for rememberedAttribute().
    unsigned int findAttribute(const Key& key, unsigned int element, std::size_t position)
    {
        const Slot* pSlot = findSlot(key);
        if (!pSlot) return NOT_INDEXED;
        if (position < REMEMBERED && element < REMEMBERED_ELEMENTS)
        {
            const std::size_t i = element * REMEMBERED + position;
            if (i >= _remembered.size()) _remembered.resize((element + 1) * REMEMBERED);
            _remembered[i] = Remembered{pSlot->shape, pSlot->pKey, pSlot->index};
        }
        return pSlot->index;
    }

    /// Caches index for key, which find() did not know; the cache's copy of
    /// the key's octets, or nullptr when the key is not cached (and may be
    /// for an empty key, which has no octets to copy).
    const char* insert(const Key& key, unsigned int index)
    {
        const std::size_t length = key.sizes[0] + key.sizes[1] + key.sizes[2];
        if (length > MAX_KEY || key.shape == UNCACHED) return nullptr;
        Slot* pSlot = _slots.insert(Slot{key.hash, index, key.shape, nullptr});
        if (!pSlot) return nullptr;
        char* pKey;
        try
        {
            pKey = allocate(length);
        }
        catch (...)
        {
            _slots.vacate(pSlot);
            throw;
        }
        char* p = pKey;
        for (int part = 0; part < 3; ++part)
        {
            if (key.sizes[part] == 0) continue;
            std::memcpy(p, key.parts[part], key.sizes[part]);
            p += key.sizes[part];
        }
        pSlot->pKey = pKey;
        return pKey;
    }

    /// Whether every key cached since the last clear() is still held.
    bool lossless() const { return _slots.lossless(); }

    // Attribute values and character chunks bring most of a document's new
    // entries. While the cache knows every entry of such a table, it finds
    // the table's strings by slots of its own that hold only a tag and an
    // index (the octets are the table's), a miss is a new string, stored
    // with Vocabulary::append() without the table's look-up, and once the
    // table is full a miss is a literal: the table is never asked, and a
    // writer with full tables holds little more than a reader.

    /// From now on the cache knows every entry of table, the string table
    /// of kind (it holds only the empty string): kind is ATTRIBUTE_VALUE or
    /// CONTENT_CHARACTER_CHUNK, and table takes entries up to index
    /// limit - 1. Until clear() or forgetTables().
    void knowTable(unsigned int kind, const Vocabulary<std::string>* table, std::uint32_t limit)
    {
        // The slots are empty: forgotten since they were last used, or new.
        Known& known = _known[knownPosition(kind)];
        known.pTable = table;
        known.limit = limit;
    }

    /// Whether the cache knows every entry of the table of kind.
    [[gnu::always_inline]] bool knowsTable(unsigned int kind) const
    {
        const int position = knownPosition(kind);
        return position >= 0 && _known[position].pTable != nullptr;
    }

    /// find() for a string key of a kind whose table the cache knows.
    [[gnu::always_inline]] unsigned int findKnown(const Key& key) const
    {
        const Known& known = _known[knownPosition(key.shape & 15)];
        const KnownSlot* pSlot = known.slots.find(key.hash, [&](const KnownSlot& slot) __attribute__((always_inline)) {
            return slot.pValue->size() == key.sizes[2] && Internal::sameOctets(slot.pValue->data(), key.parts[2], key.sizes[2]);
        });
        return pSlot ? pSlot->index : NOT_INDEXED;
    }

    /// For a string key that findKnown() missed: enters it into table, the
    /// table of its kind, and gives its index, with existed true for the
    /// empty string (the entry the table held before); NOT_INDEXED, with
    /// existed false, when the table is full: the string is written as a
    /// literal.
    unsigned int enterNew(const Key& key, Vocabulary<std::string>& table, bool& existed)
    {
        Known& known = _known[knownPosition(key.shape & 15)];
        // The table the cache knew may have been made for the change since.
        known.pTable = &table;
        const std::size_t size = table.entries().size();
        existed = key.sizes[2] == 0;
        if (!existed && size >= known.limit) return NOT_INDEXED;
        if (existed)
        {
            known.slots.insert(KnownSlot{key.hash, 0, &table.entries()[0]});
            return 0;
        }
        const std::uint32_t idx = static_cast<std::uint32_t>(size);
        // The slot first, so that a failure to store the string leaves both
        // as they were: the table never holds an entry the cache lacks.
        KnownSlot* pSlot = known.slots.insert(KnownSlot{key.hash, idx, nullptr});
        try
        {
            pSlot->pValue = &table.append(key.parts[2], key.sizes[2]);
        }
        catch (...)
        {
            known.slots.vacate(pSlot);
            throw;
        }
        return idx;
    }

    /// The cache no longer knows any table whole: the caller may change
    /// them, or look them up itself (after Vocabulary::indexAppended()).
    void forgetTables()
    {
        for (Known& known: _known) forget(known);
    }

    void clear()
    {
        if (_slots.size() > 0) reset();
        forgetTables();
    }

private:
    struct Slot // 24 octets: a full table holds a few million
    {
        std::uint32_t hash = 0; // 0: free
        std::uint32_t index = 0;
        std::uint64_t shape = 0;
        const char*   pKey = nullptr; // the key's parts, one after another
    };

    /// The slot tag of a hash: its top half, whose top bits pick the home slot.
    [[gnu::always_inline]] static std::uint32_t tag(std::uint64_t h)
    {
        return static_cast<std::uint32_t>(h >> 32) | 1u;
    }

    static const std::size_t BLOCK = 64 * 1024;   // key octets per block
    static const std::size_t MAX_KEY = 1u << 30;
    static const std::size_t MAX_PART = 1u << 20;            // longest name part in a shape
    static const std::uint64_t UNCACHED = ~std::uint64_t(0); // the shape of a key never cached
    static const std::size_t REMEMBERED = 8;            // attributes remembered per element name
    static const unsigned int REMEMBERED_ELEMENTS = 4096; // element names with remembered attributes

    /// An attribute name as a slot held it: slots move when the table grows, their keys do not.
    struct Remembered
    {
        std::uint64_t shape; // 0: nothing remembered
        const char*   pKey;
        std::uint32_t index;
    };

    /// A name's kind and part sizes in one word; UNCACHED for parts too long for it.
    static std::uint64_t shape(unsigned int kind, std::size_t prefixSize, std::size_t uriSize, std::size_t localNameSize)
    {
        if (prefixSize >= MAX_PART || uriSize >= MAX_PART || localNameSize >= MAX_PART) return UNCACHED;
        return kind | (std::uint64_t(localNameSize) << 4) | (std::uint64_t(uriSize) << 24) | (std::uint64_t(prefixSize) << 44);
    }

    struct KnownSlot // a string of a known table: its tag, index and value
    {
        std::uint32_t      hash = 0; // 0: free
        std::uint32_t      index = 0;
        const std::string* pValue = nullptr; // the table's, which never moves
    };

    struct Known
    {
        Known(): pTable(nullptr), limit(0), slots(FIRST_KNOWN_SLOTS) {}
        const Vocabulary<std::string>* pTable; // null: not known
        std::uint32_t limit;
        // Every probe runs to the string or a free slot, as in the table
        // itself: the cache must hold every entry to know the table.
        Tarvo::ProbeTable<KnownSlot> slots;
    };

    static constexpr std::size_t FIRST_KNOWN_SLOTS = 16; // growing from here costs little

    static void forget(Known& known)
    {
        // Emptied, the slots stay for the next document of a kept writer.
        if (known.pTable) known.slots.empty();
        known.pTable = nullptr;
    }

    /// The tables knowTable() takes: attribute values, character chunks.
    [[gnu::always_inline]] static int knownPosition(unsigned int kind)
    {
        return kind == DocumentVocabulary::ATTRIBUTE_VALUE ? 0 : kind == DocumentVocabulary::CONTENT_CHARACTER_CHUNK ? 1 : -1;
    }

    [[gnu::always_inline]] const Slot* findSlot(const Key& key) const
    {
        return _slots.find(key.hash, [&](const Slot& slot) __attribute__((always_inline)) { return matches(slot, key); });
    }

    [[gnu::always_inline]] static bool matches(const Slot& slot, const Key& key)
    {
        if (slot.shape != key.shape) return false;
        // Empty parts, mostly prefix and namespace name, are not compared.
        const char* p = slot.pKey;
        for (int part = 0; part < 2; ++part)
        {
            if (key.sizes[part] != 0 && !Internal::sameOctets(p, key.parts[part], key.sizes[part])) return false;
            p += key.sizes[part];
        }
        return Internal::sameOctets(p, key.parts[2], key.sizes[2]);
    }

    void reset()
    {
        // A kept writer fills the cache again document after document: the
        // slots keep their count where it was used, and the first block of
        // key octets serves again.
        _slots.empty();
        _ownBlocks.clear();
        if (_blocks.size() > 1) _blocks.resize(1);
        _pFree = _blocks.empty() ? nullptr : _blocks.front().get();
        _free = _blocks.empty() ? 0 : BLOCK;
        _remembered.clear();
    }

    char* allocate(std::size_t length)
    {
        if (length > _free)
        {
            // A key longer than a quarter block gets a block of its own, so that blocks stay well used.
            // The block is owned before the list grows, which may fail.
            const bool own = length > BLOCK / 4;
            std::unique_ptr<char[]> block(new char[own ? length : BLOCK]);
            std::vector<std::unique_ptr<char[]>>& blocks = own ? _ownBlocks : _blocks;
            blocks.push_back(std::move(block));
            if (own) return blocks.back().get();
            _pFree = blocks.back().get();
            _free = BLOCK;
        }
        char* p = _pFree;
        _pFree += length;
        _free -= length;
        return p;
    }

    // A key whose slot a grow drops stays answered by the vocabulary.
    Tarvo::ProbeTable<Slot, MAX_PROBES>  _slots;
    std::vector<std::unique_ptr<char[]>> _blocks;    // BLOCK octets each, the last one being filled
    std::vector<std::unique_ptr<char[]>> _ownBlocks; // a long key each
    char*                                _pFree;
    std::size_t                          _free;
    std::vector<Remembered>              _remembered; // REMEMBERED per element name index
    Known                                _known[2]; // by knownPosition()
};



} } // namespace Tarvo::FastInfoset

#endif
