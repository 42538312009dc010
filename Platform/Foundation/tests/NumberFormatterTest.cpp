/*
 * Checks the texts NumberFormatter produces for integers, floating-point values and hexadecimal,
 * and feeds many of them back to NumberParser. Finite numbers must come back unchanged, so a
 * change to either class can break these tests. Infinities and NaN are the exception: they have a
 * text, but the parser refuses it.
 */
#include "Tarvo/NumberFormatter.h"

#include "Tarvo/NumberParser.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace Tarvo;

TEST(NumberFormatterTest, IntegersAtTheirBoundariesFormatAndParseBack)
{
    // The most negative value has no positive counterpart in its type, so a formatter that simply
    // negated it would overflow.
    EXPECT_EQ("-2147483648", NumberFormatter::format(INT_MIN));
    EXPECT_EQ("2147483647", NumberFormatter::format(INT_MAX));
    EXPECT_EQ("0", NumberFormatter::format(0));
    EXPECT_EQ("4294967295", NumberFormatter::format(UINT_MAX));
    EXPECT_EQ("-9223372036854775808", NumberFormatter::format(LLONG_MIN));
    EXPECT_EQ("9223372036854775807", NumberFormatter::format(LLONG_MAX));
    EXPECT_EQ("18446744073709551615", NumberFormatter::format(ULLONG_MAX));
    // The width of long differs between platforms, so the expected text is computed here instead
    // of written out.
    EXPECT_EQ(std::to_string(LONG_MIN), NumberFormatter::format(LONG_MIN));
    EXPECT_EQ(std::to_string(ULONG_MAX), NumberFormatter::format(ULONG_MAX));

    for (int v: {INT_MIN, -1, 0, 1, INT_MAX})
        EXPECT_EQ(v, NumberParser::parse(NumberFormatter::format(v)));
    for (unsigned v: {0u, 1u, UINT_MAX})
        EXPECT_EQ(v, NumberParser::parseUnsigned(NumberFormatter::format(v)));
    for (long long v: {LLONG_MIN, -1LL, 0LL, LLONG_MAX})
        EXPECT_EQ(v, NumberParser::parse64(NumberFormatter::format(v)));
    for (unsigned long long v: {0ULL, ULLONG_MAX})
        EXPECT_EQ(v, NumberParser::parseUnsigned64(NumberFormatter::format(v)));
}

TEST(NumberFormatterTest, AppendAddsToTheEnd)
{
    // The text already in the string must stay. The argument's type picks the overload, so 0.1f is
    // written with float precision.
    std::string s("x=");
    NumberFormatter::append(s, -42);
    s += ' ';
    NumberFormatter::append(s, 7ULL);
    s += ' ';
    NumberFormatter::append(s, 0.5);
    s += ' ';
    NumberFormatter::append(s, 0.1f);
    EXPECT_EQ("x=-42 7 0.5 0.1", s);
}

namespace {

struct DoubleCase { const char* name; double value; const char* text; };

// The texts hold just enough digits to identify the value: one for the smallest denormal, 17 for
// the maximum. An exponent has at least two digits, as in "-1.5e-07", and an integral value such
// as 123456789012 is written without one.
const DoubleCase DOUBLE_CASES[] = {
    {"PositiveZero",   0.0,                                     "0"},
    {"NegativeZero",   -0.0,                                    "-0"},
    {"Tenth",          0.1,                                     "0.1"},
    {"Third",          1.0 / 3.0,                               "0.3333333333333333"},
    {"Large",          1e308,                                   "1e+308"},
    {"Max",            std::numeric_limits<double>::max(),      "1.7976931348623157e+308"},
    {"MinNormal",      std::numeric_limits<double>::min(),      "2.2250738585072014e-308"},
    {"MinDenormal",    std::numeric_limits<double>::denorm_min(), "5e-324"},
    {"Denormal",       1e-310,                                  "1e-310"},
    {"NegativeSmall",  -1.5e-7,                                 "-1.5e-07"},
    {"Integral",       123456789012.0,                          "123456789012"},
};

// Compares representations because == treats 0.0 and -0.0 as equal and would miss a lost sign.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(NumberFormatterTest, DoublesGiveTheShortestTextThatReadsBackExactly)
{
    for (const DoubleCase& c: DOUBLE_CASES)
    {
        SCOPED_TRACE(c.name);
        const std::string text = NumberFormatter::format(c.value);
        EXPECT_EQ(c.text, text);
        const double back = NumberParser::parseFloat(text);
        EXPECT_TRUE(sameBits(c.value, back)) << text << " read back as " << back; // the sign of -0 too
    }
}

TEST(NumberFormatterTest, FloatsUseFloatPrecision)
{
    // Through the double overload 0.1f would show the digits of its widening.
    EXPECT_EQ("0.1", NumberFormatter::format(0.1f));
    // Widening keeps the float's rounding error, and as a double that value needs 17 digits to be
    // told from its neighbours.
    EXPECT_EQ("0.10000000149011612", NumberFormatter::format(static_cast<double>(0.1f)));
    EXPECT_EQ("3.4028235e+38", NumberFormatter::format(std::numeric_limits<float>::max()));
    // The value is nearer 1.4e-45, but floats are so far apart here that one digit identifies it.
    EXPECT_EQ("1e-45", NumberFormatter::format(std::numeric_limits<float>::denorm_min()));
    EXPECT_EQ("-0", NumberFormatter::format(-0.0f));
    // parseFloat returns a double, so the result is narrowed before comparing. The shortest float
    // text need not name the widened value exactly, only round to the same float.
    for (float v: {0.1f, 1.0f / 3.0f, std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                   std::numeric_limits<float>::denorm_min(), -2.5e-20f})
    {
        EXPECT_EQ(v, static_cast<float>(NumberParser::parseFloat(NumberFormatter::format(v))));
    }
}

TEST(NumberFormatterTest, NonFiniteValuesHaveTextsTheParserRefuses)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ("inf", NumberFormatter::format(inf));
    EXPECT_EQ("-inf", NumberFormatter::format(-inf));
    EXPECT_EQ("nan", NumberFormatter::format(std::numeric_limits<double>::quiet_NaN()));
    double value = 1.0;
    EXPECT_FALSE(NumberParser::tryParseFloat(NumberFormatter::format(inf), value));
    EXPECT_FALSE(NumberParser::tryParseFloat(NumberFormatter::format(std::nanf("")), value));
}

TEST(NumberFormatterTest, HexPadsToTheWidthWithUpperCaseDigits)
{
    // The width is a minimum: shorter values get leading zeros, longer ones keep all their digits.
    EXPECT_EQ("0", NumberFormatter::formatHex(0));
    EXPECT_EQ("00FF", NumberFormatter::formatHex(255, 4));
    EXPECT_EQ("DEADBEEF", NumberFormatter::formatHex(0xDEADBEEFu, 4)); // never cut
    // Negative numbers show their two's complement pattern, so the argument's type decides the
    // length: eight digits for int, sixteen for long long.
    EXPECT_EQ("FFFFFFFF", NumberFormatter::formatHex(-1));
    EXPECT_EQ("FFFFFFFFFFFFFFFF", NumberFormatter::formatHex(-1LL));
    EXPECT_EQ("000000000001", NumberFormatter::formatHex(1ULL, 12));
    EXPECT_EQ("0123456789AB", NumberFormatter::formatHex(0x0123456789ABUL, 12));

    // A UUID text, group by group, as a caller builds it from octets.
    std::string uuid;
    // The value has seven significant digits, so the width of 8 supplies the leading zero. Each
    // call adds to what the string already holds.
    NumberFormatter::appendHex(uuid, 0x0102030Au, 8);
    uuid += '-';
    NumberFormatter::appendHex(uuid, 0xBu, 4);
    uuid += '-';
    NumberFormatter::appendHex(uuid, 0x0000ULL, 12);
    EXPECT_EQ("0102030A-000B-000000000000", uuid);
}
