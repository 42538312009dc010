/*
 * Runs octets through TextConverter between UTF-8 and UTF-16 and checks both the text produced and
 * the error count returned. The UTF-16 input comes from a table written in hex, which unhex()
 * turns into octets, and results are mostly compared as hex. Conversion adds to the result string,
 * so a string used twice is cleared first unless the adding itself is under test.
 */
#include "Tarvo/TextConverter.h"

#include "Tarvo/UTF16Encoding.h"
#include "Tarvo/UTF8Encoding.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Tarvo;
using Tarvo::Test::hex;

namespace {

// The octets of a hex text such as "D8 3D"; spaces are ignored.
std::string unhex(const std::string& text)
{
    std::string bytes;
    // Writing the bound as i + 1 keeps an empty text from wrapping below zero. A pair advances i
    // twice, once in the body and once here, so "0041 00" gives 00 41 00; a single digit at the
    // end is passed over.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] == ' ')
            continue;
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
        ++i;
    }
    return bytes;
}

// The UTF-8 side is a std::string because the Nul row expects a zero octet, which would end a C
// string. In the HighHigh row the first D83D has no low surrogate after it and costs one "?",
// while the second must still pair with DE00.
struct Case { const char* name; const char* utf16; std::string utf8; int errors; };

// UTF-16BE in (as hex), UTF-8 out, "?" for what does not decode.
const Case FROM_UTF16[] = {
    {"Empty",            "",                  "",                      0},
    {"Ascii",            "0041 0062",         "Ab",                    0},
    {"Bmp",              "20AC 00E9",         "\xE2\x82\xAC\xC3\xA9",  0},
    {"SurrogatePair",    "D83D DE00",         "\xF0\x9F\x98\x80",      0},
    {"LoneHigh",         "D83D 0041",         "?A",                    1},
    {"LoneHighAtEnd",    "D83D",              "?",                     1},
    {"LoneLow",          "DE00 0041",         "?A",                    1},
    {"HighHigh",         "D83D D83D DE00",    "?\xF0\x9F\x98\x80",     1},
    {"SwappedPair",      "DE00 D83D",         "??",                    2},
    {"OddTrailingOctet", "0041 00",           "A?",                    1},
    {"OneOctet",         "41",                "?",                     1},
    {"Nul",              "0000",              std::string("\0", 1),    0},
};

} // namespace

TEST(TextConverterTest, UTF16ToUTF8ReplacesWhatDoesNotDecode)
{
    UTF16Encoding utf16(UTF16Encoding::BIG_ENDIAN_BYTE_ORDER);
    UTF8Encoding utf8;
    TextConverter converter(utf16, utf8, '?');
    for (const Case& c: FROM_UTF16)
    {
        SCOPED_TRACE(c.name);
        // These are the input octets; the name hides the encoding outside the loop, which the
        // converter was already given.
        const std::string utf16 = unhex(c.utf16);
        std::string result;
        EXPECT_EQ(c.errors, converter.convert(utf16.data(), utf16.size(), result));
        EXPECT_EQ(hex(c.utf8), hex(result));
    }
}

TEST(TextConverterTest, UTF8ToUTF16ReplacesWhatDoesNotDecode)
{
    UTF8Encoding utf8;
    UTF16Encoding big(UTF16Encoding::BIG_ENDIAN_BYTE_ORDER);
    UTF16Encoding little(UTF16Encoding::LITTLE_ENDIAN_BYTE_ORDER);
    std::string result;
    EXPECT_EQ(0, TextConverter(utf8, big).convert("A\xE2\x82\xAC\xF0\x9F\x98\x80", result));
    // 1F600 less 10000 is F600: its upper ten bits, 3D, give D83D and its lower ten, 200, give
    // DE00.
    EXPECT_EQ("00 41 20 AC D8 3D DE 00", hex(result));
    result.clear();
    EXPECT_EQ(0, TextConverter(utf8, little).convert("A\xF0\x9F\x98\x80", result));
    EXPECT_EQ("41 00 3D D8 00 DE", hex(result));
    result = "kept";
    // C3 lacks its continuation; ED A0 would be a surrogate, so ED, A0 and 80 are bad alone.
    EXPECT_EQ(4, TextConverter(utf8, big).convert("\xC3" "A\xED\xA0\x80", 5, result)); // appends
    // The first four octets are "kept"; each 00 3F is the default replacement for one bad octet,
    // four in all.
    EXPECT_EQ("6B 65 70 74 00 3F 00 41 00 3F 00 3F 00 3F", hex(result));
}

TEST(TextConverterTest, RoundTripAndReplacementChoice)
{
    UTF8Encoding utf8;
    UTF16Encoding utf16;
    // The literal is split before "e" because e is a hex digit and would otherwise be read as part
    // of the \x9F escape.
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9D\x84\x9E";
    std::string wide;
    std::string back;
    EXPECT_EQ(0, TextConverter(utf8, utf16).convert(text, wide));
    EXPECT_EQ(0, TextConverter(utf16, utf8).convert(wide, back));
    EXPECT_EQ(text, back);

    std::string replaced;
    EXPECT_EQ(1, TextConverter(utf16, utf8, 0xFFFD).convert(unhex("DC00"), replaced));
    EXPECT_EQ("EF BF BD", hex(replaced));
    replaced.clear();
    // A surrogate has no UTF-8 form, so nothing is written for it, yet the error still counts.
    EXPECT_EQ(1, TextConverter(utf16, utf8, 0xD800).convert(unhex("DC00"), replaced)); // unwritable: dropped
    EXPECT_EQ("", replaced);
}

TEST(TextConverterTest, LargeMalformedInputIsConvertedLinearly)
{
    // A megabyte of lone high surrogates: each becomes one "?", none is looked
    // at again (a quadratic rescan would take minutes here).
    std::string input;
    // 1 << 19 units of two octets make 1,048,576. The explicit length keeps the zero octet, at
    // which a C string would end.
    for (int i = 0; i < 1 << 19; ++i)
        input.append("\xD8\x00", 2);
    UTF16Encoding utf16;
    UTF8Encoding utf8;
    std::string result;
    EXPECT_EQ(1 << 19, TextConverter(utf16, utf8).convert(input, result));
    EXPECT_EQ(std::size_t(1) << 19, result.size());
    EXPECT_EQ(std::string::npos, result.find_first_not_of('?'));
}
