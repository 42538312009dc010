/*
 * Runs hexadecimal texts through the decoder and compares the octets it delivers and the stream
 * state it ends in. Octets completed before a fault still reach the reader; the fault shows
 * afterwards as badbit, or as an exception if the caller enabled that.
 */
#include "Tarvo/HexBinaryDecoder.h"

#include "Tarvo/Exception.h"
#include "Tarvo/MemoryStream.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Tarvo;
using Tarvo::Test::hex;
using Tarvo::Test::readOctets;

namespace {

// For malformed text, bytes holds what was decoded before the fault: "01020" yields 01 and 02,
// then the single 0 left over sets bad.
struct Case { const char* name; const char* text; bool clean; std::string bytes; };

const Case CASES[] = {
    {"Empty",           "",              true,  ""},
    {"Upper",           "00FFAB",        true,  std::string("\x00\xFF\xAB", 3)},
    {"Lower",           "00ffab",        true,  std::string("\x00\xFF\xAB", 3)},
    {"Mixed",           "aB",            true,  "\xAB"},
    {"WhiteSpace",      " 01\r\n0 2\t",  true,  "\x01\x02"},
    {"OddDigits",       "01020",         false, "\x01\x02"},
    {"NoDigit",         "01zz",          false, "\x01"},
    {"Prefix",          "0x01",          false, ""},
    {"Punctuation",     "01-02",         false, "\x01"},
};

} // namespace

TEST(HexBinaryDecoderTest, CleanEndAndMalformedTextAreTold)
{
    for (const Case& c: CASES)
    {
        SCOPED_TRACE(c.name);
        MemoryInputStream source(c.text, std::char_traits<char>::length(c.text));
        HexBinaryDecoder decoder(source);
        EXPECT_EQ(hex(c.bytes), hex(readOctets(decoder)));
        // A clean end is eof without bad; a fault is bad, and no eof.
        EXPECT_EQ(c.clean, decoder.eof() && !decoder.bad());
        EXPECT_EQ(!c.clean, decoder.bad());
    }
}

TEST(HexBinaryDecoderTest, MalformedTextThrowsWhenAsked)
{
    MemoryInputStream source("0A0", 3);
    HexBinaryDecoder decoder(source);
    // With badbit in the mask the stream passes the decoder's own exception on; otherwise get()
    // would only set the state.
    decoder.exceptions(std::ios::badbit);
    EXPECT_EQ(0x0A, decoder.get());
    Tarvo::Test::expectThrowWithMessage<DataFormatException>(
        [&] { decoder.get(); }, "Malformed hexadecimal data: an odd number of digits");
}
