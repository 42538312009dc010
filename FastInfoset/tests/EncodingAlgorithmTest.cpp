#include "Tarvo/FastInfoset/EncodingAlgorithm.h"

#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/DWordEncoding.h"
#include "Tarvo/FastInfoset/Decoder.h"
#include "Tarvo/FastInfoset/DecodingAlgorithm.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/HexEncoding.h"
#include "Tarvo/FastInfoset/InvalidDecoding.h"
#include "Tarvo/FastInfoset/InvalidEncoding.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;
using Tarvo::FastInfoset::Test::hex;
using Tarvo::FastInfoset::Test::unhex;

namespace {

/// Encodes text through the table at the fifth bit of an octet, where a value
/// stands after its algorithm index in a document, and returns the data
/// octets behind the length prefix.
std::string encodeThroughTable(const EncodingAlgorithm& table, unsigned int index, const std::string& text)
{
    std::ostringstream out;
    {
        BitStreamWriter writer(out, false);
        writer.writeBits(4, false);
        table.encoding(index)(writer, text);
        EXPECT_EQ(0u, writer.bitPosition());
    }
    const std::string bytes = out.str();
    BitStreamReader reader(bytes.data(), bytes.size());
    reader.skip(4);
    std::string data;
    Decoder::nonEmptyOctetString(reader, data);
    bool bit;
    EXPECT_FALSE(reader.read(bit)) << "bytes behind the value";
    return data;
}

/// A document fragment holding data octets at the fifth bit, as encodeThroughTable reads them.
std::string fragment(const std::string& data)
{
    std::ostringstream out;
    {
        BitStreamWriter writer(out, false);
        writer.writeBits(4, false);
        Encoder::nonEmptyOctetString(writer, data);
    }
    return out.str();
}

struct RoundTrip
{
    const char* name;
    unsigned int index;
    std::string text;   // canonical text form, as createContent() makes it
    std::string octets; // hex
};

class EncodingAlgorithmRoundTrip: public testing::TestWithParam<RoundTrip> {};

} // namespace

// Text to octets through the encoding table, then octets back to an object
// (whose content is the text) and to text directly, through the decoding table.
TEST_P(EncodingAlgorithmRoundTrip, TextOctetsAndBackAgree)
{
    const RoundTrip& c = GetParam();
    EncodingAlgorithm encodings;
    DecodingAlgorithm decodings;
    const std::string data = encodeThroughTable(encodings, c.index, c.text);
    EXPECT_EQ(c.octets, hex(data));

    const std::string doc = fragment(data);
    BitStreamReader reader(doc.data(), doc.size());
    reader.skip(4);
    Tarvo::AutoPtr<Encoding> ptrEncoding = decodings.decoding(c.index)(reader);
    ASSERT_FALSE(ptrEncoding.isNull());
    EXPECT_EQ(static_cast<int>(c.index), ptrEncoding->type());
    // The octet algorithms keep the octets; their text is made for a plain handler.
    std::string shown = ptrEncoding->content();
    if (c.index == 1) HexEncoding::decode(ptrEncoding->content(), shown);
    if (c.index == 2) DWordEncoding::decode(ptrEncoding->content(), shown);
    EXPECT_EQ(c.text, shown);
    bool bit;
    EXPECT_FALSE(reader.read(bit)) << "the decoder left octets of the value unread";

    // Written again from the object, the octets are the same.
    std::ostringstream again;
    {
        BitStreamWriter writer(again, false);
        writer.writeBits(4, false);
        ptrEncoding->write(writer);
    }
    EXPECT_EQ(hex(doc), hex(again.str()));
}

INSTANTIATE_TEST_SUITE_P(Algorithms, EncodingAlgorithmRoundTrip, testing::Values(
    RoundTrip{"HexThreeOctets", 1, "0AFF00", "0A FF 00"},
    RoundTrip{"Base64ThreeOctets", 2, "AQID", "01 02 03"},
    RoundTrip{"Base64Padded", 2, "AQIDBA==", "01 02 03 04"},
    RoundTrip{"ShortExtremes", 3, "-32768 32767 -2 0", "80 00 7F FF FF FE 00 00"},
    RoundTrip{"IntSmall", 4, "1 -2 3", "00 00 00 01 FF FF FF FE 00 00 00 03"},
    RoundTrip{"IntExtremes", 4, "-2147483648 2147483647", "80 00 00 00 7F FF FF FF"},
    RoundTrip{"LongExtremes", 5, "-9223372036854775808 9223372036854775807 0",
              "80 00 00 00 00 00 00 00 7F FF FF FF FF FF FF FF 00 00 00 00 00 00 00 00"},
    RoundTrip{"BoolOne", 6, "true", "38"},
    RoundTrip{"BoolFour", 6, "true true false true", "0D"},
    RoundTrip{"BoolEight", 6, "true false true false true false true false", "4A A0"},
    RoundTrip{"FloatOneAndAHalf", 7, "1.5", "3F C0 00 00"},
    RoundTrip{"FloatZeros", 7, "0 -0 -1.5", "00 00 00 00 80 00 00 00 BF C0 00 00"},
    RoundTrip{"FloatMaximum", 7, "3.4028235e+38 -3.4028235e+38", "7F 7F FF FF FF 7F FF FF"},
    RoundTrip{"FloatSmallestNormal", 7, "1.1754944e-38", "00 80 00 00"},
    RoundTrip{"FloatDenormals", 7, "1e-45 -1.1754942e-38", "00 00 00 01 80 7F FF FF"},
    RoundTrip{"FloatTenth", 7, "0.1", "3D CC CC CD"},
    RoundTrip{"DoubleOne", 8, "1", "3F F0 00 00 00 00 00 00"},
    RoundTrip{"DoubleZeros", 8, "0 -0", "00 00 00 00 00 00 00 00 80 00 00 00 00 00 00 00"},
    RoundTrip{"DoubleMaximum", 8, "1.7976931348623157e+308", "7F EF FF FF FF FF FF FF"},
    RoundTrip{"DoubleDenormals", 8, "5e-324 2.225073858507201e-308", "00 00 00 00 00 00 00 01 00 0F FF FF FF FF FF FF"},
    RoundTrip{"DoubleTenth", 8, "0.1", "3F B9 99 99 99 99 99 9A"},
    RoundTrip{"UUIDTwo", 9, "01234567-89AB-CDEF-0123-456789ABCDEF FEDCBA98-7654-3210-FEDC-BA9876543210",
              "01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF FE DC BA 98 76 54 32 10 FE DC BA 98 76 54 32 10"},
    RoundTrip{"CDataText", 10, "a]]>b", "61 5D 5D 3E 62"}),
    [](const testing::TestParamInfo<RoundTrip>& i) { return std::string(i.param.name); });

namespace {

struct Refusal
{
    const char* name;
    unsigned int index;
    std::string text;
    const char* message;
};

class EncodingAlgorithmRefusal: public testing::TestWithParam<Refusal> {};

} // namespace

// A text the algorithm does not accept is refused by encode, with the
// class's message and nothing written, and check reports 0 or less for it.
TEST_P(EncodingAlgorithmRefusal, TextIsRefused)
{
    const Refusal& c = GetParam();
    EncodingAlgorithm table;
    EXPECT_LE(table.check(c.index)(c.text), 0);
    std::ostringstream out;
    {
        BitStreamWriter writer(out, false);
        writer.writeBits(4, false);
        expectThrowWithMessage<FISEncodingException>([&] { table.encoding(c.index)(writer, c.text); }, c.message);
        writer.writeBits(4, false);
    }
    EXPECT_EQ("00", hex(out.str()));
}

INSTANTIATE_TEST_SUITE_P(Texts, EncodingAlgorithmRefusal, testing::Values(
    Refusal{"HexEmpty", 1, "", "Zero-length data for hex encoding"},
    Refusal{"HexLetterBeyondF", 1, "0AG0", "Invalid hex-encoded data"},
    Refusal{"HexOddDigits", 1, "0AF", "Invalid hex-encoded data"},
    Refusal{"Base64Empty", 2, "", "Zero-length data for dword encoding"},
    Refusal{"Base64BadCharacter", 2, "AQ*D", "Invalid base64-encoded data"},
    Refusal{"Base64LoneLastCharacter", 2, "AQIDB", "Invalid base64-encoded data"},
    Refusal{"ShortEmpty", 3, "", "Illegal (empty) data for ShortEncoding"},
    Refusal{"ShortTooLarge", 3, "32768", "Illegal value string for ShortEncoding"},
    Refusal{"ShortTooSmall", 3, "-32769", "Illegal value string for ShortEncoding"},
    Refusal{"IntPlusSign", 4, "+1", "Illegal value string for IntEncoding"},
    Refusal{"IntLeadingZero", 4, "01", "Illegal value string for IntEncoding"},
    Refusal{"IntDoubleSpace", 4, "1  2", "Illegal value string for IntEncoding"},
    Refusal{"IntLeadingSpace", 4, " 1", "Illegal value string for IntEncoding"},
    Refusal{"IntTrailingSpace", 4, "1 ", "Illegal value string for IntEncoding"},
    Refusal{"IntTooLarge", 4, "2147483648", "Illegal value string for IntEncoding"},
    Refusal{"IntTooSmall", 4, "-2147483649", "Illegal value string for IntEncoding"},
    Refusal{"IntMinusZero", 4, "-0", "Illegal value string for IntEncoding"},
    Refusal{"IntTab", 4, "1\t2", "Illegal value string for IntEncoding"},
    Refusal{"LongTooLarge", 5, "9223372036854775808", "Illegal value string for LongEncoding"},
    Refusal{"LongPlusSign", 5, "+9", "Illegal value string for LongEncoding"},
    Refusal{"BoolCapital", 6, "True", "Illegal value string for BoolEncoding"},
    Refusal{"BoolDigit", 6, "1", "Illegal value string for BoolEncoding"},
    Refusal{"BoolDoubleSpace", 6, "true  false", "Illegal value string for BoolEncoding"},
    Refusal{"FloatNaN", 7, "nan", "Illegal value string for FloatEncoding"},
    Refusal{"FloatInfinity", 7, "inf", "Illegal value string for FloatEncoding"},
    Refusal{"FloatBeyondRange", 7, "3.4028236e+38", "Illegal value string for FloatEncoding"},
    Refusal{"FloatFarBeyondRange", 7, "-1e+39", "Illegal value string for FloatEncoding"},
    Refusal{"FloatNotShortest", 7, "1.50", "Illegal value string for FloatEncoding"},
    Refusal{"FloatPlusSign", 7, "+1.5", "Illegal value string for FloatEncoding"},
    Refusal{"DoubleNotShortest", 8, "1.0", "Illegal value string for DoubleEncoding"},
    Refusal{"DoubleNaN", 8, "nan", "Illegal value string for DoubleEncoding"},
    Refusal{"DoubleOverflow", 8, "1e+309", "Illegal value string for DoubleEncoding"},
    Refusal{"DoubleExponentForm", 8, "1E+2", "Illegal value string for DoubleEncoding"},
    Refusal{"UUIDLowerCase", 9, "01234567-89ab-cdef-0123-456789abcdef", "Illegal value string for UUIDEncoding"},
    Refusal{"UUIDDoubleSpace", 9, "01234567-89AB-CDEF-0123-456789ABCDEF  01234567-89AB-CDEF-0123-456789ABCDEF",
            "Illegal value string for UUIDEncoding"},
    Refusal{"UUIDShort", 9, "01234567-89AB-CDEF-0123-456789ABCDE", "Illegal value string for UUIDEncoding"},
    Refusal{"UUIDEmpty", 9, "", "Illegal (empty) data for UUIDEncoding"},
    Refusal{"CDataEmpty", 10, "", "Illegal empty string for CDataEncoding"}),
    [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST(EncodingAlgorithmTest, TablesHoldTheBuiltInAlgorithmsAndInvalidEntries)
{
    EncodingAlgorithm encodings;
    DecodingAlgorithm decodings;
    ASSERT_EQ(32u, EncodingAlgorithm::USER_DEFINED);
    ASSERT_EQ(32u, encodings.encodings().size());
    ASSERT_EQ(32u, encodings.checks().size());
    ASSERT_EQ(32u, decodings.decodings().size());
    for (unsigned int index = 0; index < EncodingAlgorithm::USER_DEFINED; ++index)
    {
        SCOPED_TRACE(index);
        const bool invalid = index == 0 || index > 10;
        EXPECT_EQ(invalid, encodings.encodings()[index] == &InvalidEncoding::encode);
        EXPECT_EQ(invalid, encodings.checks()[index] == &InvalidEncoding::check);
        EXPECT_EQ(invalid, decodings.decodings()[index] == &InvalidDecoding::decode);
    }
}

TEST(EncodingAlgorithmTest, InvalidEntriesRefuseWithoutTouchingTheStream)
{
    EncodingAlgorithm encodings;
    DecodingAlgorithm decodings;
    for (unsigned int index: {0u, 11u, 20u, 31u})
    {
        SCOPED_TRACE(index);
        std::ostringstream out;
        {
            BitStreamWriter writer(out, false);
            writer.writeBits(4, false);
            expectThrowWithMessage<FISException>([&] { encodings.encoding(index)(writer, "1"); }, "Invalid encoding defined");
            EXPECT_EQ(4u, writer.bitPosition());
            writer.writeBits(4, false);
        }
        EXPECT_EQ("00", hex(out.str()));
        EXPECT_EQ(0, encodings.check(index)("1"));

        const std::string doc = unhex("01 61");
        BitStreamReader reader(doc.data(), doc.size());
        reader.skip(4);
        expectThrowWithMessage<FISException>([&] { decodings.decoding(index)(reader); }, "Invalid decoding defined");
        EXPECT_EQ(4u, reader.bitPosition());
    }
}

// Indices from 32 on are user-defined algorithms, which have no entry: an
// index read from a document is refused, never used to index the tables.
TEST(EncodingAlgorithmTest, UserDefinedIndicesAreRefused)
{
    EncodingAlgorithm encodings;
    DecodingAlgorithm decodings;
    for (unsigned int index: {32u, 33u, 256u, 4294967295u})
    {
        SCOPED_TRACE(index);
        const std::string message = "Unknown encoding algorithm index: " + std::to_string(index);
        expectThrowWithMessage<FISEncodingException>([&] { encodings.encoding(index); }, message);
        expectThrowWithMessage<FISEncodingException>([&] { encodings.check(index); }, message);
        expectThrowWithMessage<FISEncodingException>([&] { decodings.decoding(index); }, message);
    }
}

TEST(EncodingAlgorithmTest, FindEncodingPicksTheSmallestAlgorithm)
{
    struct Case
    {
        const char* text;
        int index;
    };
    const Case cases[] = {
        {"", 0},                      // nothing accepts an empty text
        {"true", 6},                  // 1 octet; base64 would take 3, cdata 4
        {"a!", 10},                   // only cdata accepts it
        {"1", 10},                    // cdata's 1 octet beats short's 2
        {"-1", 3},                    // short and cdata tie at 2: the lower index wins
        {"12345", 3},                 // odd digits, not base64: short's 2 octets
        {"123456", 1},                // 3 octets of hexadecimal digits
        {"AQID", 2},                  // base64's 3 octets beat cdata's 4
        {"true false true false true false true false true", 6},
        {"01234567-89AB-CDEF-0123-456789ABCDEF", 9},
        {"1.5", 10},                  // float would take 4
        {"-1.5 -2.5 -3.5", 7},
    };
    EncodingAlgorithm table;
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.index, table.findEncoding(c.text));
    }
}

TEST(EncodingAlgorithmTest, ChecksReportOctetCounts)
{
    struct Case
    {
        unsigned int index;
        const char* text;
        int size;
    };
    const Case cases[] = {
        {1, "0AFF00", 3}, {1, "", -1}, {1, "0G", -1}, {1, " ", 0},
        {2, "AQID", 3}, {2, "", -1}, {2, "A", -1},
        // Plain groups are counted by their length, the rest by the decoder.
        {2, "AQIDBA==", 4}, {2, "AQIDBAU=", 5}, {2, "AQI", 2}, {2, "AQ ID", 3}, {2, "AQ\nIDBA==", 4},
        {2, "AQ=D", -1}, {2, "A===", -1}, {2, "====", -1}, {2, "AQIDB===", -1}, {2, "AQ==AQID", -1},
        {3, "1 2 3", 6}, {4, "1 2 3", 12}, {5, "1 2 3", 24},
        {6, "true", 1}, {6, "true true true true true true true true", 1},
        {6, "true true true true true true true true true", 2}, {6, "yes", 0},
        {7, "1.5 2", 8}, {8, "1.5 2", 16},
        {9, "01234567-89AB-CDEF-0123-456789ABCDEF", 16},
        {10, "abc", 3}, {10, "", 0},
    };
    EncodingAlgorithm table;
    for (const Case& c: cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + " " + c.text);
        EXPECT_EQ(c.size, table.check(c.index)(c.text));
    }
}
