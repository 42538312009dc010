#include "Tarvo/String.h"

#include <gtest/gtest.h>

#include <set>

using namespace Tarvo;

TEST(StringTest, CaseConversionTouchesOnlyAsciiLetters)
{
    EXPECT_EQ("http://example.com/voc.xml", toLower("HTTP://Example.COM/Voc.XML"));
    EXPECT_EQ("6BA7B810-9DAD-11D1", toUpper("6ba7b810-9dad-11d1"));
    // UTF-8 octets (here "Ä" and "é") and punctuation pass unchanged.
    EXPECT_EQ("\xC3\x84 @[`{ \xC3\xA9", toLower("\xC3\x84 @[`{ \xC3\xA9"));
    EXPECT_EQ("\xC3\xA9 @[`{", toUpper("\xC3\xA9 @[`{"));
    EXPECT_EQ("", toLower(""));
}

TEST(StringTest, HashIsStableAndSpreads)
{
    // FNV-1a: fixed values, so tables built on the hash lay out the same in every run.
    EXPECT_EQ(static_cast<std::size_t>(14695981039346656037ULL), hash(""));
    EXPECT_EQ(static_cast<std::size_t>(0xAF63DC4C8601EC8CULL), hash("a"));
    EXPECT_EQ(hash(std::string("a\0b", 3)), hash(std::string("a\0b", 3)));
    EXPECT_NE(hash(std::string("a\0b", 3)), hash("a"));  // octets after a NUL count

    std::set<std::size_t> buckets;
    for (int i = 0; i < 1000; ++i)
        buckets.insert(hash("name" + std::to_string(i)) % 64);
    EXPECT_EQ(64u, buckets.size());
}
