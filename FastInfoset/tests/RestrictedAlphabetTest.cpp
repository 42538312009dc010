/*
 * Checks how a restricted alphabet is built from UTF-8 text and what it then answers: the code
 * width, the code of a character and whether a text can be encoded. Codes are positions in the
 * declared order, so a repeated character still takes up a position. A default-constructed
 * alphabet is a placeholder without characters, while construction from an empty or malformed
 * string throws.
 */
#include "Tarvo/FastInfoset/RestrictedAlphabet.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using Tarvo::FastInfoset::RestrictedAlphabet;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;

TEST(RestrictedAlphabetTest, BitsPerCharacterLeaveTheAllOnesCodeFree)
{
    // The width is the smallest n with 2^n - 1 >= characters: 7 characters fit 3 bits (codes 0-6,
    // 7 ends the string), 8 need 4.
    struct Case { std::size_t characters; unsigned int bits; };
    // 15 characters fit 4 bits (codes 0-14, 15 ends the string), as in the
    // built-in alphabets of documents from other writers.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {6, 3}, {7, 3}, {8, 4}, {14, 4}, {15, 4}, {16, 5},
                          {31, 5}, {32, 6}, {255, 8}, {256, 9}};
    for (const Case& c : cases)
    {
        // The width counts characters: one octet or two (alpha) each.
        std::string ascii;
        std::string greek;
        for (std::size_t i = 0; i < c.characters; ++i)
        {
            // From 129 characters on this string repeats itself, so the 255 and 256 cases also
            // show that repeats count towards the width.
            ascii += static_cast<char>(i % 128);
            greek += "\xCE\xB1";
        }
        EXPECT_EQ(c.bits, RestrictedAlphabet(ascii).bitsPerCharacter()) << c.characters;
        EXPECT_EQ(c.bits, RestrictedAlphabet(greek).bitsPerCharacter()) << c.characters;
    }
    const RestrictedAlphabet placeholder;
    EXPECT_EQ(0u, placeholder.bitsPerCharacter());
    EXPECT_EQ("", placeholder.alphabet());
}

TEST(RestrictedAlphabetTest, KeepsTheDeclaredOrderAndSortsByCharacter)
{
    // The literal is split because \xA9 would otherwise take the following 'a' as another hex
    // digit.
    const RestrictedAlphabet alphabet("z\xC3\xA9" "a-a");
    EXPECT_EQ("z\xC3\xA9" "a-a", alphabet.alphabet());
    EXPECT_EQ("-aaz\xC3\xA9", alphabet.sortedAlphabet());
    EXPECT_EQ((std::vector<std::uint32_t>{'z', 0xE9, 'a', '-', 'a'}), alphabet.characters());
    EXPECT_EQ(1, alphabet.codeOf(0xE9));
    EXPECT_EQ(2, alphabet.codeOf('a')); // a repeated character has its first position
    EXPECT_EQ(-1, alphabet.codeOf(0xC3));
    EXPECT_TRUE(alphabet.canEncode("\xC3\xA9" "a-z"));
    EXPECT_FALSE(alphabet.canEncode("ab"));
    EXPECT_FALSE(alphabet.canEncode("\xC3")); // half a character
}

TEST(RestrictedAlphabetTest, TextThatIsNotUTF8IsRefused)
{
    // In turn: a lead octet alone, a character cut off after a whole one, an octet UTF-8 never
    // uses, and an encoded surrogate.
    for (const char* data: {"\xE9", "\xCE\xB1\xCE", "a\xFF", "\xED\xA0\x80"})
        expectThrowWithMessage<Tarvo::FastInfoset::FISEncodingException>([&] { RestrictedAlphabet alphabet(data); },
                                                                         "Restricted alphabet is not valid UTF-8");
}

TEST(RestrictedAlphabetTest, CanEncode)
{
    const RestrictedAlphabet dateTime("0123456789-:TZ");
    EXPECT_TRUE(dateTime.canEncode("2026-12-22T18:00:00Z"));
    EXPECT_TRUE(dateTime.canEncode(""));
    EXPECT_FALSE(dateTime.canEncode("18:00:00.5"));
    // The explicit length keeps the NUL in the string; a plain literal would end at "1" and be
    // encodable.
    EXPECT_FALSE(dateTime.canEncode(std::string("1\0", 2)));
    EXPECT_TRUE(RestrictedAlphabet().canEncode(""));
    EXPECT_FALSE(RestrictedAlphabet().canEncode("0"));
}

TEST(RestrictedAlphabetTest, EmptyCharactersAreRefused)
{
    try
    {
        // Braces are needed here: with parentheses the line would declare a function and construct
        // nothing.
        RestrictedAlphabet alphabet{std::string()};
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const Tarvo::AssertionViolationException& exc)
    {
        EXPECT_EQ(0u, exc.message().find("!data.empty() [in file ")) << exc.message();
    }
}
