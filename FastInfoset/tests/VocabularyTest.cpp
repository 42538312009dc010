/*
 * Runs one set of checks over three vocabulary kinds (hash, map and vector), each holding strings
 * and qualified names, then adds tests for behaviour peculiar to the hash and map kinds. A
 * vocabulary numbers values in order of entry, starting with a default-constructed placeholder at
 * index 0, so the first real value gets 1. index() enters or finds a value, append() enters
 * without a look-up, exists() only looks up, and value() goes from index back to value. clone()
 * and subtract() return new tables that the caller owns. The kinds differ on repeats: the vector
 * kind stores a repeated value again, while the other two return its first index.
 */
#include "Tarvo/FastInfoset/HashVocabulary.h"
#include "Tarvo/FastInfoset/MapVocabulary.h"
#include "Tarvo/FastInfoset/VectorVocabulary.h"

#include "Tarvo/Exception.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;

namespace {

// Has no general definition, so a typed test over a further value type needs its own
// specialization here.
template <class T> T valueOf(unsigned int i);
template <> std::string valueOf<std::string>(unsigned int i) { return "v" + std::to_string(i); }
// The third number is i + 1, so values for different i differ and none equals the default (0, 0,
// 0) that serves as placeholder. The first two repeat: 1 gives (1, 1, 2) and 16 gives (1, 1, 17),
// which only the third tells apart.
template <> QualifiedNameEntry valueOf<QualifiedNameEntry>(unsigned int i) { return QualifiedNameEntry(i % 3, i % 5, i + 1); }

// Left undefined, so a vocabulary kind without a specialization below fails to compile. unique
// says whether index() returns the old index for a value already entered; the typed tests branch
// on it.
template <class V> struct Traits;
template <class T> struct Traits<HashVocabulary<T>> { typedef T Value; static const bool unique = true; };
template <class T> struct Traits<MapVocabulary<T>> { typedef T Value; static const bool unique = true; };
template <class T> struct Traits<VectorVocabulary<T>> { typedef T Value; static const bool unique = false; };

template <class V>
class VocabularyTest: public testing::Test
{
protected:
    typedef typename Traits<V>::Value T;
    static T v(unsigned int i) { return valueOf<T>(i); }
    static const bool UNIQUE = Traits<V>::unique;
    // googletest builds a new fixture for each test, so this table starts with just the
    // placeholder. The capacity must exceed the number of distinct values a typed test enters,
    // because a full hash table throws; the longest one makes 5000 steps.
    V vocabulary{40009};
};

typedef testing::Types<HashVocabulary<std::string>, MapVocabulary<std::string>, VectorVocabulary<std::string>,
                       HashVocabulary<QualifiedNameEntry>, MapVocabulary<QualifiedNameEntry>,
                       VectorVocabulary<QualifiedNameEntry>> Implementations;

// googletest calls GetName for each type to get a readable suffix in place of a number:
// HashVocabulary<std::string> becomes "HashString" and VectorVocabulary<QualifiedNameEntry>
// becomes "VectorName". A kind that is neither hash nor map is labelled "Vector", so a fourth kind
// needs a branch here to keep the names distinct.
class Names
{
public:
    template <class V> static std::string GetName(int)
    {
        std::string impl = std::is_same<V, HashVocabulary<typename Traits<V>::Value>>::value ? "Hash"
                         : std::is_same<V, MapVocabulary<typename Traits<V>::Value>>::value ? "Map" : "Vector";
        return impl + (std::is_same<typename Traits<V>::Value, std::string>::value ? "String" : "Name");
    }
};

TYPED_TEST_SUITE(VocabularyTest, Implementations, Names);

} // namespace

TYPED_TEST(VocabularyTest, FreshTableHoldsOnlyThePlaceholder)
{
    typedef typename TestFixture::T T;
    EXPECT_EQ(1u, this->vocabulary.size());
    // The placeholder counts as an entry, so a newly built table is never empty; only a
    // subtraction gives an empty one in these tests.
    EXPECT_FALSE(this->vocabulary.empty());
    EXPECT_TRUE(this->vocabulary.value(0) == T());
    bool existed = false;
    EXPECT_EQ(0u, this->vocabulary.exists(T(), existed));
    EXPECT_TRUE(existed);
}

TYPED_TEST(VocabularyTest, IndicesFollowInsertionOrderFromOne)
{
    // Starts as true so that the first check below proves index() writes the flag for a new value.
    bool existed = true;
    for (unsigned int i = 1; i <= 1000; ++i)
    {
        ASSERT_EQ(i, this->vocabulary.index(this->v(i), existed));
        ASSERT_FALSE(existed);
    }
    EXPECT_EQ(1001u, this->vocabulary.size());
    // Across the chunk boundaries at 256 and 768.
    for (unsigned int i : {1u, 255u, 256u, 257u, 767u, 768u, 769u, 1000u})
    {
        EXPECT_TRUE(this->vocabulary.value(i) == this->v(i)) << i;
        EXPECT_EQ(i, this->vocabulary.exists(this->v(i), existed)) << i;
        EXPECT_TRUE(existed);
    }
}

TYPED_TEST(VocabularyTest, SecondIndexOfAValue)
{
    bool existed = true;
    const unsigned int first = this->vocabulary.index(this->v(5), existed);
    EXPECT_FALSE(existed);
    // The same value again: the unique kinds stay at size 2, placeholder and value, while the
    // vector kind grows to 3 and gives the repeat an index of its own.
    const unsigned int second = this->vocabulary.index(this->v(5), existed);
    if (TestFixture::UNIQUE)
    {
        EXPECT_TRUE(existed);
        EXPECT_EQ(first, second);
        EXPECT_EQ(2u, this->vocabulary.size());
    }
    else
    {
        // A reader enters every literal it reads, repeated or not; lookups find the first.
        EXPECT_FALSE(existed);
        EXPECT_EQ(first + 1, second);
        EXPECT_EQ(3u, this->vocabulary.size());
        EXPECT_EQ(first, this->vocabulary.exists(this->v(5), existed));
    }
}

TYPED_TEST(VocabularyTest, ExistsOnAnAbsentValueChangesNothing)
{
    bool existed = true;
    this->vocabulary.index(this->v(1), existed);
    EXPECT_EQ(0xFFFFFFFFu, this->vocabulary.exists(this->v(2), existed));
    EXPECT_FALSE(existed);
    EXPECT_EQ(2u, this->vocabulary.size());
    // Index 2 is what the value would have received without the failed look-up, so exists() used
    // up no index.
    EXPECT_EQ(2u, this->vocabulary.index(this->v(2), existed));
}

TYPED_TEST(VocabularyTest, ValueBeyondTheTableIsRefused)
{
    for (unsigned int idx : {1u, 2u, 0xFFFFFFFFu})
    {
        // The hash kind reports a bad index through its own assertion, the other two through
        // std::out_of_range. This is a run-time test, so both branches must compile for every
        // kind.
        if (std::is_same<TypeParam, HashVocabulary<typename TestFixture::T>>::value)
        {
            try
            {
                this->vocabulary.value(idx);
                ADD_FAILURE() << "nothing thrown";
            }
            catch (const Tarvo::AssertionViolationException& exc)
            {
                // The message must begin with the text of the asserted expression, so renaming
                // _index or rewording that check breaks this test. The file and line that follow
                // are left out of the comparison, so moving the check does no harm.
                EXPECT_EQ(0u, exc.message().find("this->_index.size() > idx [in file ")) << exc.message();
            }
        }
        else
        {
            try
            {
                this->vocabulary.value(idx);
                ADD_FAILURE() << "nothing thrown";
            }
            catch (const std::out_of_range& exc)
            {
                EXPECT_STREQ("index out of range", exc.what());
            }
        }
    }
}

TYPED_TEST(VocabularyTest, CloneHasTheSameIndicesAndIsIndependent)
{
    bool existed;
    for (unsigned int i = 1; i <= 300; ++i) this->vocabulary.index(this->v(i), existed);
    std::unique_ptr<Vocabulary<typename TestFixture::T>> ptrClone(this->vocabulary.clone());
    // The copy must have the same concrete kind as its source, although clone() returns it through
    // the base type.
    ASSERT_TRUE(dynamic_cast<TypeParam*>(ptrClone.get()));
    EXPECT_EQ(this->vocabulary.size(), ptrClone->size());
    for (unsigned int i = 0; i <= 300; ++i)
    {
        ASSERT_TRUE(ptrClone->value(i) == this->vocabulary.value(i));
        // v(0) was never entered; index 0 belongs to the default value, so the loop has to treat
        // it apart.
        const typename TestFixture::T value = i == 0 ? typename TestFixture::T() : this->v(i);
        ASSERT_EQ(i, ptrClone->exists(value, existed));
    }
    // Indices 0 to 300 are taken, so the clone gives 301 to its next value. The source must stay
    // at size 301 and not know that value.
    EXPECT_EQ(301u, ptrClone->index(this->v(301), existed));
    EXPECT_FALSE(existed);
    EXPECT_EQ(301u, this->vocabulary.size());
    EXPECT_EQ(0xFFFFFFFFu, this->vocabulary.exists(this->v(301), existed));
}

TYPED_TEST(VocabularyTest, SubtractKeepsWhatTheOtherLacksInOrder)
{
    bool existed;
    TypeParam known(40009);
    known.index(this->v(1), existed);
    known.index(this->v(3), existed);
    for (unsigned int i : {1u, 2u, 3u, 4u}) this->vocabulary.index(this->v(i), existed);

    // known holds the placeholder, v(1) and v(3), so v(2) and v(4) remain and are renumbered 0 and
    // 1. The result has no placeholder, and its real values therefore start at index 0, unlike
    // those of a fresh table.
    std::unique_ptr<Vocabulary<typename TestFixture::T>> ptrAdded(this->vocabulary.subtract(known));
    ASSERT_TRUE(dynamic_cast<TypeParam*>(ptrAdded.get()));
    ASSERT_EQ(2u, ptrAdded->size());
    EXPECT_TRUE(ptrAdded->value(0) == this->v(2));
    EXPECT_TRUE(ptrAdded->value(1) == this->v(4));
    EXPECT_EQ(1u, ptrAdded->exists(this->v(4), existed));
    // No placeholder survives.
    EXPECT_EQ(0xFFFFFFFFu, ptrAdded->exists(typename TestFixture::T(), existed));

    // A table subtracted from itself loses the placeholder as well, which leaves size 0.
    std::unique_ptr<Vocabulary<typename TestFixture::T>> ptrNone(this->vocabulary.subtract(this->vocabulary));
    EXPECT_TRUE(ptrNone->empty());
    EXPECT_EQ(0u, ptrNone->size());

    TypeParam fresh(40009);
    fresh.index(this->v(7), existed);
    fresh.index(this->v(8), existed);
    // Even a fresh table holds the placeholder, so subtracting one removes exactly that entry and
    // shifts the rest down by one. The temporary is gone after this statement, so the result must
    // not refer to it.
    std::unique_ptr<Vocabulary<typename TestFixture::T>> ptrFresh(fresh.subtract(TypeParam(40009)));
    ASSERT_EQ(2u, ptrFresh->size());
    EXPECT_TRUE(ptrFresh->value(0) == this->v(7));
    EXPECT_TRUE(ptrFresh->value(1) == this->v(8));
}

TEST(HashVocabularyTest, FullTableRefusesNewValuesButFindsTheOld)
{
    // The capacity includes the placeholder: 19 leaves room for 18 values.
    HashVocabulary<std::string> vocabulary(19);
    bool existed;
    for (unsigned int i = 1; i <= 18; ++i) ASSERT_EQ(i, vocabulary.index("s" + std::to_string(i), existed));
    expectThrowWithMessage<Tarvo::PoolOverflowException>([&] { vocabulary.index("one too many", existed); },
                                                         "Vocabulary hash table full");
    // The refused value left no trace: the size is unchanged and the loop below finds the old
    // values at their indices.
    EXPECT_EQ(19u, vocabulary.size());
    for (unsigned int i = 1; i <= 18; ++i)
    {
        // index() must look for the value before it checks for room, otherwise a full table would
        // throw even for values it already holds.
        EXPECT_EQ(i, vocabulary.index("s" + std::to_string(i), existed));
        EXPECT_TRUE(existed);
    }
    EXPECT_EQ(0u, vocabulary.exists("", existed));
    EXPECT_EQ(0xFFFFFFFFu, vocabulary.exists("absent", existed));
    EXPECT_FALSE(existed);

    HashVocabulary<QualifiedNameEntry> names(19);
    for (unsigned int i = 1; i <= 18; ++i) names.index(QualifiedNameEntry(0, 0, i), existed);
    expectThrowWithMessage<Tarvo::PoolOverflowException>([&] { names.index(QualifiedNameEntry(1, 1, 1), existed); },
                                                         "Vocabulary hash table full");
    // A clone is full too, and a subtraction keeps the capacity.
    std::unique_ptr<Vocabulary<std::string>> ptrClone(vocabulary.clone());
    EXPECT_THROW(ptrClone->index("still too many", existed), Tarvo::PoolOverflowException);
    HashVocabulary<std::string> empty(19);
    std::unique_ptr<Vocabulary<std::string>> ptrAll(vocabulary.subtract(empty));
    EXPECT_EQ(18u, ptrAll->size());
    // Dropping the placeholder left 18 entries under a capacity of 19, so one more fits, at index
    // 18, and the next is refused.
    EXPECT_EQ(18u, ptrAll->index("fits again", existed));
    EXPECT_THROW(ptrAll->index("does not", existed), Tarvo::PoolOverflowException);
}

TEST(HashVocabularyTest, TruncateForgetsTheLastEntriesAsIfNeverEntered)
{
    // Past a chunk of the value store and several growths of the slot table,
    // back to a size inside the first chunk, then filled again to the capacity.
    HashVocabulary<std::string> vocabulary(1000);
    bool existed;
    for (unsigned int i = 1; i < 1000; ++i) vocabulary.index("s" + std::to_string(i), existed);
    // The argument is the size to keep, not the number to drop: indices 0 to 99 stay, and s100 is
    // the first to go.
    ASSERT_TRUE(vocabulary.truncate(100));
    EXPECT_EQ(100u, vocabulary.size());
    for (unsigned int i = 1; i < 100; ++i)
    {
        EXPECT_EQ(i, vocabulary.exists("s" + std::to_string(i), existed));
        EXPECT_TRUE(existed);
    }
    EXPECT_EQ(Vocabulary<std::string>::NOT_FOUND, vocabulary.exists("s100", existed));
    EXPECT_THROW(vocabulary.value(100), Tarvo::AssertionViolationException);
    for (unsigned int i = 100; i < 1000; ++i)
    {
        EXPECT_EQ(i, vocabulary.index("t" + std::to_string(i), existed));
        EXPECT_FALSE(existed);
    }
    EXPECT_THROW(vocabulary.index("one too many", existed), Tarvo::PoolOverflowException);
    // Index 500 now belongs to t500. A look-up entry left over from s500 must not lead to it.
    EXPECT_EQ(Vocabulary<std::string>::NOT_FOUND, vocabulary.exists("s500", existed));

    HashVocabulary<QualifiedNameEntry> names(10);
    for (unsigned int i = 1; i <= 5; ++i) names.index(QualifiedNameEntry(0, 0, i), existed);
    ASSERT_TRUE(names.truncate(1));
    EXPECT_EQ(1u, names.size());
    // This name had index 5 before the cut. Only the placeholder was kept, so it comes back as a
    // new value with index 1.
    EXPECT_EQ(1u, names.index(QualifiedNameEntry(0, 0, 5), existed));
    EXPECT_FALSE(existed);
    EXPECT_TRUE(names.truncate(7)); // beyond the size: nothing to drop
    EXPECT_EQ(2u, names.size());
}

TEST(HashVocabularyTest, CapacityOneHoldsOnlyThePlaceholder)
{
    HashVocabulary<std::string> vocabulary(1);
    bool existed;
    // The placeholder takes the only place, yet entering the empty string works because it is
    // found, not added.
    EXPECT_EQ(0u, vocabulary.index("", existed));
    EXPECT_TRUE(existed);
    EXPECT_THROW(vocabulary.index("x", existed), Tarvo::PoolOverflowException);
}

TEST(QualifiedNameEntryTest, OrderAndEquality)
{
    EXPECT_TRUE(QualifiedNameEntry() == QualifiedNameEntry(0, 0, 0));
    EXPECT_TRUE(QualifiedNameEntry(1, 2, 3) != QualifiedNameEntry(1, 2, 4));
    EXPECT_TRUE(QualifiedNameEntry(0, 9, 9) < QualifiedNameEntry(1, 0, 0));
    EXPECT_TRUE(QualifiedNameEntry(1, 0, 9) < QualifiedNameEntry(1, 1, 0));
    // The fields are compared in turn, first to last, and as unsigned numbers: read as signed,
    // 0xFFFFFFFF would be -1 and sort before 0.
    EXPECT_TRUE(QualifiedNameEntry(1, 1, 0) < QualifiedNameEntry(1, 1, 0xFFFFFFFFu));
    EXPECT_FALSE(QualifiedNameEntry(1, 1, 1) < QualifiedNameEntry(1, 1, 1));
}

namespace {

/// Values that probe the map table's storage at its edges, with the index
/// each must get when entered in this order after the placeholder.
struct StorageCase
{
    // Becomes the last part of the test name, so it must be unique among the cases and hold only
    // characters googletest allows there.
    const char* name;
    std::vector<std::string> values;
};

std::vector<StorageCase> storageCases()
{
    std::vector<StorageCase> cases;
    // The empty string must come back as index 0 and already present on both entries, while "a"
    // gets 1.
    cases.push_back({"EmptyStringIsThePlaceholder", {std::string(), "a", std::string()}});
    // The strings with zero octets are built with explicit lengths, since a plain literal would
    // end at the first zero. "a" and "a\0" then differ only in length and a trailing zero, and
    // must still get separate indices.
    cases.push_back({"PrefixesAndEmbeddedZeros",
                     {"a", "aa", "aaa", std::string("a\0", 2), std::string("\0a", 2), std::string(1, '\0'), "A"}});
    // Past the short-string size, across the word boundaries the hash reads by, and long.
    std::vector<std::string> lengths;
    for (std::size_t n : {7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 4096u, 1u << 20})
    {
        // Three strings for each length: all x, the last octet changed, and the first octet
        // changed. A hash or comparison that skips either end, or looks only at the length, would
        // confuse them.
        lengths.push_back(std::string(n, 'x'));
        std::string last(n, 'x');
        last[n - 1] = 'y'; // differs only in its last octet
        lengths.push_back(last);
        std::string first(n, 'x');
        first[0] = 'y';
        lengths.push_back(first);
    }
    cases.push_back({"LongAndNearlyEqual", lengths});
    // Far beyond the first slots: the table doubles many times, and among
    // 2^17 values some pairs share the 31 bits of hash a slot keeps.
    std::vector<std::string> many;
    // The product wraps modulo 2^32, with a 32-bit unsigned int. As the factor is odd, no two
    // values of i give the same product, so the strings are all distinct: 0, 1 and 2 give "0",
    // "2654435761" and "1013904226".
    for (unsigned int i = 0; i < (1u << 17); ++i) many.push_back(std::to_string(i * 2654435761u));
    cases.push_back({"ManyForcingGrowthAndSharedTags", many});
    return cases;
}

class MapVocabularyStorageTest: public testing::TestWithParam<StorageCase> {};

} // namespace

// Each value gets the next index on its first entry and that index ever
// after, through index() and exists(), in the table, its clone and what
// subtracting a table of every other value leaves.
TEST_P(MapVocabularyStorageTest, EveryValueKeepsItsIndex)
{
    const std::vector<std::string>& values = GetParam().values;
    MapVocabulary<std::string> table;
    // Serves as the reference model. It starts with the empty string at 0 because a new vocabulary
    // already holds that placeholder.
    std::map<std::string, unsigned int> expected{{std::string(), 0u}};
    bool existed;
    for (const std::string& v : values)
    {
        // The size is read before the insertion, so a new value is given the next free index. For
        // a repeat, emplace changes nothing and returns the entry with the old index.
        const auto entered = expected.emplace(v, static_cast<unsigned int>(expected.size()));
        // On failure only the length is printed, since a value can be a megabyte long.
        ASSERT_EQ(entered.first->second, table.index(v, existed)) << v.size();
        ASSERT_EQ(!entered.second, existed);
    }
    ASSERT_EQ(expected.size(), table.size());
    ASSERT_EQ(expected.size(), table.entries().size());
    std::unique_ptr<Vocabulary<std::string>> ptrClone(table.clone());
    MapVocabulary<std::string> odd;
    // The map is walked in key order, not index order, so odd numbers its values differently from
    // table. subtract() must therefore match by value and not by index.
    for (const auto& e : expected)
        if (e.second % 2) odd.index(e.first, existed);
    // Of N entries, (N + 1) / 2 have an even index, and index 0 is then taken off. With 8 entries,
    // 4 - 1 = 3 are left: the former indices 2, 4 and 6.
    std::unique_ptr<Vocabulary<std::string>> ptrEven(table.subtract(odd));
    // odd holds the placeholder too, so index 0 goes with the odd ones.
    ASSERT_EQ((expected.size() + 1) / 2 - 1, ptrEven->size());
    for (const auto& e : expected)
    {
        ASSERT_TRUE(table.value(e.second) == e.first);
        ASSERT_EQ(e.second, table.exists(e.first, existed));
        ASSERT_TRUE(existed);
        ASSERT_EQ(e.second, ptrClone->exists(e.first, existed));
        ASSERT_TRUE(ptrClone->value(e.second) == e.first);
        // Index 0 and the odd ones were subtracted; the rest renumber from 0, in order.
        const unsigned int kept = ptrEven->exists(e.first, existed);
        ASSERT_EQ(e.second != 0 && e.second % 2 == 0, existed);
        if (existed)
        {
            // Former indices 2, 4 and 6 become 0, 1 and 2.
            ASSERT_EQ(e.second / 2 - 1, kept);
        }
    }
    for (const char* absent : {"absent", "xx", "aaaa"})
    {
        // A word that a case does contain would rightly be found, so it is skipped.
        if (expected.count(absent)) continue;
        EXPECT_EQ(0xFFFFFFFFu, table.exists(absent, existed));
        EXPECT_FALSE(existed);
    }
    EXPECT_EQ(expected.size(), table.size());
}

// storageCases() runs while the tests are being registered, so its large strings are built even if
// a filter leaves these tests out.
INSTANTIATE_TEST_SUITE_P(Edges, MapVocabularyStorageTest, testing::ValuesIn(storageCases()),
                         [](const testing::TestParamInfo<StorageCase>& i) { return std::string(i.param.name); });

// index() finds or enters with one look-up; it must give what a caller
// gets from exists() and, for an absent value, index(), on the same
// inputs and at every step, for strings and names.
TYPED_TEST(VocabularyTest, IndexOrAddAgreesWithExistsThenIndex)
{
    if (!TestFixture::UNIQUE) return; // an append-only table enters every literal: no look-up to agree with
    TypeParam general(40009);
    bool existed;
    bool generalExisted;
    for (unsigned int step = 0; step < 5000; ++step)
    {
        // Repeats of earlier values among new ones, the placeholder included.
        const unsigned int i = step % 7 == 3 ? step / 3 : step;
        // Step 17 asks for value 5 again, but step 10 asks for value 3, which is new because step
        // 3 used value 1 instead. The expected result therefore comes from the second table and
        // not from the step number.
        const typename TestFixture::T value = i == 0 ? typename TestFixture::T() : this->v(i);
        unsigned int expected = general.exists(value, generalExisted);
        // index() overwrites the flag it is given, so the answer from exists() is kept in its own
        // variable for the comparison below.
        if (!generalExisted) expected = general.index(value, existed);
        ASSERT_EQ(expected, this->vocabulary.index(value, existed)) << step;
        ASSERT_EQ(generalExisted, existed) << step;
    }
    ASSERT_EQ(general.size(), this->vocabulary.size());
    for (std::size_t i = 0; i < general.size(); ++i)
        ASSERT_TRUE(general.value(static_cast<unsigned int>(i)) == this->vocabulary.value(static_cast<unsigned int>(i)));
}

// The capacity a map table is built with is no limit: only the writer stops
// entering, at the last index it can write.
TEST(MapVocabularyTest, TakesValuesBeyondItsCapacityAndTheIndexLimit)
{
    MapVocabulary<QualifiedNameEntry> names(19);
    bool existed;
    const unsigned int count = (1u << 20) + 2;
    // The first field is 0 up to 2^20 - 1 and 1 from there on, the second cycles through 0 to 7,
    // and the third makes each name unique.
    for (unsigned int i = 1; i <= count; ++i)
        ASSERT_EQ(i, names.index(QualifiedNameEntry(i >> 20, i & 7, i), existed));
    EXPECT_EQ(count + 1, names.size());
    EXPECT_EQ(count, names.exists(QualifiedNameEntry(count >> 20, count & 7, count), existed));
    // Entry 1 is (0, 1, 1), so this name shares its third field with a stored one and differs only
    // in the other two. A look-up that ignored those would wrongly find it.
    EXPECT_EQ(0xFFFFFFFFu, names.exists(QualifiedNameEntry(1, 0, 1), existed));
    EXPECT_TRUE(names.value(1u << 20) == QualifiedNameEntry(1, 0, 1u << 20));
}

// A clone shares nothing: values entered into one after cloning are
// unknown to the other, and each goes on numbering from the same size.
TEST(MapVocabularyTest, CloneGrowsApartFromItsSource)
{
    MapVocabulary<std::string> table;
    bool existed;
    for (unsigned int i = 1; i <= 100; ++i) table.index("s" + std::to_string(i), existed);
    std::unique_ptr<Vocabulary<std::string>> ptrClone(table.clone());
    for (unsigned int i = 101; i <= 1000; ++i) ASSERT_EQ(i, ptrClone->index("c" + std::to_string(i), existed));
    for (unsigned int i = 101; i <= 200; ++i) ASSERT_EQ(i, table.index("t" + std::to_string(i), existed));
    // c500 went only into the clone and t150 only into the source. Index 150 exists in both tables
    // but holds c150 in one and t150 in the other.
    EXPECT_EQ(0xFFFFFFFFu, table.exists("c500", existed));
    EXPECT_EQ(0xFFFFFFFFu, ptrClone->exists("t150", existed));
    EXPECT_EQ(50u, table.exists("s50", existed));
    EXPECT_EQ(50u, ptrClone->exists("s50", existed));
    EXPECT_EQ(201u, table.size());
    EXPECT_EQ(1001u, ptrClone->size());
}

// Subtracting works against a table of any kind, by its look-ups.
TEST(MapVocabularyTest, SubtractAgainstEveryKind)
{
    MapVocabulary<std::string> table;
    bool existed;
    for (const char* v : {"a", "b", "c", "d"}) table.index(v, existed);
    HashVocabulary<std::string> hash(19);
    VectorVocabulary<std::string> vector;
    for (Vocabulary<std::string>* pOther : std::initializer_list<Vocabulary<std::string>*>{&hash, &vector})
    {
        pOther->index("b", existed);
        pOther->index("d", existed);
        // Entered twice: the hash table ignores the repeat and the vector table stores it again.
        // The subtraction must give the same result for both, a at 0 and c at 1.
        pOther->index("d", existed);
        std::unique_ptr<Vocabulary<std::string>> ptrRest(table.subtract(*pOther));
        ASSERT_EQ(2u, ptrRest->size());
        EXPECT_EQ("a", ptrRest->value(0));
        EXPECT_EQ("c", ptrRest->value(1));
        EXPECT_EQ(1u, ptrRest->exists("c", existed));
    }
}

TYPED_TEST(VocabularyTest, AppendedValuesAreFoundBeforeAndAfterTheTableHashesThem)
{
    // Entered, appended without a look-up, entered again: every kind finds
    // each value under its index, const or not, and copies agree.
    auto& voc = this->vocabulary;
    bool existed;
    for (unsigned int i = 1; i <= 3; ++i) voc.index(this->v(i), existed);
    // append() returns the stored value, not an index or a flag; the loop below confirms that the
    // indices went on from 4.
    for (unsigned int i = 4; i <= 300; ++i) EXPECT_EQ(this->v(i), voc.append(this->v(i)));
    const auto& constVoc = voc;
    for (unsigned int i = 1; i <= 300; ++i)
    {
        EXPECT_EQ(i, constVoc.exists(this->v(i), existed)) << i;
        EXPECT_TRUE(existed);
    }
    constVoc.exists(this->v(301), existed);
    EXPECT_FALSE(existed);
    // Taken before v(301) is entered, so the copy must stay at 301 entries: the placeholder and
    // 300 values.
    std::unique_ptr<Vocabulary<typename TestFixture::T>> ptrCopy(voc.clone());
    // index() of a new value comes after the appended ones; of an appended one, finds it.
    if (TestFixture::UNIQUE)
    {
        // Left out for the vector kind, where this call would store v(300) a second time at index
        // 301 and push the next value to 302.
        EXPECT_EQ(300u, voc.index(this->v(300), existed));
        EXPECT_TRUE(existed);
    }
    EXPECT_EQ(301u, voc.index(this->v(301), existed));
    EXPECT_FALSE(existed);
    voc.append(this->v(302));
    // Look-ups have to give the same answers after this explicit call as they did without it.
    voc.indexAppended();
    for (unsigned int i = 1; i <= 302; ++i) EXPECT_EQ(i, constVoc.exists(this->v(i), existed)) << i;
    for (unsigned int i = 1; i <= 300; ++i) EXPECT_EQ(i, ptrCopy->exists(this->v(i), existed)) << i;
    EXPECT_EQ(301u, ptrCopy->size());
}

TEST(HashVocabularyTest, TruncateAcrossAppendedEntries)
{
    // Cut back below, at and above the last entry the table hashed itself.
    for (std::size_t cut: {2u, 5u, 8u})
    {
        // v1 to v4 go in through index() and v5 to v9 through append(), ten entries with the
        // placeholder. A cut of 2 drops some indexed values too, 5 keeps exactly the indexed ones,
        // and 8 keeps v5 to v7 of the appended ones.
        HashVocabulary<std::string> voc(100);
        bool existed;
        for (int i = 1; i <= 4; ++i) voc.index("v" + std::to_string(i), existed);
        for (int i = 5; i <= 9; ++i) voc.append("v" + std::to_string(i));
        ASSERT_TRUE(voc.truncate(cut));
        EXPECT_EQ(cut, voc.size());
        for (int i = 1; i <= 9; ++i)
        {
            const unsigned int idx = voc.exists("v" + std::to_string(i), existed);
            // The value v<i> sits at index i, so it survives exactly when i is below the cut. With
            // a cut of 5, v4 is found and v5 is not.
            EXPECT_EQ(std::size_t(i) < cut, existed) << cut << " v" << i;
            if (existed) EXPECT_EQ(unsigned(i), idx);
        }
        // A value cut away is new again, and takes the next index.
        EXPECT_EQ(cut, voc.index("v" + std::to_string(cut), existed));
        EXPECT_FALSE(existed);
    }
}
