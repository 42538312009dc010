#include "Tarvo/String.h"

#include <gtest/gtest.h>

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
