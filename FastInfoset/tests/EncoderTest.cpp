/*
 * Pins down the exact bits the encoder writes for the document start, integers, string lengths,
 * octet strings and sequence lengths. The layout of a number depends on the bit of the byte where
 * it starts, so the helpers first move a writer to a given position, then run one encoder call and
 * compare what follows. Refused values are tested as well, including that a refusal writes
 * nothing. The tables sit on the limits between two layouts, where an offset that is wrong by one
 * shows up.
 */
#include "Tarvo/FastInfoset/Encoder.h"

#include "Tarvo/FastInfoset/FISException.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::bits;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;
using Tarvo::FastInfoset::Test::hex;

namespace {

/// value as n binary digits, most significant first.
std::string bin(int n, unsigned long long value)
{
    // Shifts from bit n - 1 down to bit 0, so leading zeros are kept: bin(8, 199) gives 11000111.
    std::string text;
    for (int i = n - 1; i >= 0; --i) text += ((value >> i) & 1) ? '1' : '0';
    return text;
}

std::string ones(int n) { return std::string(static_cast<std::size_t>(n), '1'); }
std::string zeros(int n) { return std::string(static_cast<std::size_t>(n), '0'); }

/// The bits that f writes after position leading 0 bits, and the position it leaves.
template <class F>
std::string bitsWritten(int position, F f, unsigned int* pEndPosition = nullptr)
{
    std::ostringstream out;
    unsigned int total;
    {
        BitStreamWriter writer(out, false);
        // These leading bits only set the starting position; the last line of the function cuts
        // them off again.
        writer.writeBits(position, false);
        f(writer);
        if (pEndPosition) *pEndPosition = writer.bitPosition();
        // Despite its name this is the number of bits used in the last byte, with 0 meaning that
        // the byte is full. It must be read before complete() fills the byte up.
        total = writer.bitPosition();
        writer.complete(false);
    }
    // Drops the filling bits. Eight bits written at position 4 end at bit 12: total is 4, the
    // stream holds 16 bits, and 16 - (8 - 4) leaves 12, of which the first 4 go below.
    const std::string all = bits(out.str(), out.str().size() * 8 - (total ? 8 - total : 0));
    return all.substr(static_cast<std::size_t>(position));
}

struct Layout { int position; unsigned long value; std::string bits; };

/// Refusals leave the writer as it was.
template <class F>
void expectRefused(int position, F f, const std::string& message)
{
    std::ostringstream out;
    BitStreamWriter writer(out, false);
    // Leads with 1 bits up to the position where the refused call is made.
    writer.writeBits(position, true);
    expectThrowWithMessage<FISEncodingException>([&] { f(writer); }, message);
    EXPECT_EQ(static_cast<unsigned int>(position % 8), writer.bitPosition());
    // For positions 0 to 7 the division gives 0, so no byte may have reached the stream. An
    // encoder that wrote part of a layout before checking the value would fail here or on the bit
    // position.
    EXPECT_EQ(static_cast<std::size_t>(position / 8), out.str().size());
}

} // namespace

TEST(EncoderTest, DocumentPreHeader)
{
    for (bool declaration : {false, true})
    {
        std::ostringstream out;
        BitStreamWriter writer(out, false);
        Encoder::documentPreHeader(writer, declaration);
        // Four whole bytes and a single 0 bit have been written; complete() then fills the fifth
        // byte, which is why the expected bytes end in 00.
        EXPECT_EQ(1u, writer.bitPosition());
        writer.complete(false);
        // The length 5 is given because the literal contains zero bytes; without it the string
        // would stop after E0.
        const std::string expected = std::string(declaration ? "<?xml encoding='finf'?>" : "") + std::string("\xE0\x00\x00\x01\x00", 5);
        EXPECT_EQ(hex(expected), hex(out.str()));
    }
    EXPECT_EQ(0xE000, Encoder::DOCUMENTSTART);
    EXPECT_EQ(0x3C3F, Encoder::XMLDECLARATION);
}

TEST(EncoderTest, IntegerLayoutsAtEveryPosition)
{
    // Each layout stores the value less the smallest value it covers. At position 1, values 1 to
    // 64 are a 0 and six bits, 65 to 8256 are "10" and 13 bits, and larger ones "110" and 20 bits,
    // so 65 is stored as 0 and 8256 as 8191. Zero has a pattern of its own, seven 1 bits. At
    // positions 4 and 6 there is just one layout, eight bits holding the value less 1.
    const Layout layouts[] = {
        {1, 0, "1111111"},
        {1, 1, "0000000"},
        {1, 64, "0111111"},
        {1, 65, "10" + zeros(13)},
        {1, 8256, "10" + ones(13)},
        {1, 8257, "110" + zeros(20)},
        {1, 1048576, "110" + bin(20, 1048576 - 8257)},
        {2, 1, "000000"},
        {2, 32, "011111"},
        {2, 33, "100" + zeros(11)},
        {2, 2080, "100" + ones(11)},
        {2, 2081, "101" + zeros(19)},
        {2, 526368, "101" + ones(19)},
        {2, 526369, "1100000000" + zeros(20)},
        {2, 1048576, "1100000000" + bin(20, 1048576 - 526369)},
        {3, 1, "00000"},
        {3, 16, "01111"},
        {3, 17, "100" + zeros(10)},
        {3, 1040, "100" + ones(10)},
        {3, 1041, "101" + zeros(18)},
        {3, 263184, "101" + ones(18)},
        {3, 263185, "110000000" + zeros(20)},
        {3, 1048576, "110000000" + bin(20, 1048576 - 263185)},
        {4, 1, zeros(8)},
        {4, 256, ones(8)},
        {6, 1, zeros(8)},
        {6, 200, bin(8, 199)},
        {6, 256, ones(8)},
    };
    for (const Layout& l : layouts)
    {
        SCOPED_TRACE(std::to_string(l.position) + ":" + std::to_string(l.value));
        unsigned int end;
        EXPECT_EQ(l.bits, bitsWritten(l.position, [&](BitStreamWriter& w) {
            Encoder::integer(w, static_cast<unsigned int>(l.value));
        }, &end));
        // The writer must stop right after the layout: position 4 plus 8 bits is 12, which leaves
        // it at bit 4 again.
        EXPECT_EQ((l.position + l.bits.size()) % 8, end);
    }
}

TEST(EncoderTest, IntegerRefusals)
{
    struct Refusal { int position; unsigned int value; const char* message; };
    const char* tooLarge = "Cannot encode integer value: too large, must be smaller than 2^20";
    const char* zero = "Value zero must start on the second bit of a byte";
    // The rows also fix the order of the checks. A value that is too large is reported even at
    // positions 0 and 5, and zero even at 0 and 7, where no integer can start; only then does the
    // position get its own message. The largest accepted value is 1048576, so 1048577 is the first
    // one refused.
    const Refusal refusals[] = {
        {1, 1048577, tooLarge}, {2, 1048577, tooLarge}, {3, 1048577, tooLarge}, {4, 1048577, tooLarge},
        {0, 0xFFFFFFFFu, tooLarge}, {5, 1048577, tooLarge},
        {2, 0, zero}, {0, 0, zero}, {4, 0, zero}, {7, 0, zero},
        {0, 5, "Illegal bit position 0: Integers can never start there"},
        {4, 257, "Illegal bit position: Only Integers <= 256 can start at pos 4 or 6."},
        {6, 257, "Illegal bit position: Only Integers <= 256 can start at pos 4 or 6."},
        {5, 1, "Illegal bit position: No Integers are allowed to be written to pos 5 or 7."},
        {7, 1, "Illegal bit position: No Integers are allowed to be written to pos 5 or 7."},
    };
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(std::to_string(r.position) + ":" + std::to_string(r.value));
        expectRefused(r.position, [&](BitStreamWriter& w) { Encoder::integer(w, r.value); }, r.message);
    }
}

TEST(EncoderTest, Pad0ThenIntegerEqualsAZeroBitAndAnInteger)
{
    for (unsigned int value : {0u, 1u, 64u, 65u, 8256u, 8257u, 1048576u})
    {
        for (int position : {0, 1, 3, 5})
        {
            SCOPED_TRACE(std::to_string(position) + ":" + std::to_string(value));
            if (value == 0 && position != 0) continue; // zero needs the integer to start on the second bit
            if ((position == 3 || position == 5) && value > 256) continue; // positions 4 and 6 take 1 to 256
            // The expected bits come from the two separate calls, so the combined one is held to
            // the same result, not to a second table.
            const std::string expected = bitsWritten(position, [&](BitStreamWriter& w) {
                w.write(false);
                Encoder::integer(w, value);
            });
            EXPECT_EQ(expected, bitsWritten(position, [&](BitStreamWriter& w) { Encoder::pad0ThenInteger(w, value); }));
        }
    }
    // The padding bit must not be written either: the writer has to stay at bit 0.
    expectRefused(0, [](BitStreamWriter& w) { Encoder::pad0ThenInteger(w, 1048577); },
                  "Cannot encode integer value: too large, must be smaller than 2^20");
}

TEST(EncoderTest, StringLengthLayouts)
{
    // Three layouts for each position: a short one that fills the current byte, one with eight
    // more bits and one with 32 more. At position 4 the short form holds 1 to 8, the next 9 to 264
    // stored less 9, and the last starts at 265 stored less 265. At position 6 just one bit is
    // left for the short form, so it ends at 2.
    const Layout layouts[] = {
        {1, 1, "0000000"},
        {1, 64, "0111111"},
        {1, 65, "1000000" + zeros(8)},
        {1, 320, "1000000" + ones(8)},
        {1, 321, "1100000" + zeros(32)},
        {1, 0xFFFFFFFFul + 321, "1100000" + ones(32)},
        {4, 1, "0000"},
        {4, 8, "0111"},
        {4, 9, "1000" + zeros(8)},
        {4, 264, "1000" + ones(8)},
        {4, 265, "1100" + zeros(32)},
        {4, 0xFFFFFFFFul + 265, "1100" + ones(32)},
        {6, 1, "00"},
        {6, 2, "01"},
        {6, 3, "10" + zeros(8)},
        {6, 258, "10" + ones(8)},
        {6, 259, "11" + zeros(32)},
        {6, 0xFFFFFFFFul + 259, "11" + ones(32)},
    };
    for (const Layout& l : layouts)
    {
        SCOPED_TRACE(std::to_string(l.position) + ":" + std::to_string(l.value));
        unsigned int end;
        EXPECT_EQ(l.bits, bitsWritten(l.position, [&](BitStreamWriter& w) { Encoder::nonEmptyStringLength(w, l.value); }, &end));
        EXPECT_EQ(0u, end); // the bytes of the string follow aligned
    }
}

TEST(EncoderTest, StringLengthRefusals)
{
    const char* position = "illegal position for nonEmptyOctetString encoding";
    // Only positions 1, 4 and 6 have a layout. Length 5 is valid there, so the position alone
    // causes these refusals.
    for (int p : {0, 2, 3, 5, 7})
        expectRefused(p, [](BitStreamWriter& w) { Encoder::nonEmptyStringLength(w, 5); }, position);
    // A length of 0 has no form of its own: it would read back as another length.
    for (int p : {1, 4, 6})
        expectRefused(p, [](BitStreamWriter& w) { Encoder::nonEmptyStringLength(w, 0); },
                      "Encoder::nonEmptyStringLength cannot encode a length of zero");
    // Beyond the 32-bit form the length would be cut short.
    expectRefused(1, [](BitStreamWriter& w) { Encoder::nonEmptyStringLength(w, 0xFFFFFFFFul + 322); },
                  "Encoder::nonEmptyStringLength cannot encode a length beyond the 32-bit form");
    // At position 6 the 32-bit form starts at 259, so its last length is 0xFFFFFFFF + 259 and this
    // is one more.
    expectRefused(6, [](BitStreamWriter& w) { Encoder::nonEmptyStringLength(w, 0xFFFFFFFFul + 260); },
                  "Encoder::nonEmptyStringLength cannot encode a length beyond the 32-bit form");
}

TEST(EncoderTest, NonEmptyOctetString)
{
    std::ostringstream out;
    BitStreamWriter writer(out, false);
    // Moves the writer to position 1, where the length has seven bits. With this bit the first
    // byte is 1 0 000010, or 82: the length 3 is stored as 2.
    writer.write(true);
    Encoder::nonEmptyOctetString(writer, "abc");
    EXPECT_EQ("82 61 62 63", hex(out.str()));
    expectRefused(1, [](BitStreamWriter& w) { Encoder::nonEmptyOctetString(w, ""); },
                  "Encoder::nonEmptyOctetString cannot encode empty strings");
}

TEST(EncoderTest, LengthOfSequence)
{
    struct Case { unsigned int count; const char* bytes; };
    // The count less 1 in seven bits, or less 129 in twenty.
    const Case cases[] = {{1, "00"},   {127, "7E"},        {128, "7F"},
                          {129, "80 00 00"}, {1000, "80 03 67"}, {0x100000, "8F FF 7F"}};
    // 1000 - 129 is 871, or 367 in hexadecimal, and follows the leading four bits 1000 to give 80
    // 03 67. The largest count stores 0xFFF7F.
    for (const Case& c : cases)
    {
        std::ostringstream out;
        BitStreamWriter writer(out, false);
        Encoder::lengthOfSequence(writer, c.count);
        // Read without calling complete(), as both layouts end on a whole byte.
        EXPECT_EQ(c.bytes, hex(out.str())) << c.count;
    }
    expectRefused(3, [](BitStreamWriter& w) { Encoder::lengthOfSequence(w, 1); },
                  "Illegal startposition for a lengthOfSequence value");
    // The short form stores the count less 1, so zero has no code.
    expectRefused(0, [](BitStreamWriter& w) { Encoder::lengthOfSequence(w, 0); }, "Illegal value zero for lengthOfSequence");
    // 0x100001 is the first count past the largest accepted one, 0x100000.
    for (unsigned int count : {0x100001u, 0xFFFFFFFFu})
        expectRefused(0, [&](BitStreamWriter& w) { Encoder::lengthOfSequence(w, count); },
                      "Illegal value for lengthOfSequence: larger than 2^20");
}
