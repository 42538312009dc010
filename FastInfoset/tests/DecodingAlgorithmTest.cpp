#include "Tarvo/FastInfoset/DecodingAlgorithm.h"

#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/BoolEncoding.h"
#include "Tarvo/FastInfoset/CDataEncoding.h"
#include "Tarvo/Base64Encoder.h"
#include "Tarvo/FastInfoset/DWordEncoding.h"
#include "Tarvo/FastInfoset/DoubleEncoding.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/FloatEncoding.h"
#include "Tarvo/FastInfoset/HexEncoding.h"
#include "Tarvo/FastInfoset/IntEncoding.h"
#include "Tarvo/FastInfoset/LongEncoding.h"
#include "Tarvo/FastInfoset/NullEncoding.h"
#include "Tarvo/FastInfoset/ShortEncoding.h"
#include "Tarvo/FastInfoset/UUIDEncoding.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::AllocationProbe;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;
using Tarvo::FastInfoset::Test::unhex;

namespace {

typedef void (*TextForm)(BitStreamReader&, std::string&);

/// A value as a document holds it behind its algorithm index: the data
/// octets (hex) as a non-empty octet string at the fifth bit, then a byte
/// AA that must still be there after the value.
std::string fragment(const std::string& dataHex)
{
    std::ostringstream out;
    {
        BitStreamWriter writer(out, false);
        writer.writeBits(4, false);
        Encoder::nonEmptyOctetString(writer, unhex(dataHex));
        writer.write(static_cast<signed char>(0xAA), 8);
    }
    return out.str();
}

/// The reader must stand on the byte AA behind the value.
void expectAtSentinel(BitStreamReader& reader)
{
    unsigned int sentinel = 0;
    EXPECT_TRUE(reader.read(sentinel, 8));
    EXPECT_EQ(0xAAu, sentinel);
}

/// Expects exactly the class E, not a subclass, with the message.
template <class E>
void expectExactly(const std::function<void()>& f, const std::string& message, const char* name)
{
    try
    {
        f();
        ADD_FAILURE() << "nothing thrown, expected: " << message;
    }
    catch (const E& exc)
    {
        EXPECT_EQ(message, exc.message());
        EXPECT_STREQ(name, exc.name());
    }
}

} // namespace

// The text forms read octets straight into text, in the form createContent() gives.
TEST(DecodingAlgorithmTest, TableIsSharedAndCostsNothingToMake)
{
    const DecodingAlgorithm first; // the shared tables are made on first use
    const EncodingAlgorithm warm;
    AllocationProbe probe;
    const DecodingAlgorithm second;
    const EncodingAlgorithm encoding;
    const EncodingAlgorithm copied(encoding);
    EXPECT_EQ(0u, probe.largest());
    EXPECT_EQ(&first.decodings(), &second.decodings());
    EXPECT_EQ(&encoding.encodings(), &copied.encodings());
    EXPECT_EQ(&encoding.checks(), &EncodingAlgorithm().checks());
}

TEST(DecodingAlgorithmTest, TextFormsReadOctetsIntoText)
{
    struct Case
    {
        const char* name;
        TextForm decode;
        const char* octets;
        std::string text;
    };
    // 60 octets: 80 characters of base64 or 120 of hexadecimal digits, past
    // the encoders' default line length.
    std::string longOctets;
    std::string longBase64;
    std::string longHex;
    for (int i = 0; i < 20; ++i)
    {
        longOctets += "01 02 0C ";
        longBase64 += "AQIM";
        longHex += "01020C";
    }
    const Case cases[] = {
        {"Hex", &HexEncoding::decode, "0A FF 00", "0AFF00"},
        {"HexLong", &HexEncoding::decode, longOctets.c_str(), longHex},         // one line, upper case
        {"DWord", &DWordEncoding::decode, longOctets.c_str(), longBase64}, // one line, no breaks
        {"Short", &ShortEncoding::decode, "FF FE 80 00", "-2 -32768"},
        {"Int", &IntEncoding::decode, "00 00 00 01 FF FF FF FE 00 00 00 03", "1 -2 3"},
        {"Long", &LongEncoding::decode, "FF FF FF FF FF FF FF FF", "-1"},
        {"Bool", &BoolEncoding::decode, "4A A0", "true false true false true false true false"},
        {"Float", &FloatEncoding::decode, "3F C0 00 00 7F C0 00 00", "1.5 nan"},
        {"Double", &DoubleEncoding::decode, "3F F0 00 00 00 00 00 00", "1"},
        {"UUID", &UUIDEncoding::decode, "01 23 45 67 89 AB CD EF 01 23 45 67 89 AB CD EF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0A",
         "01234567-89AB-CDEF-0123-456789ABCDEF 00000000-0000-0000-0000-00000000000A"},
        {"CData", &CDataEncoding::decode, "61 62", "ab"},
        {"Null", &NullEncoding::decode, "61 62", "ab"},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        const std::string doc = fragment(c.octets);
        BitStreamReader reader(doc.data(), doc.size());
        reader.skip(4);
        std::string text("old text");
        c.decode(reader, text);
        EXPECT_EQ(c.text, text);
        expectAtSentinel(reader);
    }
}

TEST(DecodingAlgorithmTest, ListFormsReadValues)
{
    {
        const std::string doc = fragment("FF FE 7F FF");
        BitStreamReader reader(doc.data(), doc.size());
        reader.skip(4);
        std::vector<short> values(3, 9);
        ShortEncoding::decode(reader, values);
        EXPECT_EQ((std::vector<short>{-2, 32767}), values); // sign-extended
        expectAtSentinel(reader);
    }
    {
        const std::string doc = fragment("80 00 00 00 00 00 00 01");
        BitStreamReader reader(doc.data(), doc.size());
        reader.skip(4);
        std::vector<int> values;
        IntEncoding::decode(reader, values);
        EXPECT_EQ((std::vector<int>{-2147483647 - 1, 1}), values);
    }
    {
        const std::string doc = fragment("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01");
        BitStreamReader reader(doc.data(), doc.size());
        reader.skip(4);
        std::vector<double> values;
        DoubleEncoding::decode(reader, values);
        ASSERT_EQ(2u, values.size());
        EXPECT_EQ(0.0, values[0]);
        EXPECT_EQ(4.9406564584124654e-324, values[1]);
    }
    {
        const std::string doc = fragment("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0A");
        BitStreamReader reader(doc.data(), doc.size());
        reader.skip(4);
        std::vector<Tarvo::UUID> values;
        UUIDEncoding::decode(reader, values);
        ASSERT_EQ(1u, values.size());
        EXPECT_EQ("00000000-0000-0000-0000-00000000000a", values[0].toString());
    }
}

// A length that is no multiple of the value size is refused by every form;
// the text form of the int algorithm reports it as the base FISException.
TEST(DecodingAlgorithmTest, LengthNotAMultipleOfTheValueSizeIsRefused)
{
    struct Case
    {
        unsigned int index;
        const char* octets;
        TextForm textForm;
        const char* message;
        const char* textFormName; // the exception name the text form throws
    };
    const char* const encodingName = "FastInfoset Encoding Exception";
    const Case cases[] = {
        {3, "01 02 03", &ShortEncoding::decode, "Illegal size entry for Tarvo::Int16 value", encodingName},
        {4, "01 02 03 04 05 06", &IntEncoding::decode, "Illegal size entry for Tarvo::Int32 value", "FastInfoset Exception"},
        {5, "01 02 03 04", &LongEncoding::decode, "Illegal size entry for Tarvo::Int64 value", encodingName},
        {7, "01 02", &FloatEncoding::decode, "Illegal size entry for float value", encodingName},
        {8, "01 02 03 04 05 06 07 08 09", &DoubleEncoding::decode, "Illegal size entry for double value", encodingName},
        {9, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13", &UUIDEncoding::decode,
         "Illegal size entry for Tarvo::UUID value", encodingName},
    };
    DecodingAlgorithm table;
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.message);
        const std::string doc = fragment(c.octets);
        {
            BitStreamReader reader(doc.data(), doc.size());
            reader.skip(4);
            expectExactly<FISException>([&] { table.decoding(c.index)(reader); }, c.message, encodingName);
        }
        {
            BitStreamReader reader(doc.data(), doc.size());
            reader.skip(4);
            std::string text;
            expectExactly<FISException>([&] { c.textForm(reader, text); }, c.message, c.textFormName);
        }
    }
    {
        const std::string doc = fragment("01 02 03 04 05 06");
        BitStreamReader reader(doc.data(), doc.size());
        reader.skip(4);
        std::vector<int> values;
        expectExactly<FISException>([&] { IntEncoding::decode(reader, values); },
                                    "Illegal size entry for Tarvo::Int32 value", encodingName);
    }
}

// A value list cut off before the length it announces is refused, and a
// length of gigabytes in a short document claims memory only for what is there.
TEST(DecodingAlgorithmTest, TruncatedValuesAreRefused)
{
    DecodingAlgorithm table;
    for (unsigned int index = 1; index <= 10; ++index)
    {
        SCOPED_TRACE(index);
        // Position 4: 1100 selects the 32-bit length form; FF FF FF F0 + 265 octets announced.
        const std::string huge = unhex("0C FF FF FF F0 00 00 00 00 00 00 00 00");
        {
            BitStreamReader reader(huge.data(), huge.size());
            reader.skip(4);
            AllocationProbe probe;
            EXPECT_THROW(table.decoding(index)(reader), FISEncodingException);
            EXPECT_LT(probe.largest(), 1u << 20);
        }
        {
            std::istringstream stream(huge);
            BitStreamReader reader(stream);
            reader.skip(4);
            AllocationProbe probe;
            EXPECT_THROW(table.decoding(index)(reader), FISEncodingException);
            EXPECT_LT(probe.largest(), 1u << 20);
        }
    }
    // 16 octets announced, 8 present.
    const std::string cut = unhex("08 07 00 00 00 00 00 00 00 00");
    for (unsigned int index: {3u, 4u, 5u, 6u, 7u, 8u, 9u})
    {
        SCOPED_TRACE(index);
        BitStreamReader reader(cut.data(), cut.size());
        reader.skip(4);
        expectThrowWithMessage<FISEncodingException>([&] { table.decoding(index)(reader); },
                                                     "Encountered end of stream during string reading");
    }
}

TEST(DecodingAlgorithmTest, Base64TextIsWhatTheEncodingStreamWrites)
{
    // Every length up to a few groups, each tail (none, one or two octets
    // over a group), and every octet value in every position of a group.
    std::string octets;
    for (unsigned int i = 0; i < 256 + 3; ++i) octets += static_cast<char>((i * 167 + 13) & 0xFF);
    for (std::size_t n = 0; n <= octets.size(); n += n < 12 ? 1 : 37)
    {
        const std::string part = octets.substr(0, n);
        std::ostringstream expected;
        {
            Tarvo::Base64Encoder encoder(expected);
            encoder.setLineLength(0);
            encoder.write(part.data(), static_cast<std::streamsize>(part.size()));
            encoder.close();
        }
        std::string text("old text");
        DWordEncoding::decode(part, text);
        EXPECT_EQ(expected.str(), text) << n;
    }
}
