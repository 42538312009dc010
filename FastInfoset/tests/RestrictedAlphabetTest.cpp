#include "Tarvo/FastInfoset/RestrictedAlphabet.h"

#include "Tarvo/Exception.h"

#include <gtest/gtest.h>

using Tarvo::FastInfoset::RestrictedAlphabet;

TEST(RestrictedAlphabetTest, BitsPerCharacterLeaveTheAllOnesCodeFree)
{
    struct Case { std::size_t characters; unsigned int bits; };
    // 15 characters fit 4 bits (codes 0-14, 15 ends the string), as in the
    // built-in alphabets of documents from other writers.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {6, 3}, {7, 3}, {8, 4}, {14, 4}, {15, 4}, {16, 5},
                          {31, 5}, {32, 6}, {255, 8}, {256, 9}};
    for (const Case& c : cases)
    {
        std::string characters;
        for (std::size_t i = 0; i < c.characters; ++i) characters += static_cast<char>(i);
        EXPECT_EQ(c.bits, RestrictedAlphabet(characters).bitsPerCharacter()) << c.characters;
    }
    const RestrictedAlphabet placeholder;
    EXPECT_EQ(0u, placeholder.bitsPerCharacter());
    EXPECT_EQ("", placeholder.alphabet());
}

TEST(RestrictedAlphabetTest, KeepsTheDeclaredOrderAndSortsBytesUnsigned)
{
    const RestrictedAlphabet alphabet(std::string("z\xE9" "a-a", 5));
    EXPECT_EQ(std::string("z\xE9" "a-a", 5), alphabet.alphabet());
    EXPECT_EQ(std::string("-aaz\xE9", 5), alphabet.sortedAlphabet());
    EXPECT_TRUE(alphabet.canEncode(std::string("\xE9" "a-z", 4)));
    EXPECT_FALSE(alphabet.canEncode("ab"));
}

TEST(RestrictedAlphabetTest, CanEncode)
{
    const RestrictedAlphabet dateTime("0123456789-:TZ");
    EXPECT_TRUE(dateTime.canEncode("2026-12-22T18:00:00Z"));
    EXPECT_TRUE(dateTime.canEncode(""));
    EXPECT_FALSE(dateTime.canEncode("18:00:00.5"));
    EXPECT_FALSE(dateTime.canEncode(std::string("1\0", 2)));
    EXPECT_TRUE(RestrictedAlphabet().canEncode(""));
    EXPECT_FALSE(RestrictedAlphabet().canEncode("0"));
}

TEST(RestrictedAlphabetTest, EmptyCharactersAreRefused)
{
    try
    {
        RestrictedAlphabet alphabet{std::string()};
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const Tarvo::AssertionViolationException& exc)
    {
        EXPECT_EQ(0u, exc.message().find("!data.empty() [in file ")) << exc.message();
    }
}
