#include "Tarvo/MemoryStream.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace Tarvo;

TEST(MemoryStreamTest, ReadsTheCallersBlockInPlace)
{
    char block[] = "abcdef";
    MemoryInputStream istr(block, 6);
    EXPECT_EQ('a', istr.get());
    block[1] = 'X'; // not a copy: a change of the block shows
    char rest[8] = {};
    istr.read(rest, 8);
    EXPECT_EQ("Xcdef", std::string(rest, static_cast<std::size_t>(istr.gcount())));
    EXPECT_TRUE(istr.eof());
}

TEST(MemoryStreamTest, SeeksWithinTheBlockOnly)
{
    const char block[] = "0123456789";
    MemoryInputStream istr(block, 10);
    istr.seekg(4);
    EXPECT_EQ('4', istr.get());
    istr.seekg(-2, std::ios::end);
    EXPECT_EQ('8', istr.get());
    EXPECT_EQ(9, static_cast<int>(istr.tellg()));
    istr.seekg(-9, std::ios::cur);
    EXPECT_EQ('0', istr.get());

    istr.seekg(11);
    EXPECT_TRUE(istr.fail()); // beyond the end
    istr.clear();
    istr.seekg(-1, std::ios::beg);
    EXPECT_TRUE(istr.fail());
    istr.clear();
    EXPECT_EQ('1', istr.get()); // a refused seek leaves the position
}

// The check of a negative offset negated it, which overflows for the most
// negative one and let the seek move the read position before the block.
TEST(MemoryStreamTest, ExtremeOffsetsAreRefused)
{
    const char block[] = "0123456789";
    MemoryInputStream istr(block, 10);
    istr.seekg(5);
    for (std::streamoff off: {std::numeric_limits<std::streamoff>::min(), std::numeric_limits<std::streamoff>::max()})
    {
        for (std::ios::seekdir dir: {std::ios::beg, std::ios::cur, std::ios::end})
        {
            SCOPED_TRACE(testing::Message() << off << " from " << dir);
            istr.seekg(off, dir);
            EXPECT_TRUE(istr.fail());
            istr.clear();
        }
    }
    EXPECT_EQ('5', istr.get());
}

TEST(MemoryStreamTest, EmptyBlockIsAtEndAtOnce)
{
    MemoryInputStream istr(nullptr, 0);
    EXPECT_EQ(std::char_traits<char>::eof(), istr.get());
    EXPECT_TRUE(istr.eof());
}
