#include "Tarvo/FastInfoset/BoolEncoding.h"

#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/FISException.h"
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

/// A reader at the fifth bit of doc, where a value stands behind its index:
/// the first byte holds four padding bits and the 4-bit length form.
struct FifthBitReader: BitStreamReader
{
    explicit FifthBitReader(const std::string& doc): BitStreamReader(doc.data(), doc.size()) { skip(4); }
};

} // namespace

TEST(BoolEncodingTest, PacksACountOfUnusedBitsAndOneBitPerValue)
{
    struct Case
    {
        std::size_t count;
        const char* bytes; // length prefix at the fifth bit, then the octets
    };
    const Case cases[] = {
        {1, "00 38"},        // length 1; u = 3, 1, three 0 bits
        {4, "00 0F"},        // u = 0
        {5, "01 7F 80"},     // length 2; u = 7
        {8, "01 4F F0"},     // u = 4: the first four bits 0100
        {12, "01 0F FF"},    // u = 0
        {13, "02 7F FF 80"}, // length 3
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.count);
        Tarvo::AutoPtr<BoolEncoding> ptrBool(new BoolEncoding(std::vector<bool>(c.count, true)));
        std::ostringstream out;
        {
            BitStreamWriter writer(out, false);
            writer.writeBits(4, false);
            ptrBool->write(writer);
            EXPECT_EQ(0u, writer.bitPosition());
        }
        EXPECT_EQ(c.bytes, hex(out.str()));
    }
}

// The unused-bit count comes from the document: one beyond what the octets
// hold after the count is refused instead of making the value count negative.
TEST(BoolEncodingTest, RefusesMoreUnusedBitsThanTheOctetsHold)
{
    // Length 1: 4 bits after the count, so 5, 6 and 7 unused bits are too many.
    for (const char* doc: {"00 50", "00 60", "00 70", "00 F0"})
    {
        SCOPED_TRACE(doc);
        const std::string bytes = unhex(doc);
        FifthBitReader reader(bytes);
        expectThrowWithMessage<FISEncodingException>([&] { BoolEncoding::decode(reader); },
                                                     "Illegal unused-bit count for boolean value");
        FifthBitReader textReader(bytes);
        std::string text;
        expectThrowWithMessage<FISEncodingException>([&] { BoolEncoding::decode(textReader, text); },
                                                     "Illegal unused-bit count for boolean value");
    }
}

TEST(BoolEncodingTest, ConsumesExactlyTheAnnouncedOctets)
{
    // Length 2 with 12 unused bits: no values, and both octets are consumed.
    const std::string empty = unhex("01 C0 00 AA");
    FifthBitReader reader(empty);
    expectThrowWithMessage<FISEncodingException>([&] { BoolEncoding::decode(reader); },
                                                 "Illegal (empty) data for BoolEncoding");
    FifthBitReader textReader(empty);
    std::string text("old");
    BoolEncoding::decode(textReader, text);
    EXPECT_EQ("", text);
    unsigned int sentinel = 0;
    EXPECT_TRUE(textReader.read(sentinel, 8));
    EXPECT_EQ(0xAAu, sentinel);

    // Five values, u = 7: the padding bits are skipped, whatever their value.
    const std::string five = unhex("01 7A FF AA");
    FifthBitReader fiveReader(five);
    Tarvo::AutoPtr<Encoding> ptrValues = BoolEncoding::decode(fiveReader);
    EXPECT_EQ("true false true false true", ptrValues->content());
    EXPECT_TRUE(fiveReader.read(sentinel, 8));
    EXPECT_EQ(0xAAu, sentinel);
}
