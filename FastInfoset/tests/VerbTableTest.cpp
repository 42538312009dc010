/*
 * Checks a growable table that keeps its elements in chunks, each twice as large as the one
 * before. push_back adds at the end, at() reads with a bounds check and truncate drops elements
 * from the end. Several tests rest on one rule: an element stays at its address while the table
 * grows, so references taken early remain usable. Each test builds its own tables, so they can run
 * in any order.
 */
#include "Tarvo/FastInfoset/VerbTable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using Tarvo::FastInfoset::VerbTable;

TEST(VerbTableTest, GrowthAcrossChunksKeepsValuesAndReferences)
{
    VerbTable<std::string> table;
    EXPECT_TRUE(table.empty());
    table.push_back("zero");
    const std::string& first = table.at(0);
    // Both the reference and this pointer are held across 1999 more appends; a table that moved
    // its elements while growing would leave them dangling.
    const char* firstData = first.data();
    for (int i = 1; i < 2000; ++i) table.push_back("value " + std::to_string(i));
    EXPECT_FALSE(table.empty());
    EXPECT_EQ(2000u, table.size());
    // Either side of every chunk boundary: chunk k starts at FIRST_CHUNK * (2^k - 1).
    for (std::size_t start = VerbTable<std::string>::FIRST_CHUNK; start < 2000;
         start = 2 * start + VerbTable<std::string>::FIRST_CHUNK)
    {
        // With a first chunk of F elements, start runs through F, 3F, 7F and so on. F must be
        // above 1, because element 0 is "zero" and not "value 0".
        EXPECT_EQ("value " + std::to_string(start - 1), table.at(start - 1)) << start;
        EXPECT_EQ("value " + std::to_string(start), table.at(start)) << start;
    }
    EXPECT_EQ("value 1999", table.at(1999));
    EXPECT_EQ(&first, &table.at(0));
    EXPECT_EQ(firstData, table.at(0).data());
}

TEST(VerbTableTest, ReferencesStayValidWhileTheTableGrows)
{
    VerbTable<std::string> table;
    std::vector<const std::string*> addresses;
    for (int i = 0; i < 1000; ++i)
    {
        table.push_back(std::to_string(i));
        addresses.push_back(&table.at(static_cast<std::size_t>(i)));
    }
    for (std::size_t i = 0; i < addresses.size(); ++i)
    {
        // Compared first and fatally, so the next line never reads through a pointer to an element
        // that has moved.
        ASSERT_EQ(addresses[i], &table.at(i));
        ASSERT_EQ(std::to_string(i), *addresses[i]);
    }
}

TEST(VerbTableTest, IndexBeyondTheTableIsRefused)
{
    VerbTable<int> table;
    for (std::size_t i : {0ul, 1ul, 0xFFFFFFFFul})
    {
        try
        {
            table.at(i);
            ADD_FAILURE() << "nothing thrown for " << i;
        }
        catch (const std::out_of_range& exc)
        {
            EXPECT_STREQ("index out of range", exc.what());
        }
    }
    table.push_back(7);
    EXPECT_EQ(7, table.at(0));
    EXPECT_THROW(table.at(1), std::out_of_range);
}

TEST(VerbTableTest, CopyHoldsTheSameValuesAndGrowsOnItsOwn)
{
    VerbTable<int> source;
    for (int i = 0; i < 300; ++i) source.push_back(i);
    VerbTable<int> copy(source);
    for (int i = 300; i < 1000; ++i) copy.push_back(i);
    EXPECT_EQ(300u, source.size());
    EXPECT_EQ(1000u, copy.size());
    for (std::size_t i : {0ul, 255ul, 256ul, 299ul})
    {
        EXPECT_EQ(source.at(i), copy.at(i));
        // Equal values at different addresses show that the elements were copied, not shared.
        EXPECT_NE(&source.at(i), &copy.at(i));
    }
    for (std::size_t i : {300ul, 767ul, 768ul, 999ul}) EXPECT_EQ(static_cast<int>(i), copy.at(i));
    VerbTable<int> empty;
    VerbTable<int> emptyCopy(empty);
    EXPECT_TRUE(emptyCopy.empty());
}

TEST(VerbTableTest, TruncateDropsTheLastElementsAndKeepsTheChunksForTheNext)
{
    VerbTable<std::string> table;
    for (int i = 0; i < 500; ++i) table.push_back(std::to_string(i));
    const std::string* pAt40 = &table.at(40);
    // Cut inside a chunk, at a chunk boundary, to nothing; nothing beyond a larger size.
    for (std::size_t cut: {300ul, VerbTable<std::string>::FIRST_CHUNK * 3, 0ul})
    {
        // The cuts must descend, because truncate never enlarges the table: FIRST_CHUNK * 3 has to
        // be at most 300, or the size check below fails.
        table.truncate(cut);
        ASSERT_EQ(cut, table.size());
        EXPECT_EQ(cut == 0, table.empty());
        if (cut > 0) EXPECT_EQ(std::to_string(cut - 1), table.at(cut - 1));
        EXPECT_THROW(table.at(cut), std::out_of_range);
    }
    table.truncate(10);
    EXPECT_EQ(0u, table.size());
    // Filled again, every element is the new one, in the memory the last ones had.
    for (int i = 0; i < 600; ++i) table.push_back("again " + std::to_string(i));
    for (std::size_t i : {0ul, 40ul, 95ul, 96ul, 499ul, 500ul, 599ul})
        EXPECT_EQ("again " + std::to_string(i), table.at(i)) << i;
    EXPECT_EQ(pAt40, &table.at(40));
    const VerbTable<std::string> copy(table);
    EXPECT_EQ(600u, copy.size());
    EXPECT_EQ("again 599", copy.at(599));
}
