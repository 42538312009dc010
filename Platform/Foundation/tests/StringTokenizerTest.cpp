/*
 * Splits texts under each combination of the trim and ignore-empty options and compares the
 * tokens, both through the iterators and by index. Every character of the separators string
 * separates on its own.
 */
#include "Tarvo/StringTokenizer.h"

#include "Tarvo/Exception.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tarvo;

namespace {

struct Case { const char* name; const char* text; const char* separators; int options; std::vector<std::string> tokens; };

const int TRIM = StringTokenizer::TOK_TRIM;
const int IGNORE = StringTokenizer::TOK_IGNORE_EMPTY;

// Without options, n separators give n + 1 tokens, so a lone separator yields two empty ones; yet
// an empty text yields none. Trimming comes before empty tokens are dropped: in "a,  ,b, " the
// blank parts become empty and disappear, whereas with IGNORE alone "  " stays a token.
const Case CASES[] = {
    {"Empty",                     "",           " ",  0,             {}},
    {"OneToken",                  "abc",        " ",  0,             {"abc"}},
    {"SeparatorAlone",            " ",          " ",  0,             {"", ""}},
    {"AdjacentSeparatorsKeepEmpty", "1  2",     " ",  0,             {"1", "", "2"}},
    {"LeadingSeparator",          " 1",         " ",  0,             {"", "1"}},
    {"TrailingSeparator",         "1 ",         " ",  0,             {"1", ""}},
    {"NoTrimByDefault",           " a ,b",      ",",  0,             {" a ", "b"}},
    {"AnyOfTheSeparators",        "a-b,c",      ",-", 0,             {"a", "b", "c"}},
    {"UUIDGroups",                "01-23-45",   "-",  0,             {"01", "23", "45"}},
    {"IgnoreEmpty",               ",,a,,b,,",   ",",  IGNORE,        {"a", "b"}},
    {"IgnoreEmptyOnlySeparators", ",,,",        ",",  IGNORE,        {}},
    {"Trim",                      " a \t, b\r\n", ",", TRIM,         {"a", "b"}},
    {"TrimKeepsBlankAsEmpty",     "a,  ,b",     ",",  TRIM,          {"a", "", "b"}},
    {"TrimThenIgnoreEmpty",       "a,  ,b, ",   ",",  TRIM | IGNORE, {"a", "b"}},
    {"IgnoreWithoutTrimKeepsBlank", "a,  ,b",   ",",  IGNORE,        {"a", "  ", "b"}},
    {"NoSeparators",              "a b",        "",   0,             {"a b"}},
};

} // namespace

TEST(StringTokenizerTest, TokensPerOptions)
{
    for (const Case& c: CASES)
    {
        SCOPED_TRACE(c.name);
        StringTokenizer tokenizer(c.text, c.separators, c.options);
        EXPECT_EQ(c.tokens, std::vector<std::string>(tokenizer.begin(), tokenizer.end()));
        // Stops on a differing count, as the loop below would otherwise index past the tokens.
        ASSERT_EQ(c.tokens.size(), tokenizer.count());
        for (std::size_t i = 0; i < c.tokens.size(); ++i)
            EXPECT_EQ(c.tokens[i], tokenizer[i]);
    }
}

TEST(StringTokenizerTest, IndexBeyondTheTokensThrows)
{
    StringTokenizer tokenizer("a b", " ");
    // "a b" has tokens 0 and 1, so 2 is the first index out of range.
    EXPECT_THROW(tokenizer[2], RangeException);
}
