/*
 * Runs tables of texts through the integer and floating-point parsers, covering both the tryParse
 * forms, which report refusal by returning false, and the parse forms, which throw
 * SyntaxException. The whole text must be a number: surrounding blanks, trailing characters and
 * hexadecimal notation are refused. A refused text must leave the caller's variable untouched. The
 * error message tells malformed text from a number that is out of range.
 */
#include "Tarvo/NumberParser.h"

#include "Tarvo/Exception.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace Tarvo;
using Tarvo::Test::expectThrowWithMessage;

namespace {

// One text through all five parsers; "" in a column means the parser refuses it.
struct Case { const char* text; const char* asInt; const char* asUnsigned; const char* as64; const char* asUnsigned64; };

// Limits come in pairs, the last value that fits and the first that doesn't: 2147483647 passes as
// int, 2147483648 only in the other three columns. The unsigned parsers refuse any sign, even in
// "+12" and "-0", whose values would fit. Leading zeros don't mean octal: "007" is 7.
const Case CASES[] = {
    {"0",                     "0",           "0",          "0",                    "0"},
    {"007",                   "7",           "7",          "7",                    "7"},
    {"+12",                   "12",          "",           "12",                   ""},
    {"-12",                   "-12",         "",           "-12",                  ""},
    {"-0",                    "0",           "",           "0",                    ""},
    {"2147483647",            "2147483647",  "2147483647", "2147483647",           "2147483647"},
    {"2147483648",            "",            "2147483648", "2147483648",           "2147483648"},
    {"-2147483648",           "-2147483648", "",           "-2147483648",          ""},
    {"-2147483649",           "",            "",           "-2147483649",          ""},
    {"4294967295",            "",            "4294967295", "4294967295",           "4294967295"},
    {"4294967296",            "",            "",           "4294967296",           "4294967296"},
    {"9223372036854775807",   "",            "",           "9223372036854775807",  "9223372036854775807"},
    {"-9223372036854775808",  "",            "",           "-9223372036854775808", ""},
    {"9223372036854775808",   "",            "",           "",                     "9223372036854775808"},
    {"18446744073709551615",  "",            "",           "",                     "18446744073709551615"},
    {"18446744073709551616",  "",            "",           "",                     ""},
    {"",                      "",            "",           "",                     ""},
    {"-",                     "",            "",           "",                     ""},
    {"+",                     "",            "",           "",                     ""},
    {"+-1",                   "",            "",           "",                     ""},
    {"-+1",                   "",            "",           "",                     ""},
    {" 1",                    "",            "",           "",                     ""},
    {"1 ",                    "",            "",           "",                     ""},
    {"1 2",                   "",            "",           "",                     ""},
    {"12a",                   "",            "",           "",                     ""},
    {"0x10",                  "",            "",           "",                     ""},
    {"1.0",                   "",            "",           "",                     ""},
    {"1e3",                   "",            "",           "",                     ""},
};

// Turns one trying call into text that can be compared with a table column, using "" for a
// refusal. T must be given explicitly because it can't be deduced from the arguments; it has to
// match the type the parser writes to.
template <typename T, typename TryParse>
std::string tryText(TryParse tryParse, const std::string& text)
{
    // A marker that no row of the table yields as a result, so a parser that stores a partial
    // value before refusing is noticed: "12a" must not leave 12 here.
    T value = 99;
    if (!tryParse(text, value))
    {
        EXPECT_EQ(T(99), value) << "a refused text changed the value";
        return "";
    }
    return std::to_string(value);
}

} // namespace

TEST(NumberParserTest, IntegerTextsAcceptedAndRefusedByEachParser)
{
    for (const Case& c: CASES)
    {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        // The column is a C string and the result a std::string, so this compares characters, not
        // pointers.
        EXPECT_EQ(c.asInt, tryText<int>(NumberParser::tryParse, c.text));
        EXPECT_EQ(c.asUnsigned, tryText<unsigned>(NumberParser::tryParseUnsigned, c.text));
        EXPECT_EQ(c.as64, tryText<long long>(NumberParser::tryParse64, c.text));
        EXPECT_EQ(c.asUnsigned64, tryText<unsigned long long>(NumberParser::tryParseUnsigned64, c.text));

        // The throwing forms agree with the trying ones.
        if (*c.asInt)
            EXPECT_EQ(c.asInt, std::to_string(NumberParser::parse(c.text)));
        else
            EXPECT_THROW(NumberParser::parse(c.text), SyntaxException);
        // A first character other than NUL means the column isn't empty, that is, the parser
        // accepts the text.
        if (*c.asUnsigned64)
            EXPECT_EQ(c.asUnsigned64, std::to_string(NumberParser::parseUnsigned64(c.text)));
        else
            EXPECT_THROW(NumberParser::parseUnsigned64(c.text), SyntaxException);
    }
}

// The two kinds of refusal have different messages. "-1" counts as malformed for an unsigned
// parser, not as out of range, since the sign itself isn't allowed.
TEST(NumberParserTest, RefusalsNameTheText)
{
    expectThrowWithMessage<SyntaxException>([] { NumberParser::parse("12a"); }, "Not a valid integer: 12a");
    expectThrowWithMessage<SyntaxException>([] { NumberParser::parse("2147483648"); },
                                            "Integer out of range: 2147483648");
    expectThrowWithMessage<SyntaxException>([] { NumberParser::parseUnsigned("-1"); },
                                            "Not a valid unsigned integer: -1");
    expectThrowWithMessage<SyntaxException>([] { NumberParser::parseUnsigned64("18446744073709551616"); },
                                            "Unsigned integer out of range: 18446744073709551616");
    expectThrowWithMessage<SyntaxException>([] { NumberParser::parseFloat("nan"); },
                                            "Not a valid floating-point number: nan");
    // 1e309 is well formed but exceeds the largest double, about 1.8e308, so it gets the range
    // message.
    expectThrowWithMessage<SyntaxException>([] { NumberParser::parseFloat("1e309"); },
                                            "Floating-point number out of range: 1e309");
}

namespace {

// value has a meaning only where accepted is true; the refused rows just fill it with 0.
struct FloatCase { const char* text; bool accepted; double value; };

// Digits may be missing on one side of the point, but not on both. Zero is fine when the text says
// zero, as "0.000" does, while "1e-400" is refused because its value would be lost. "5e-324" still
// passes, as it reads as the smallest denormal. The names of NaN and infinity are refused in any
// spelling listed, and a comma is no decimal point.
const FloatCase FLOAT_CASES[] = {
    {"0",            true,  0.0},
    {"-0",           true,  -0.0},
    {"+1.5",         true,  1.5},
    {"-2e-3",        true,  -0.002},
    {".5",           true,  0.5},
    {"5.",           true,  5.0},
    {"1E308",        true,  1e308},
    {"1e+308",       true,  1e308},
    {"5e-324",       true,  5e-324},
    {"0.000",        true,  0.0},
    {"1e309",        false, 0},  // overflow
    {"-1e309",       false, 0},
    {"1e-400",       false, 0},  // a non-zero text that underflows to zero
    {"nan",          false, 0},
    {"NaN",          false, 0},
    {"-nan",         false, 0},
    {"inf",          false, 0},
    {"-Infinity",    false, 0},
    {"0x1p3",        false, 0},
    {"",             false, 0},
    {".",            false, 0},
    {"e5",           false, 0},
    {"1e",           false, 0},
    {"1.5 ",         false, 0},
    {" 1.5",         false, 0},
    {"1,5",          false, 0},
    {"--1",          false, 0},
    {"+-1",          false, 0},
};

} // namespace

TEST(NumberParserTest, FloatTexts)
{
    for (const FloatCase& c: FLOAT_CASES)
    {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        // Marker for the refused rows, which must leave it at 42.
        double value = 42.0;
        // A mismatch ends the test here, since the checks below depend on which way the parser
        // decided.
        ASSERT_EQ(c.accepted, NumberParser::tryParseFloat(c.text, value));
        if (c.accepted)
        {
            EXPECT_EQ(c.value, value);
            // The comparison above can't tell -0.0 from 0.0, so the sign is checked separately.
            EXPECT_EQ(std::signbit(c.value), std::signbit(value));
            EXPECT_EQ(c.value, NumberParser::parseFloat(c.text));
        }
        else
        {
            EXPECT_EQ(42.0, value);
            EXPECT_THROW(NumberParser::parseFloat(c.text), SyntaxException);
        }
    }
}
