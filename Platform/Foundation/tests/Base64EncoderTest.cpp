/*
 * Checks the text Base64Encoder produces: padding, line breaks and the final group, which is
 * written on close or destruction. A round trip through Base64Decoder then confirms that longer
 * data survives different line lengths.
 */
#include "Tarvo/Base64Encoder.h"

#include "Tarvo/Base64Decoder.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Tarvo;

namespace {

// A negative lineLength leaves the encoder's default in place.
std::string encode(const std::string& bytes, int lineLength)
{
    std::ostringstream text;
    Base64Encoder encoder(text);
    if (lineLength >= 0)
        encoder.setLineLength(lineLength);
    encoder.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing must come before the text is read, or an incomplete last group would be missing.
    encoder.close();
    EXPECT_TRUE(encoder.good());
    return text.str();
}

struct Case { const char* name; std::string bytes; int lineLength; const char* text; };

// Line length counts output characters, not groups, so 6 splits the second group after "Ym". A
// break goes only between characters, never after the last.
const Case CASES[] = {
    {"Empty",            "",                 0,  ""},
    {"OneOctetPadsTwice", "f",               0,  "Zg=="},
    {"TwoOctetsPadOnce", "fo",               0,  "Zm8="},
    {"ThreeOctets",      "foo",              0,  "Zm9v"},
    {"TwoGroups",        "foobar",           0,  "Zm9vYmFy"},
    {"AlphabetEnds",     std::string("\x00\x10\x83\x10\x51\x87\xFB\xFF\xBF", 9), 0, "ABCDEFGH+/+/"},
    {"Octets010203",     "\x01\x02\x03",     0,  "AQID"},
    {"LineBreakEvery4",  "foobarfoo",        4,  "Zm9v\r\nYmFy\r\nZm9v"},
    {"NoBreakAfterLast", "foobar",           4,  "Zm9v\r\nYmFy"},
    {"BreakInsideGroup", "foobar",           6,  "Zm9vYm\r\nFy"},
};

} // namespace

TEST(Base64EncoderTest, EncodesWithPaddingAndLineBreaks)
{
    for (const Case& c: CASES)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, encode(c.bytes, c.lineLength));
    }
}

TEST(Base64EncoderTest, DefaultBreaksLinesAfter72Characters)
{
    const std::string bytes(60, 'x'); // 80 characters of base64
    const std::string text = encode(bytes, -1);
    EXPECT_EQ(72, Base64Encoder::DEFAULT_LINE_LENGTH);
    // 60 octets make 20 groups of 4, or 80 characters, and the single CR LF adds 2.
    ASSERT_EQ(82u, text.size());
    EXPECT_EQ("\r\n", text.substr(72, 2));
    EXPECT_EQ(std::string::npos, encode(bytes, 0).find('\n'));
}

TEST(Base64EncoderTest, DestroyingTheEncoderWritesTheLastGroup)
{
    // Declared outside the inner scope because the encoder still writes to it while being
    // destroyed.
    std::ostringstream text;
    {
        Base64Encoder encoder(text);
        encoder << "fo";
    }
    EXPECT_EQ("Zm8=", text.str());
}

TEST(Base64EncoderTest, LongDataRoundTripsAtEveryLineLength)
{
    std::string bytes;
    // 10007 is 3 * 3335 + 2, so the last group is a padded one.
    for (int i = 0; i < 10007; ++i) // crosses the decoder's read buffer several times
        bytes += static_cast<char>((i * 7919) >> 3);
    // 0 turns line breaks off, and 1 puts a break between all characters, the hardest case for
    // skipping white space.
    for (int lineLength: {0, 1, 72, 76})
    {
        SCOPED_TRACE(lineLength);
        std::istringstream text(encode(bytes, lineLength));
        Base64Decoder decoder(text);
        std::string decoded((std::istreambuf_iterator<char>(decoder)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, decoded);
        EXPECT_FALSE(decoder.bad());
    }
}
