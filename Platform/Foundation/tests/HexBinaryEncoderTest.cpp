/*
 * Encodes octets as hexadecimal text, checking digit case and line breaks, then feeds long output
 * back through the decoder. The encode() helper performs the whole sequence of configuring,
 * writing and closing.
 */
#include "Tarvo/HexBinaryEncoder.h"

#include "Tarvo/HexBinaryDecoder.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Tarvo;

namespace {

// A negative lineLength leaves the encoder's default in force, while 0 turns line breaks off.
std::string encode(const std::string& bytes, bool uppercase, int lineLength)
{
    std::ostringstream text;
    HexBinaryEncoder encoder(text);
    encoder.setUppercase(uppercase);
    if (lineLength >= 0)
        encoder.setLineLength(lineLength);
    encoder.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Close before taking the text, so that the result is that of a finished encoding.
    encoder.close();
    EXPECT_TRUE(encoder.good());
    return text.str();
}

struct Case { const char* name; std::string bytes; bool uppercase; int lineLength; const char* text; };

// Line length counts digits, not octets, so a length of 3 splits the second octet: "010", a break,
// "2". A break comes only when more digits follow.
const Case CASES[] = {
    {"Empty",          "",                               false, 0, ""},
    {"LowerByDefault", std::string("\x00\x9F\xAB\xFF", 4), false, 0, "009fabff"},
    {"Upper",          std::string("\x00\x9F\xAB\xFF", 4), true,  0, "009FABFF"},
    {"LineBreaks",     "\x01\x02\x03",                   true,  4, "0102\r\n03"},
    {"NoBreakAtEnd",   "\x01\x02",                       true,  4, "0102"},
    {"OddLineLength",  "\x01\x02",                       true,  3, "010\r\n2"},
};

} // namespace

TEST(HexBinaryEncoderTest, TwoDigitsPerOctetWithCaseAndLineBreaks)
{
    for (const Case& c: CASES)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, encode(c.bytes, c.uppercase, c.lineLength));
    }
}

TEST(HexBinaryEncoderTest, DefaultsAreLowerCaseAnd72CharacterLines)
{
    const std::string text = encode(std::string(40, '\xAB'), false, -1);
    // 40 octets make 80 digits, and one two-character break after the 72nd gives 82.
    ASSERT_EQ(82u, text.size());
    EXPECT_EQ("\r\n", text.substr(72, 2));
    EXPECT_EQ("abab", text.substr(0, 4));
}

TEST(HexBinaryEncoderTest, LongDataRoundTrips)
{
    // As 131 is odd, the low eight bits of i * 131 run through all 256 octet values before
    // repeating.
    std::string bytes;
    for (int i = 0; i < 5003; ++i) // crosses the decoder's read buffer
        bytes += static_cast<char>(i * 131);
    for (int lineLength: {0, 72})
    {
        SCOPED_TRACE(lineLength);
        std::istringstream text(encode(bytes, true, lineLength));
        HexBinaryDecoder decoder(text);
        std::string decoded((std::istreambuf_iterator<char>(decoder)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, decoded);
        EXPECT_FALSE(decoder.bad());
    }
}
