// The index cache is internal to the writer: its header is compiled in here.
#include "../src/IndexCache.h"

#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/HashVocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tarvo::FastInfoset;

namespace {

const unsigned int VALUES = DocumentVocabulary::ATTRIBUTE_VALUE;

/// The key of s with its hash replaced by one whose home slot is home among
/// slots slots (low tells such keys apart), as colliding strings would have.
IndexCacheKey keyAt(const std::string& s, std::size_t home, std::size_t slots, std::uint64_t low = 0)
{
    IndexCacheKey key = IndexCache::key(VALUES, s.data(), s.size());
    unsigned int bits = 0;
    while ((std::size_t(1) << bits) < slots) ++bits;
    key.hash = static_cast<std::uint32_t>((std::uint64_t(home) << (32 - bits)) | (low << 1) | 1);
    return key;
}

} // namespace

TEST(IndexCacheTest, KeysAreTheirKindAndEveryPart)
{
    IndexCache cache;
    const std::string p("p"), u("urn:u"), l("name"), none, u2("urn:un"), l2("ame");
    const IndexCacheKey keys[] = {
        IndexCache::key(IndexCache::ELEMENT_NAMES, p, u, l), IndexCache::key(IndexCache::ATTRIBUTE_NAMES, p, u, l),
        IndexCache::key(IndexCache::ELEMENT_NAMES, none, u, l), IndexCache::key(IndexCache::ELEMENT_NAMES, p, none, l),
        IndexCache::key(IndexCache::ELEMENT_NAMES, none, none, l), IndexCache::key(VALUES, l.data(), l.size()),
        // The same octets split differently between the parts.
        IndexCache::key(IndexCache::ELEMENT_NAMES, none, u2, l2)};
    for (unsigned int i = 0; i < 7; ++i) ASSERT_NE(nullptr, cache.insert(keys[i], 100 + i));
    for (unsigned int i = 0; i < 7; ++i) EXPECT_EQ(100 + i, cache.find(keys[i])) << i;
    // A string key and a name key with only a local name are different kinds.
    EXPECT_EQ(IndexCache::NOT_INDEXED, cache.find(IndexCache::key(VALUES, "urn:u", 5)));
    // The cache keeps copies: the caller's octets may change.
    std::string changing("value");
    cache.insert(IndexCache::key(VALUES, changing.data(), changing.size()), 7);
    changing[0] = 'V';
    EXPECT_EQ(7u, cache.find(IndexCache::key(VALUES, "value", 5)));
    EXPECT_EQ(IndexCache::NOT_INDEXED, cache.find(IndexCache::key(VALUES, changing.data(), changing.size())));
    cache.clear();
    EXPECT_EQ(IndexCache::NOT_INDEXED, cache.find(keys[0]));
}

TEST(IndexCacheTest, CollidingKeysAreToldApartByTheirOctets)
{
    IndexCache cache;
    // One hash for every key, of every length the compares read differently.
    const std::vector<std::string> values = {"", "a", "ab", "abcd", "abce", "abcdefgh", "abcdefgi",
                                             "0123456789abcdef", "0123456789abcdeg", std::string(40, 'x'),
                                             std::string(39, 'x') + "y"};
    for (std::size_t i = 0; i < values.size(); ++i)
        cache.insert(keyAt(values[i], 7, IndexCache::FIRST_SLOTS), static_cast<unsigned int>(i));
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(i, cache.find(keyAt(values[i], 7, IndexCache::FIRST_SLOTS))) << values[i];
    EXPECT_EQ(IndexCache::NOT_INDEXED, cache.find(keyAt("abcf", 7, IndexCache::FIRST_SLOTS)));
    EXPECT_TRUE(cache.lossless());
}

TEST(IndexCacheTest, ARunOfCollisionsEndsAtTheProbeLimit)
{
    IndexCache cache;
    std::vector<IndexCacheKey> keys;
    std::vector<std::string> values;
    for (unsigned int i = 0; i <= IndexCache::MAX_PROBES; ++i) values.push_back("v" + std::to_string(i));
    for (const std::string& v: values) keys.push_back(keyAt(v, 100, IndexCache::FIRST_SLOTS));
    for (unsigned int i = 0; i < IndexCache::MAX_PROBES; ++i) ASSERT_NE(nullptr, cache.insert(keys[i], i));
    // One more is not kept, and not found: the vocabulary answers for it.
    EXPECT_EQ(nullptr, cache.insert(keys[IndexCache::MAX_PROBES], IndexCache::MAX_PROBES));
    EXPECT_EQ(IndexCache::NOT_INDEXED, cache.find(keys[IndexCache::MAX_PROBES]));
    for (unsigned int i = 0; i < IndexCache::MAX_PROBES; ++i) EXPECT_EQ(i, cache.find(keys[i]));
    // A key refused is not a key lost: what the cache holds is still all it took.
    EXPECT_TRUE(cache.lossless());
}

TEST(IndexCacheTest, GrowthThatDropsAKeyIsReported)
{
    // MAX_PROBES keys of the last home slot, the last of them wrapped to
    // slot 30, and one of home slot 0 behind them in slot 31. All have the
    // last home slot (or slot 0) of the doubled table too. Growing re-places
    // slots in order: the wrapped keys and the slot-0 key take the doubled
    // table's last slot and slots 0 to 30 before the key in the last slot
    // comes, and that one finds no free slot within its probes.
    const std::size_t slots = IndexCache::FIRST_SLOTS;
    IndexCache cache;
    std::vector<std::string> values;
    for (unsigned int i = 0; i < IndexCache::MAX_PROBES; ++i) values.push_back("w" + std::to_string(i));
    std::vector<IndexCacheKey> wrapped;
    for (unsigned int i = 0; i < IndexCache::MAX_PROBES; ++i)
        wrapped.push_back(keyAt(values[i], 2 * slots - 1, 2 * slots, i));
    for (unsigned int i = 0; i < IndexCache::MAX_PROBES; ++i) ASSERT_NE(nullptr, cache.insert(wrapped[i], i));
    const std::string first("first");
    const IndexCacheKey atZero = keyAt(first, 0, 2 * slots, 99);
    ASSERT_NE(nullptr, cache.insert(atZero, 1000));
    EXPECT_TRUE(cache.lossless());

    // Strings of their own hashes fill the table to half; one more grows it.
    std::vector<std::string> others;
    for (unsigned int i = 0; i < slots; ++i) others.push_back("other" + std::to_string(i));
    std::size_t held = IndexCache::MAX_PROBES + 1;
    for (std::size_t i = 0; held <= slots / 2; ++i)
    {
        if (cache.insert(IndexCache::key(VALUES, others[i].data(), others[i].size()), 2000 + static_cast<unsigned int>(i)))
            ++held;
    }
    EXPECT_FALSE(cache.lossless());
    EXPECT_EQ(IndexCache::NOT_INDEXED, cache.find(wrapped[0]));
    EXPECT_EQ(1000u, cache.find(atZero));
    for (unsigned int i = 1; i < IndexCache::MAX_PROBES; ++i) EXPECT_EQ(i, cache.find(wrapped[i])) << i;
    // Cleared, the cache is whole again.
    cache.clear();
    EXPECT_TRUE(cache.lossless());
}

TEST(IndexCacheTest, AKnownTableTakesNewStringsUpToItsLimitThenWritesLiterals)
{
    IndexCache cache;
    HashVocabulary<std::string> table(4); // the empty string and three more
    EXPECT_FALSE(cache.knowsTable(VALUES));
    cache.knowTable(VALUES, &table, 4);
    ASSERT_TRUE(cache.knowsTable(VALUES));
    EXPECT_FALSE(cache.knowsTable(DocumentVocabulary::LOCAL_NAME)); // only values and chunks are known

    bool existed;
    const std::string empty, a("a"), b(20, 'b'), c("c"), d("d");
    const IndexCacheKey emptyKey = IndexCache::key(VALUES, empty.data(), 0);
    EXPECT_EQ(0u, cache.enterNew(emptyKey, table, existed));
    EXPECT_TRUE(existed);
    EXPECT_EQ(0u, cache.findKnown(emptyKey));
    for (const std::string* p: {&a, &b, &c})
    {
        const IndexCacheKey key = IndexCache::key(VALUES, p->data(), p->size());
        EXPECT_EQ(IndexCache::NOT_INDEXED, cache.findKnown(key));
        const unsigned int idx = cache.enterNew(key, table, existed);
        EXPECT_FALSE(existed);
        EXPECT_EQ(table.size() - 1, idx);
        EXPECT_EQ(*p, table.value(idx));
        EXPECT_EQ(idx, cache.findKnown(key)); // found again on the table's octets
    }
    // The table is full: a new string is a literal, and the table is not changed.
    EXPECT_EQ(IndexCache::NOT_INDEXED, cache.enterNew(IndexCache::key(VALUES, d.data(), d.size()), table, existed));
    EXPECT_FALSE(existed);
    EXPECT_EQ(4u, table.size());
    EXPECT_TRUE(cache.knowsTable(VALUES));
    EXPECT_EQ(2u, cache.findKnown(IndexCache::key(VALUES, b.data(), b.size())));
    // Forgotten, the table answers for itself, by hash once it hashed what it took.
    cache.clear();
    EXPECT_FALSE(cache.knowsTable(VALUES));
    table.indexAppended();
    EXPECT_EQ(2u, table.index(b, existed));
    EXPECT_TRUE(existed);
}

TEST(IndexCacheTest, AKnownTableKeepsStringsOfOneHomeSlotBeyondTheProbeLimit)
{
    // The cache knows a table only while it holds every entry: strings
    // whose hashes collide are all kept, as the table itself keeps them.
    IndexCache cache;
    HashVocabulary<std::string> table(1000);
    cache.knowTable(VALUES, &table, 1000);
    bool existed;
    std::vector<std::string> values;
    for (unsigned int i = 0; i < 2 * IndexCache::MAX_PROBES; ++i) values.push_back("k" + std::to_string(i));
    for (unsigned int i = 0; i < values.size(); ++i)
        ASSERT_EQ(i + 1, cache.enterNew(keyAt(values[i], 3, 64), table, existed));
    EXPECT_TRUE(cache.knowsTable(VALUES));
    for (unsigned int i = 0; i < values.size(); ++i) EXPECT_EQ(i + 1, cache.findKnown(keyAt(values[i], 3, 64))) << i;
    EXPECT_EQ(IndexCache::NOT_INDEXED, cache.findKnown(keyAt("other", 3, 64)));
}
