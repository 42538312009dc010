/*
 * Checks UTF8Encoding one sequence at a time, decoding a table of octet strings and encoding code
 * points at the edges of each length. decodeAll() walks a whole string and notes every unit with
 * the octets it took, so a row fixes both the value and where decoding resumes after an error.
 */
#include "Tarvo/UTF8Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tarvo;

namespace {

// Code points (-1 for a bad unit) and the octets each took.
std::string decodeAll(const std::string& bytes)
{
    UTF8Encoding utf8;
    std::string result;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    // Ends only because decode() reports at least one octet even for a bad unit; a count of 0
    // would repeat the same position forever.
    while (left > 0)
    {
        int ch;
        const int n = utf8.decode(p, left, ch);
        if (!result.empty())
            result += ' ';
        result += (ch < 0 ? std::string("bad") : std::to_string(ch)) + "/" + std::to_string(n);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return result;
}

struct Case { const char* name; std::string bytes; const char* units; };

// The count after "bad" is the part that could still have begun a valid sequence. E2 82 is a good
// start cut short, so it is one unit of two octets; 90 cannot follow F4, so F4 is bad alone and
// the three octets after it are too.
const Case CASES[] = {
    {"Ascii",            "Az",                    "65/1 122/1"},
    {"TwoOctets",        "\xC3\xA9",              "233/2"},
    {"ThreeOctets",      "\xE2\x82\xAC",          "8364/3"},
    {"FourOctets",       "\xF0\x9F\x98\x80",      "128512/4"},
    {"Largest",          "\xF4\x8F\xBF\xBF",      "1114111/4"},
    {"BeyondLargest",    "\xF4\x90\x80\x80",      "bad/1 bad/1 bad/1 bad/1"},
    {"OverlongTwo",      "\xC0\xAF",              "bad/1 bad/1"},
    {"OverlongThree",    "\xE0\x80\xAF",          "bad/1 bad/1 bad/1"},
    {"Surrogate",        "\xED\xA0\x80",          "bad/1 bad/1 bad/1"},
    {"StrayContinuation", "\x80" "a",             "bad/1 97/1"},
    {"TruncatedAtEnd",   "\xE2\x82",              "bad/2"},
    {"CutByAscii",       "\xF0\x9F" "a",          "bad/2 97/1"},
    {"UnusedLead",       "\xFF\xFE",              "bad/1 bad/1"},
    {"Nul",              std::string("\0", 1),    "0/1"},
};

} // namespace

TEST(UTF8EncodingTest, DecodesWellFormedSequencesOnly)
{
    for (const Case& c: CASES)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.units, decodeAll(c.bytes));
    }
}

TEST(UTF8EncodingTest, EncodesScalarValuesOnly)
{
    UTF8Encoding utf8;
    EXPECT_STREQ("UTF-8", utf8.canonicalName());
    unsigned char buffer[4];
    // Neighbours across the length limits: 7FF is the last code point in two octets and 800 the
    // first in three; FFFF and 10000 do the same for three and four.
    const std::vector<std::pair<int, std::string>> good = {
        {0x41, "A"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
    for (const auto& g: good)
    {
        const int n = utf8.encode(g.first, buffer, 4);
        EXPECT_EQ(g.second, std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n)));
    }
    for (int bad: {-1, 0xD800, 0xDFFF, 0x110000})
        EXPECT_EQ(0, utf8.encode(bad, buffer, 4)) << bad;
    // 20AC takes three octets, so a room of two yields 0 and no partial sequence counts.
    EXPECT_EQ(0, utf8.encode(0x20AC, buffer, 2)); // no room
}
