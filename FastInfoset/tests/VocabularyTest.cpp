#include "Tarvo/FastInfoset/HashVocabulary.h"
#include "Tarvo/FastInfoset/MapVocabulary.h"
#include "Tarvo/FastInfoset/VectorVocabulary.h"

#include "Tarvo/Exception.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;

namespace {

template <class T> T valueOf(unsigned int i);
template <> std::string valueOf<std::string>(unsigned int i) { return "v" + std::to_string(i); }
template <> QualifiedNameEntry valueOf<QualifiedNameEntry>(unsigned int i) { return QualifiedNameEntry(i % 3, i % 5, i + 1); }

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
    V vocabulary{40009};
};

typedef testing::Types<HashVocabulary<std::string>, MapVocabulary<std::string>, VectorVocabulary<std::string>,
                       HashVocabulary<QualifiedNameEntry>, MapVocabulary<QualifiedNameEntry>,
                       VectorVocabulary<QualifiedNameEntry>> Implementations;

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
    EXPECT_FALSE(this->vocabulary.empty());
    EXPECT_TRUE(this->vocabulary.value(0) == T());
    bool existed = false;
    EXPECT_EQ(0u, this->vocabulary.exists(T(), existed));
    EXPECT_TRUE(existed);
}

TYPED_TEST(VocabularyTest, IndicesFollowInsertionOrderFromOne)
{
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
    EXPECT_EQ(2u, this->vocabulary.index(this->v(2), existed));
}

TYPED_TEST(VocabularyTest, ValueBeyondTheTableIsRefused)
{
    for (unsigned int idx : {1u, 2u, 0xFFFFFFFFu})
    {
        if (std::is_same<TypeParam, HashVocabulary<typename TestFixture::T>>::value)
        {
            try
            {
                this->vocabulary.value(idx);
                ADD_FAILURE() << "nothing thrown";
            }
            catch (const Tarvo::AssertionViolationException& exc)
            {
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
    ASSERT_TRUE(dynamic_cast<TypeParam*>(ptrClone.get()));
    EXPECT_EQ(this->vocabulary.size(), ptrClone->size());
    for (unsigned int i = 0; i <= 300; ++i)
    {
        ASSERT_TRUE(ptrClone->value(i) == this->vocabulary.value(i));
        const typename TestFixture::T value = i == 0 ? typename TestFixture::T() : this->v(i);
        ASSERT_EQ(i, ptrClone->exists(value, existed));
    }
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

    std::unique_ptr<Vocabulary<typename TestFixture::T>> ptrAdded(this->vocabulary.subtract(known));
    ASSERT_TRUE(dynamic_cast<TypeParam*>(ptrAdded.get()));
    ASSERT_EQ(2u, ptrAdded->size());
    EXPECT_TRUE(ptrAdded->value(0) == this->v(2));
    EXPECT_TRUE(ptrAdded->value(1) == this->v(4));
    EXPECT_EQ(1u, ptrAdded->exists(this->v(4), existed));
    // No placeholder survives.
    EXPECT_EQ(0xFFFFFFFFu, ptrAdded->exists(typename TestFixture::T(), existed));

    std::unique_ptr<Vocabulary<typename TestFixture::T>> ptrNone(this->vocabulary.subtract(this->vocabulary));
    EXPECT_TRUE(ptrNone->empty());
    EXPECT_EQ(0u, ptrNone->size());

    TypeParam fresh(40009);
    fresh.index(this->v(7), existed);
    fresh.index(this->v(8), existed);
    std::unique_ptr<Vocabulary<typename TestFixture::T>> ptrFresh(fresh.subtract(TypeParam(40009)));
    ASSERT_EQ(2u, ptrFresh->size());
    EXPECT_TRUE(ptrFresh->value(0) == this->v(7));
    EXPECT_TRUE(ptrFresh->value(1) == this->v(8));
}

TEST(HashVocabularyTest, FullTableRefusesNewValuesButFindsTheOld)
{
    HashVocabulary<std::string> vocabulary(19);
    bool existed;
    for (unsigned int i = 1; i <= 18; ++i) ASSERT_EQ(i, vocabulary.index("s" + std::to_string(i), existed));
    expectThrowWithMessage<Tarvo::PoolOverflowException>([&] { vocabulary.index("one too many", existed); },
                                                         "Vocabulary hash table full");
    EXPECT_EQ(19u, vocabulary.size());
    for (unsigned int i = 1; i <= 18; ++i)
    {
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
    EXPECT_EQ(Vocabulary<std::string>::NOT_FOUND, vocabulary.exists("s500", existed));

    HashVocabulary<QualifiedNameEntry> names(10);
    for (unsigned int i = 1; i <= 5; ++i) names.index(QualifiedNameEntry(0, 0, i), existed);
    ASSERT_TRUE(names.truncate(1));
    EXPECT_EQ(1u, names.size());
    EXPECT_EQ(1u, names.index(QualifiedNameEntry(0, 0, 5), existed));
    EXPECT_FALSE(existed);
    EXPECT_TRUE(names.truncate(7)); // beyond the size: nothing to drop
    EXPECT_EQ(2u, names.size());
}

TEST(HashVocabularyTest, CapacityOneHoldsOnlyThePlaceholder)
{
    HashVocabulary<std::string> vocabulary(1);
    bool existed;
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
    EXPECT_TRUE(QualifiedNameEntry(1, 1, 0) < QualifiedNameEntry(1, 1, 0xFFFFFFFFu));
    EXPECT_FALSE(QualifiedNameEntry(1, 1, 1) < QualifiedNameEntry(1, 1, 1));
}
