/*
 * Feeds well-formed and malformed base64 to Base64Decoder and checks both the octets delivered and
 * the stream state left behind. A table covers the text forms, while separate tests cover the
 * exception path and a source that fails partway.
 */
#include "Tarvo/Base64Decoder.h"

#include "Tarvo/Exception.h"
#include "Tarvo/HexBinaryDecoder.h"
#include "Tarvo/MemoryStream.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Tarvo;
using Tarvo::Test::hex;
using Tarvo::Test::readOctets;

namespace {

struct Case { const char* name; std::string text; bool clean; const char* bytes; };

// Rows with a fault still list the octets of the groups before it: in "Zm9vY" the first four
// characters give "foo", and the lone "Y" carries six bits, too few for an octet.
const Case CASES[] = {
    {"Empty",                 "",               true,  ""},
    {"OnlyWhiteSpace",        " \r\n\t",        true,  ""},
    {"Padded",                "Zm9vYg==",       true,  "foob"},
    {"PaddedOnce",            "Zm9vYmE=",       true,  "fooba"},
    {"Unpadded",              "Zm9vYmE",        true,  "fooba"},
    {"UnpaddedTwo",           "Zm9vYg",         true,  "foob"},
    {"LineBreaks",            "Zm9v\r\nYmFy\n", true,  "foobar"},
    {"SpacesInsideGroups",    "Zm 9v Ym Fy",    true,  "foobar"},
    {"SpaceAfterPadding",     "Zg== \r\n",      true,  "f"},
    {"CharacterOutside",      "Zm9v*mFy",       false, "foo"},
    {"UrlAlphabetRefused",    "Zm9v-_",         false, "foo"},
    {"LoneLastCharacter",     "Zm9vY",          false, "foo"},
    {"PaddingTooEarly",       "Z===",           false, ""},
    {"PaddingOnly",           "====",           false, ""},
    {"HalfPadding",           "Zg=",            false, ""},
    {"DataAfterPadding",      "Zg==Zm9v",       false, "f"},
    {"CharacterInsidePadding", "Zg=a",          false, ""},
    {"NulCharacter",          std::string("Zm9v\0", 5), false, "foo"},
};

} // namespace

TEST(Base64DecoderTest, CleanEndAndMalformedTextAreTold)
{
    for (const Case& c: CASES)
    {
        SCOPED_TRACE(c.name);
        // The explicit size matters for the row with an embedded NUL, which would otherwise end
        // the text early.
        MemoryInputStream source(c.text.data(), c.text.size());
        Base64Decoder decoder(source);
        EXPECT_EQ(hex(c.bytes), hex(readOctets(decoder))); // the octets before a fault are delivered
        // A clean end is eof without bad; a fault is bad, and no eof.
        EXPECT_EQ(c.clean, decoder.eof() && !decoder.bad());
        EXPECT_EQ(!c.clean, decoder.bad());
    }
}

TEST(Base64DecoderTest, MalformedTextThrowsWhenAsked)
{
    std::istringstream source("Zm9v*mFy");
    Base64Decoder decoder(source);
    // With badbit in the mask an exception raised during a read reaches the caller; without it the
    // stream would only set the bit.
    decoder.exceptions(std::ios::badbit);
    char bytes[3];
    // This read must not throw, since its group is complete before the "*".
    decoder.read(bytes, 3);
    EXPECT_EQ("foo", std::string(bytes, 3));
    Tarvo::Test::expectThrowWithMessage<DataFormatException>(
        [&] { decoder.get(); }, "Malformed base64 data: character outside the base64 alphabet");
}

TEST(Base64DecoderTest, AFailingSourceIsNoCleanEnd)
{
    // The source is itself a decoder that stops on bad hex after "Zm".
    std::istringstream hexText("5A6D zz");
    HexBinaryDecoder source(hexText);
    Base64Decoder decoder(source);
    // Two characters can form a valid unpadded group, so the decoder has to tell a failed source
    // from one that simply ended.
    EXPECT_EQ("", readOctets(decoder));
    EXPECT_TRUE(decoder.bad());
}
