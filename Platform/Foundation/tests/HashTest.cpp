#include "Tarvo/Hash.h"
#include "Tarvo/ProbeTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

using namespace Tarvo;

TEST(HashTest, IsStableAndSpreads)
{
    // Fixed values, so tables built on the hash lay out the same in every run.
    EXPECT_EQ(0u, hash(""));
    EXPECT_EQ(static_cast<std::size_t>(0x4863FC0EAC2C43CCULL), hash("a"));
    EXPECT_EQ(hash(std::string("a\0b", 3)), hash(std::string("a\0b", 3)));
    EXPECT_NE(hash(std::string("a\0b", 3)), hash("a"));  // octets after a NUL count
    // The string form is the octet form.
    const std::string s("http://www.w3.org/2001/XMLSchema-instance");
    EXPECT_EQ(static_cast<std::size_t>(hash(s.data(), s.size())), hash(s));

    std::set<std::size_t> buckets;
    std::set<std::size_t> tops;
    for (int i = 0; i < 1000; ++i)
    {
        buckets.insert(hash("name" + std::to_string(i)) % 64);
        tops.insert(static_cast<std::size_t>(hash("name" + std::to_string(i)) >> 58));
    }
    EXPECT_EQ(64u, buckets.size());
    EXPECT_EQ(64u, tops.size()); // tables take slots from the high bits
}

TEST(HashTest, EveryOctetCountsAtEveryLength)
{
    // Lengths on each side of the word sizes the hash reads in.
    for (std::size_t n = 1; n <= 40; ++n)
    {
        const std::string base(n, 'x');
        std::set<std::uint64_t> seen{hash(base.data(), n)};
        for (std::size_t i = 0; i < n; ++i)
        {
            std::string changed(base);
            changed[i] = 'y';
            EXPECT_TRUE(seen.insert(hash(changed.data(), n)).second) << "length " << n << ", octet " << i;
        }
        EXPECT_NE(hash(base.data(), n), hash(base.data(), n, 1)) << "the seed counts";
    }
}

namespace {

struct Slot
{
    std::uint64_t hash = 0;
    int           value = 0;
};

/// A hash whose home slot is home in a table of slots slots, odd as keys need.
std::uint64_t at(std::size_t home, std::size_t slots, std::uint64_t low)
{
    unsigned int bits = 0;
    while ((std::size_t(1) << bits) < slots) ++bits;
    return (std::uint64_t(home) << (64 - bits)) | (low << 1) | 1;
}

template <class Table>
const Slot* findValue(const Table& table, std::uint64_t h, int value)
{
    return table.find(h, [&](const Slot& s) { return s.value == value; });
}

} // namespace

TEST(ProbeTableTest, CollidingKeysAreFoundByContent)
{
    ProbeTable<Slot> table(8);
    // Three keys with one hash and one with another hash of the same home slot.
    const std::uint64_t h = at(3, 8, 5);
    ASSERT_NE(nullptr, table.insert(Slot{h, 1}));
    ASSERT_NE(nullptr, table.insert(Slot{h, 2}));
    ASSERT_NE(nullptr, table.insert(Slot{at(3, 8, 6), 3}));
    for (int v = 1; v <= 2; ++v)
    {
        ASSERT_NE(nullptr, findValue(table, h, v));
        EXPECT_EQ(v, findValue(table, h, v)->value);
    }
    EXPECT_EQ(3, findValue(table, at(3, 8, 6), 3)->value);
    EXPECT_EQ(nullptr, findValue(table, h, 3)); // same slot run, other hash
    EXPECT_EQ(nullptr, findValue(table, h, 4));
    // locate() gives the key's slot, or the free slot where it belongs.
    Slot* pFree = table.locate(h, [](const Slot& s) { return s.value == 4; });
    ASSERT_NE(nullptr, pFree);
    EXPECT_EQ(0u, pFree->hash);
    ASSERT_NE(nullptr, table.place(pFree, Slot{h, 4}));
    EXPECT_EQ(4, findValue(table, h, 4)->value);
    EXPECT_EQ(4u, table.size());
    EXPECT_TRUE(table.lossless());
}

TEST(ProbeTableTest, GrowsBeforeItIsMoreThanHalfFullAndKeepsEveryKeyUnbounded)
{
    ProbeTable<Slot> table(4);
    for (int v = 1; v <= 1000; ++v)
    {
        ASSERT_NE(nullptr, table.insert(Slot{hash(std::to_string(v)) | 1, v}));
        EXPECT_LE(2 * table.size(), table.slots());
    }
    // Every key hashed to one home slot still finds its place: no probe limit.
    for (int v = 1001; v <= 1100; ++v) ASSERT_NE(nullptr, table.insert(Slot{at(0, table.slots(), 0), v}));
    for (int v = 1; v <= 1000; ++v) ASSERT_NE(nullptr, findValue(table, hash(std::to_string(v)) | 1, v)) << v;
    for (int v = 1001; v <= 1100; ++v) ASSERT_NE(nullptr, findValue(table, at(0, table.slots(), 0), v)) << v;
    EXPECT_TRUE(table.lossless());
    table.clear();
    EXPECT_EQ(0u, table.size());
    EXPECT_EQ(4u, table.slots());
    EXPECT_EQ(nullptr, findValue(table, hash("1") | 1, 1));
}

TEST(ProbeTableTest, ProbeLimitRefusesAndGrowthDropsKeysOutOfReach)
{
    ProbeTable<Slot, 3> table(16);
    // Three keys of one home slot fill the reach of their probes; a fourth is not kept.
    const std::uint64_t h = at(5, 16, 1);
    for (int v = 1; v <= 3; ++v) ASSERT_NE(nullptr, table.insert(Slot{h, v}));
    EXPECT_EQ(nullptr, table.insert(Slot{h, 4}));
    EXPECT_EQ(nullptr, table.locate(h, [](const Slot& s) { return s.value == 4; }));
    EXPECT_EQ(nullptr, findValue(table, h, 4));
    EXPECT_EQ(3, findValue(table, h, 3)->value);
    EXPECT_TRUE(table.lossless());

    // Growing re-places the keys in slot order. p and q have home slot 15 of
    // 16 (q wraps to slot 0) and 31 of 32; r has home slot 0 and lands in
    // slot 1. In 32 slots q takes 31 and r 0 before p comes: p's two probes
    // find both taken, and p is dropped.
    ProbeTable<Slot, 2> crowded(16);
    const std::uint64_t p = at(31, 32, 1), q = at(31, 32, 2), r = at(0, 32, 3);
    ASSERT_NE(nullptr, crowded.insert(Slot{p, 1}));
    ASSERT_NE(nullptr, crowded.insert(Slot{q, 2}));
    ASSERT_NE(nullptr, crowded.insert(Slot{r, 3}));
    int v = 10;
    for (std::size_t home = 4; home < 14; home += 2) ASSERT_NE(nullptr, crowded.insert(Slot{at(home, 16, 0), v++}));
    EXPECT_EQ(16u, crowded.slots());
    ASSERT_NE(nullptr, crowded.insert(Slot{at(20, 32, 0), v++})); // the ninth grows the table first
    EXPECT_EQ(32u, crowded.slots());
    EXPECT_EQ(nullptr, findValue(crowded, p, 1));
    EXPECT_EQ(2, findValue(crowded, q, 2)->value);
    EXPECT_EQ(3, findValue(crowded, r, 3)->value);
    for (std::size_t home = 4, w = 10; home < 14; home += 2, ++w)
        EXPECT_NE(nullptr, findValue(crowded, at(home, 16, 0), static_cast<int>(w))) << w;
    EXPECT_FALSE(crowded.lossless());
    EXPECT_EQ(8u, crowded.size());
}

TEST(ProbeTableTest, VacateFreesTheLastPlacedSlot)
{
    ProbeTable<Slot> table(8);
    const std::uint64_t h = at(2, 8, 1);
    ASSERT_NE(nullptr, table.insert(Slot{h, 1}));
    Slot* pSlot = table.insert(Slot{h, 2});
    ASSERT_NE(nullptr, pSlot);
    table.vacate(pSlot);
    EXPECT_EQ(1u, table.size());
    EXPECT_EQ(nullptr, findValue(table, h, 2));
    EXPECT_EQ(1, findValue(table, h, 1)->value);
}

TEST(ProbeTableTest, EraseKeepsTheKeysBehindReachable)
{
    // One run of slots 14 to 2 that wraps around: homes 14, 14, 15, 0 and 1.
    ProbeTable<Slot> table(16);
    const std::uint64_t keys[] = {at(14, 16, 1), at(14, 16, 2), at(15, 16, 3), at(0, 16, 4), at(1, 16, 5)};
    for (int v = 0; v < 5; ++v) ASSERT_NE(nullptr, table.insert(Slot{keys[v], v}));
    // Erasing from the middle of the run and across the wrap, each key left is still found.
    for (int gone: {1, 3, 0})
    {
        Slot* pSlot = table.find(keys[gone], [&](const Slot& s) { return s.value == gone; });
        ASSERT_NE(nullptr, pSlot);
        table.erase(pSlot);
        EXPECT_EQ(nullptr, findValue(table, keys[gone], gone));
    }
    EXPECT_EQ(2u, table.size());
    EXPECT_EQ(2, findValue(table, keys[2], 2)->value);
    EXPECT_EQ(4, findValue(table, keys[4], 4)->value);
    // What is left sits where it would had the erased keys never been placed.
    EXPECT_EQ(0u, table.locate(keys[0], [](const Slot&) { return false; })->hash);
    table.erase(table.find(keys[2], [](const Slot& s) { return s.value == 2; }));
    table.erase(table.find(keys[4], [](const Slot& s) { return s.value == 4; }));
    EXPECT_EQ(0u, table.size());
    EXPECT_EQ(nullptr, findValue(table, keys[4], 4));
}

TEST(ProbeTableTest, EmptyKeepsTheSlotCountAWellUsedTableGrewTo)
{
    ProbeTable<Slot> table(16);
    for (int v = 1; v <= 40; ++v) ASSERT_NE(nullptr, table.insert(Slot{at(static_cast<std::size_t>(v), 128, 1), v}));
    ASSERT_EQ(128u, table.slots());
    table.empty();
    EXPECT_EQ(0u, table.size());
    EXPECT_EQ(128u, table.slots()); // 40 of 128 taken: filled again, it needs them
    EXPECT_EQ(nullptr, findValue(table, at(5, 128, 1), 5));
    ASSERT_NE(nullptr, table.insert(Slot{at(5, 128, 1), 50}));
    EXPECT_EQ(50, findValue(table, at(5, 128, 1), 50)->value);
    table.empty();
    EXPECT_EQ(16u, table.slots()); // one of 128: back to the first count
    EXPECT_TRUE(table.lossless());

    // At the first count: the few keys placed, or after an erase moved one, every slot taken.
    for (bool erase: {false, true})
    {
        const std::uint64_t h = at(3, 16, 1);
        for (int v = 1; v <= 3; ++v) ASSERT_NE(nullptr, table.insert(Slot{h, v}));
        if (erase) table.erase(table.find(h, [](const Slot& s) { return s.value == 1; }));
        table.empty();
        EXPECT_EQ(0u, table.size());
        for (int v = 1; v <= 3; ++v) EXPECT_EQ(nullptr, findValue(table, h, v)) << erase << v;
        ASSERT_NE(nullptr, table.insert(Slot{h, 9}));
        EXPECT_EQ(9, findValue(table, h, 9)->value);
        table.empty();
    }
}

TEST(HashTest, SameOctetsTellsEveryDifferenceAtEveryLength)
{
    // Every length the word compares read differently, a difference at every position.
    std::string a;
    for (int i = 0; i < 40; ++i) a += static_cast<char>('a' + i % 26);
    for (std::size_t n = 0; n <= a.size(); ++n)
    {
        std::string b = a;
        EXPECT_TRUE(Tarvo::sameOctets(a.data(), b.data(), n)) << n;
        for (std::size_t i = 0; i < n; ++i)
        {
            b[i] = '#';
            EXPECT_FALSE(Tarvo::sameOctets(a.data(), b.data(), n)) << n << " " << i;
            b[i] = a[i];
        }
    }
}
