#include "Tarvo/FastInfoset/StringDecoder.h"

#include "Tarvo/FastInfoset/DocumentRestrictedAlphabet.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/RestrictedAlphabet.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;
using Tarvo::FastInfoset::Test::hex;
using Tarvo::FastInfoset::Test::unhex;

TEST(StringDecoderTest, UTF16BecomesUTF8AndNeverFails)
{
    struct Case
    {
        const char* name;
        const char* octets;
        const char* utf8;
    };
    const Case cases[] = {
        {"LatinAndAccent", "00 41 00 E9", "41 C3 A9"},
        {"SurrogatePair", "D8 3D DE 00", "F0 9F 98 80"},
        {"ByteOrderMarkIsACharacter", "FE FF 00 41", "EF BB BF 41"},
        {"OddTrailingOctet", "00 41 00", "41 3F"},
        {"UnpairedHighSurrogate", "D8 00 00 41", "3F 41"},
        {"LoneLowSurrogate", "DC 00", "3F"},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        std::string text("x");
        StringDecoder::decodeUTF16(unhex(c.octets), text);
        EXPECT_EQ("78 " + std::string(c.utf8), hex(text)); // appended behind what was there
    }
}

TEST(StringDecoderTest, NumericAlphabetCodesBecomeCharacters)
{
    struct Case
    {
        const char* octets;
        const char* text;
    };
    const Case cases[] = {
        {"12", "12"}, {"1F", "1"}, {"A1", "-1"}, {"1A", "1-"}, {"12 3F", "123"}, {"3F", "3"},
        {"FF", ""}, {"DC BF", "E.+"}, {"12 FF 34", "12"}, // nothing is read behind the end marker
    };
    const RestrictedAlphabet numeric(DocumentRestrictedAlphabet::NUMERIC_CHARACTERS);
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.octets);
        std::string text("replaced");
        StringDecoder::decodeAlphabet(unhex(c.octets), numeric, text);
        EXPECT_EQ(c.text, text);
    }
}

TEST(StringDecoderTest, AlphabetsOfOtherWidths)
{
    // One character takes 1 bit: code 0, end marker 1.
    std::string text;
    StringDecoder::decodeAlphabet(unhex("1F"), RestrictedAlphabet("a"), text);
    EXPECT_EQ("aaa", text);
    StringDecoder::decodeAlphabet(unhex("00"), RestrictedAlphabet("a"), text);
    EXPECT_EQ("aaaaaaaa", text);

    // Characters beyond ASCII take one code each and come back as UTF-8:
    // two characters in 2 bits (codes 0, 1, then the end marker).
    StringDecoder::decodeAlphabet(unhex("1F"), RestrictedAlphabet("\xCE\xB1\xCE\xB2"), text);
    EXPECT_EQ("\xCE\xB1\xCE\xB2", text);
    // Codes 1, 2, 0: the euro sign (three octets), beta, a.
    StringDecoder::decodeAlphabet(unhex("63"), RestrictedAlphabet("a\xE2\x82\xAC\xCE\xB2"), text);
    EXPECT_EQ("\xE2\x82\xAC\xCE\xB2" "a", text);

    // 300 characters take 9 bits, so codes straddle octets.
    std::string many;
    for (int i = 0; i < 300; ++i) many += static_cast<char>('A' + i % 26);
    many[299] = '!';
    // Codes 0, 1, 299 and five 1 bits, too few for another code.
    StringDecoder::decodeAlphabet(unhex("00 00 65 7F"), RestrictedAlphabet(many), text);
    EXPECT_EQ("AB!", text);
    // The same with a whole end marker behind them.
    StringDecoder::decodeAlphabet(unhex("00 00 65 7F FF"), RestrictedAlphabet(many), text);
    EXPECT_EQ("AB!", text);
}

// A placeholder alphabet has no characters and a code beyond the alphabet
// names none: both are malformed documents, refused before anything is read
// outside the alphabet.
TEST(StringDecoderTest, RefusesWhatNamesNoCharacter)
{
    std::string text;
    expectThrowWithMessage<FISEncodingException>(
        [&] { StringDecoder::decodeAlphabet(unhex("12"), RestrictedAlphabet(), text); },
        "Cannot decode with a restricted alphabet that has no characters");
    // Four characters take 3 bits: codes 4 to 6 name nothing, 7 ends the string.
    const RestrictedAlphabet four("abcd");
    expectThrowWithMessage<FISEncodingException>(
        [&] { StringDecoder::decodeAlphabet(unhex("A0"), four, text); }, "Illegal restricted alphabet code: 5");
    expectThrowWithMessage<FISEncodingException>(
        [&] { StringDecoder::decodeAlphabet(unhex("C0"), four, text); }, "Illegal restricted alphabet code: 6");
}
