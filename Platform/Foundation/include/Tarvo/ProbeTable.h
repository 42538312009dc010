#ifndef Tarvo_Foundation_ProbeTable_INCLUDED
#define Tarvo_Foundation_ProbeTable_INCLUDED

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace Tarvo {

/// The slots of an open-addressing hash table with linear probing; what a
/// slot holds beside its hash is the owner's. Slot is a default-constructible
/// struct with an unsigned member hash: 0 marks a free slot, so the owner
/// gives every key a non-zero hash (hash | 1 serves). A hash's home slot is
/// taken from its high bits, which Tarvo::hash mixes best.
///
/// The slot count is a power of two, and doubles before a slot is taken that
/// would make the table more than half full. With maxProbes 0 every probe
/// runs to the key or a free slot, and every key is kept. Otherwise a probe
/// gives up after maxProbes slots, so that no crowd of colliding keys makes
/// a lookup slow: a key with no free slot within reach is not kept, and
/// growing drops the keys that no longer find one (lossless() turns false).
/// The owner must then be able to answer for a key the table does not hold.
/// Growing moves slots: pointers into the table hold until the next place().
/// A same predicate given to find() and locate() is best an inlined lambda
/// (__attribute__((always_inline)) after its parameters): it runs in every probe.
template <class Slot, unsigned int maxProbes = 0>
class ProbeTable
{
public:
    typedef decltype(Slot::hash) Hash;

    /// firstSlots is a power of two, at least 2.
    explicit ProbeTable(std::size_t firstSlots): _firstSlots(firstSlots)
    {
        clear();
    }

    /// The slot that holds the key of hash h for which same(slot) is true,
    /// or nullptr; same is asked only of slots of hash h.
    template <class Same>
    [[gnu::always_inline]] const Slot* find(Hash h, Same same) const
    {
        std::size_t i = home(h);
        for (unsigned int probes = 0; probes < MAX_PROBES; ++probes)
        {
            const Slot& slot = _slots[i];
            if (slot.hash == h && same(slot)) return &slot;
            if (slot.hash == 0) return nullptr;
            i = (i + 1) & _mask;
        }
        return nullptr;
    }

    template <class Same>
    [[gnu::always_inline]] Slot* find(Hash h, Same same)
    {
        return const_cast<Slot*>(static_cast<const ProbeTable&>(*this).find(h, same));
    }

    /// find() that, on a miss, returns the free slot where the key belongs
    /// (its hash is 0) instead, or nullptr when there is none within reach.
    template <class Same>
    [[gnu::always_inline]] Slot* locate(Hash h, Same same)
    {
        std::size_t i = home(h);
        for (unsigned int probes = 0; probes < MAX_PROBES; ++probes)
        {
            Slot& slot = _slots[i];
            if (slot.hash == 0 || (slot.hash == h && same(slot))) return &slot;
            i = (i + 1) & _mask;
        }
        return nullptr;
    }

    /// Puts slot, for a key the table does not hold, into pFree (a free
    /// slot locate() returned, or nullptr) or, when the table grows first,
    /// wherever it belongs then; the slot it went to, or nullptr when it
    /// found no free one within reach and is not kept.
    Slot* place(Slot* pFree, const Slot& slot)
    {
        if (2 * (_count + 1) > _slots.size())
        {
            grow();
            pFree = freeSlot(slot.hash);
        }
        if (!pFree) return nullptr;
        *pFree = slot;
        if (_count < TRACKED) _taken[_count] = static_cast<std::uint32_t>(pFree - _slots.data());
        ++_count;
        return pFree;
    }

    /// place() after a miss of find().
    Slot* insert(const Slot& slot) { return place(freeSlot(slot.hash), slot); }

    /// Frees the slot the last place() filled, for an owner that could not
    /// complete it: nothing was placed after it, so no probe run passes it.
    void vacate(Slot* pSlot)
    {
        *pSlot = Slot();
        --_count;
    }

    /// Removes the key pSlot holds (a slot find() returned): the keys behind
    /// it in its run move up where they stay reachable, so that the table is
    /// as if the key had never been placed.
    void erase(Slot* pSlot)
    {
        std::size_t hole = static_cast<std::size_t>(pSlot - _slots.data());
        for (std::size_t i = (hole + 1) & _mask; _slots[i].hash != 0; i = (i + 1) & _mask)
        {
            // The key at i may fill the hole unless its home lies after the hole, up to i.
            const std::size_t h = home(_slots[i].hash);
            const bool homeBetween = hole <= i ? (h > hole && h <= i) : (h > hole || h <= i);
            if (homeBetween) continue;
            _slots[hole] = _slots[i];
            hole = i;
        }
        _slots[hole] = Slot();
        --_count;
        _moved = true;
    }

    /// The number of keys held.
    std::size_t size() const { return _count; }
    /// The number of slots.
    std::size_t slots() const { return _slots.size(); }
    /// Whether every key placed since the last clear() is still held.
    bool lossless() const { return _lossless; }

    /// Nothing held, for an owner that fills the table again much as
    /// before: the slot count stays where the keys held now had it, unless
    /// they took less than an eighth of it, so that the next fill grows
    /// only as far as it goes beyond this one. Costs the slot count.
    void empty()
    {
        if (8 * _count < _slots.size() && _slots.size() != _firstSlots)
        {
            clear();
            return;
        }
        // Only the slots taken are written: most are free already, and the
        // first few taken are known.
        if (!_moved && _count <= TRACKED)
        {
            for (std::size_t i = 0; i < _count; ++i) _slots[_taken[i]] = Slot();
        }
        else
        {
            for (Slot& slot: _slots)
            {
                if (slot.hash != 0) slot = Slot();
            }
        }
        _count = 0;
        _moved = false;
        _lossless = true;
    }

    /// Back to the first slot count with nothing held.
    void clear()
    {
        _slots.assign(_firstSlots, Slot());
        setSize(_firstSlots);
        _count = 0;
        _lossless = true;
        _moved = false;
    }

private:
    static constexpr unsigned int HASH_BITS = std::numeric_limits<Hash>::digits;
    static constexpr unsigned int MAX_PROBES = maxProbes ? maxProbes : std::numeric_limits<unsigned int>::max();

    std::size_t home(Hash h) const { return static_cast<std::size_t>(h >> _shift); }

    Slot* freeSlot(Hash h)
    {
        std::size_t i = home(h);
        for (unsigned int probes = 0; probes < MAX_PROBES; ++probes)
        {
            if (_slots[i].hash == 0) return &_slots[i];
            i = (i + 1) & _mask;
        }
        return nullptr;
    }

    void setSize(std::size_t size)
    {
        _mask = size - 1;
        _shift = HASH_BITS;
        for (std::size_t n = size; n > 1; n >>= 1) --_shift;
    }

    void grow()
    {
        std::vector<Slot> old(2 * _slots.size(), Slot());
        old.swap(_slots);
        setSize(_slots.size());
        _count = 0;
        _moved = true;
        for (const Slot& slot: old)
        {
            if (slot.hash == 0) continue;
            Slot* pSlot = freeSlot(slot.hash);
            if (!pSlot)
            {
                _lossless = false;
                continue;
            }
            *pSlot = slot;
            ++_count;
        }
    }

    std::vector<Slot> _slots;
    std::size_t       _firstSlots;
    std::size_t       _mask;
    unsigned int      _shift; // the home slot of a hash is its top bits
    std::size_t       _count;
    bool              _lossless;
    // Where the first TRACKED keys went, for empty(), until a key moves.
    static constexpr std::size_t TRACKED = 8;
    std::uint32_t     _taken[TRACKED];
    bool              _moved;
};

} // namespace Tarvo

#endif
