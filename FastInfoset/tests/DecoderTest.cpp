/*
 * Runs Decoder's readers over bytes that come either from Encoder or from bits and hex written out
 * by hand, and compares the values or the exception messages. Positive checks go through
 * forBothModes, which hands the same check a memory reader and a stream reader already moved to
 * the wanted bit position. Refusals go through expectRefused, which wraps that helper and asks for
 * a FISEncodingException with an exact message. Start positions count bits from 0 within a byte,
 * so position 1 is reached by skipping one bit. Several tests put a known byte behind the value to
 * prove that the reader stopped exactly there.
 */
#include "Tarvo/FastInfoset/Decoder.h"

#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::AllocationProbe;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;
using Tarvo::FastInfoset::Test::hex;
using Tarvo::FastInfoset::Test::unhex;

namespace {

/// Bytes from a text of 0 and 1 (other characters are ignored), padded with 0 bits.
std::string fromBits(const std::string& text)
{
    std::ostringstream out;
    {
        // The inner block ends the writer's life before out.str() is taken. Nothing here flushes
        // it by hand, so the last, partly filled byte depends on that order.
        BitStreamWriter writer(out, false);
        for (char c : text)
            if (c == '0' || c == '1') writer.write(c == '1');
    }
    return out.str();
}

/// Runs f on a reader over bytes in memory mode (a block of exactly their
/// size) and in stream mode, after skipping lead bits.
void forBothModes(const std::string& bytes, int lead, const std::function<void(BitStreamReader&)>& f)
{
    {
        SCOPED_TRACE("memory");
        std::unique_ptr<char[]> ptrBlock(new char[bytes.size() + 1]);
        std::copy(bytes.begin(), bytes.end(), ptrBlock.get());
        // Empty input is passed as a null pointer with length 0, so the refusals of empty
        // documents cover that case as well.
        BitStreamReader reader(bytes.empty() ? nullptr : ptrBlock.get(), static_cast<unsigned long>(bytes.size()));
        if (lead) reader.skip(lead);
        f(reader);
    }
    {
        SCOPED_TRACE("stream");
        std::istringstream in(bytes);
        BitStreamReader reader(in);
        if (lead) reader.skip(lead);
        f(reader);
    }
}

// The lead bits are skipped before the guarded call, so an exception from skip() fails the test
// instead of passing as the refusal. With a lead of 1 on empty bytes, skip() therefore has to
// return normally and leave the refusal to f.
template <class F>
void expectRefused(const std::string& bytes, int lead, F f, const std::string& message)
{
    forBothModes(bytes, lead, [&](BitStreamReader& r) { expectThrowWithMessage<FISEncodingException>([&] { f(r); }, message); });
}

} // namespace

TEST(DecoderTest, EveryIntegerReadsBackAtEveryPosition)
{
    // All values at positions 1 to 3, and 1 to 256 at 4 and 6, one after the other
    // in one stream: a value may straddle any block boundary.
    for (int position : {1, 2, 3, 4, 6})
    {
        SCOPED_TRACE(position);
        // Zero can be written at position 1 only; at the other positions the values begin with 1.
        const unsigned int first = position == 1 ? 0 : 1;
        const unsigned int last = position >= 4 ? 256 : 1048576;
        std::ostringstream out;
        {
            BitStreamWriter writer(out, false);
            for (unsigned int v = first; v <= last; ++v)
            {
                // Pads with one bits up to the next place where the bit position equals the wanted
                // one. From bit 0 to position 3 that is 3 bits; from bit 5 it would be 3 - 5 + 8 =
                // 6, ending in the next byte. At positions 4 and 6 an integer takes 8 bits and
                // ends where it began, so nothing is padded between values.
                writer.writeBits(position - static_cast<int>(writer.bitPosition()) + (writer.bitPosition() > unsigned(position) ? 8 : 0), true);
                Encoder::integer(writer, v);
            }
        }
        forBothModes(out.str(), 0, [&](BitStreamReader& reader) {
            for (unsigned int v = first; v <= last; ++v)
            {
                // Must stay the same formula as on the writing side, or the reader falls out of
                // step with the values.
                reader.skip(position - static_cast<int>(reader.bitPosition()) + (reader.bitPosition() > unsigned(position) ? 8 : 0));
                unsigned int value = 0xDEAD;
                Decoder::integer(reader, value);
                // Stops at the first mismatch, because a reader out of step would report up to a
                // million more. The return leaves only this lambda, so the other mode and the
                // remaining positions still run.
                if (value != v) { ADD_FAILURE() << "wrote " << v << ", read " << value; return; }
            }
        });
    }
}

// The edges of every form at every start position drive writer and reader
// together: what Encoder writes after leading one bits, the general reader
// reads back to the byte boundary, and the form Decoder tells from the first
// byte, which the parser's byte-level paths take, spans exactly those bytes
// and gives the same value.
TEST(DecoderTest, FormEdgesReadTheSameThroughTheReaderAndTheirForm)
{
    // If length is set, the value is coded as a string length, otherwise as an integer. The bytes
    // field counts from the start of the byte that holds the leading bits, without the byte
    // written behind the value.
    struct Edge { bool length; unsigned int position; std::uint64_t value; unsigned int bytes; };
    const std::uint64_t MAX_LONG = 0xFFFFFFFFull;
    // Neighbouring rows sit on either side of a change of form. An integer at position 3 has 4
    // value bits in the first byte for 1 to 16, then 10 bits for 17 to 1040, 18 bits for 1041 to
    // 263184 and 20 bits from 263185 on. The last length of each position is a 32-bit field full
    // of ones plus the offset of that form, for example 321 at position 1.
    const Edge edges[] = {
        {false, 1, 0, 1}, {false, 1, 1, 1}, {false, 1, 64, 1}, {false, 1, 65, 2}, {false, 1, 8256, 2},
        {false, 1, 8257, 3}, {false, 1, 1048576, 3},
        {false, 2, 1, 1}, {false, 2, 32, 1}, {false, 2, 33, 2}, {false, 2, 2080, 2}, {false, 2, 2081, 3},
        {false, 2, 526368, 3}, {false, 2, 526369, 4}, {false, 2, 1048576, 4},
        {false, 3, 1, 1}, {false, 3, 16, 1}, {false, 3, 17, 2}, {false, 3, 1040, 2}, {false, 3, 1041, 3},
        {false, 3, 263184, 3}, {false, 3, 263185, 4}, {false, 3, 1048576, 4},
        {true, 1, 1, 1}, {true, 1, 64, 1}, {true, 1, 65, 2}, {true, 1, 320, 2}, {true, 1, 321, 5},
        {true, 1, MAX_LONG + 321, 5},
        {true, 4, 1, 1}, {true, 4, 8, 1}, {true, 4, 9, 2}, {true, 4, 264, 2}, {true, 4, 265, 5},
        {true, 4, MAX_LONG + 265, 5},
        {true, 6, 1, 1}, {true, 6, 2, 1}, {true, 6, 3, 2}, {true, 6, 258, 2}, {true, 6, 259, 5},
        {true, 6, MAX_LONG + 259, 5},
    };
    for (const Edge& e : edges)
    {
        SCOPED_TRACE(std::string(e.length ? "length " : "integer ") + std::to_string(e.value) + " at "
                     + std::to_string(e.position));
        std::ostringstream out;
        {
            BitStreamWriter writer(out, false);
            // These ones end up in the first byte that is handed to the form functions below, so
            // the value comes out right only if they are kept out of both the choice of form and
            // the result.
            writer.writeBits(static_cast<int>(e.position), true);
            if (e.length)
                Encoder::nonEmptyStringLength(writer, static_cast<unsigned long>(e.value));
            else
                Encoder::integer(writer, static_cast<unsigned int>(e.value));
            // At the positions in the table a value ends on a byte boundary. The byte count and
            // the 8-bit read of the following byte rest on this.
            ASSERT_EQ(0u, writer.bitPosition());
            writer.write(static_cast<signed char>(0x5A), 8);
        }
        const std::string bytes = out.str();
        ASSERT_EQ(e.bytes + 1, bytes.size()) << hex(bytes);

        forBothModes(bytes, static_cast<int>(e.position), [&](BitStreamReader& r) {
            std::uint64_t value;
            if (e.length)
            {
                unsigned long length = 0;
                Decoder::nonEmptyStringLength(r, length);
                value = length;
            }
            else
            {
                unsigned int integer = 0xDEAD;
                Decoder::integer(r, integer);
                value = integer;
            }
            EXPECT_EQ(e.value, value);
            unsigned int sentinel = 0;
            // Reading 5A here shows that the decoder took neither too few nor too many bits.
            EXPECT_TRUE(r.read(sentinel, 8));
            EXPECT_EQ(0x5Au, sentinel);
        });

        // The cast keeps a byte of 80 or above from being sign-extended into a huge unsigned
        // number.
        const unsigned int first = static_cast<unsigned char>(bytes[0]);
        const Decoder::Form form =
            e.length ? Decoder::stringLengthForm(e.position, first) : Decoder::integerForm(e.position, first);
        EXPECT_EQ(e.bytes, form.bytes);
        std::uint64_t window = 0;
        // Gathers the bytes of the value with the first one highest and leaves out the trailing
        // 5A. For 65 at position 1 the bytes are C0 00, a leading one, the prefix 10 and thirteen
        // zeros, so the window is C000 and the form must turn it into 65. Five bytes need 40 bits,
        // hence the 64-bit window.
        for (unsigned int i = 0; i < e.bytes; ++i) window = (window << 8) | static_cast<unsigned char>(bytes[i]);
        EXPECT_EQ(e.value, form.value(window));
    }
}

TEST(DecoderTest, IntegerBitsReadAsTheirValue)
{
    struct Case { int lead; const char* bits; unsigned int value; };
    // Each longer form starts counting where the shorter one ends: thirteen ones after the prefix
    // 10 are 8191, plus 65 gives 8256, and twenty zeros in the next form give 8257. Seven ones at
    // position 1 are the special pattern for 0. In the 1111110 row the twenty value bits are 1110
    // followed by sixteen ones.
    const Case cases[] = {
        {1, "1111111", 0},
        {1, "0000000", 1},
        {1, "10 1111111111111", 8256},
        {1, "110 00000000000000000000", 8257},
        // Beyond 2^20 the result is taken as it stands; the tables check indices.
        {1, "1111110 1111111111111111", 14 * 65536 + 65535 + 8257},
        {2, "100 00000000000", 33},
        {2, "1100001111 00000000000000000001", 526370}, // the four filler bits are not checked
        {3, "101 000000000000000000", 1041},
        {3, "110001111 00000000000000000000", 263185},
        {4, "11111111", 256},
        {6, "00000000", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bits);
        forBothModes(fromBits(std::string(static_cast<std::size_t>(c.lead), '0') + c.bits), c.lead, [&](BitStreamReader& r) {
            unsigned int value;
            Decoder::integer(r, value);
            EXPECT_EQ(c.value, value);
        });
    }
}

TEST(DecoderTest, IntegerRefusals)
{
    // Skipping 8 bits leads back to bit position 0 of the next byte, so both leads must meet the
    // same refusal.
    for (int lead : {0, 8})
        expectRefused(unhex("00 00"), lead, [](BitStreamReader& r) { unsigned int v; Decoder::integer(r, v); },
                      "Illegal bit position 0: Integers can never start there");
    for (int lead : {5, 7})
        expectRefused(unhex("00 00"), lead, [](BitStreamReader& r) { unsigned int v; Decoder::integer(r, v); },
                      "Illegal bit position: No Integers are allowed to be read from pos 5 or 7.");
    // Cut off after the prefix of a longer layout, and with nothing left at all.
    struct Cut { int lead; const char* bytes; };
    // At position 1, 40 leaves the prefix 10, whose form needs a second byte, and 60 00 leaves
    // 110, which needs a third. At positions 4 and 6 an integer needs 8 bits, but only 4 and 2 are
    // left in the single byte.
    const Cut cuts[] = {{1, "40"}, {1, "60 00"}, {2, "30"}, {3, "18 00"}, {4, "00"}, {6, "03"}, {3, "1F"}, {1, ""}};
    for (const Cut& c : cuts)
    {
        SCOPED_TRACE(c.bytes);
        expectRefused(unhex(c.bytes), c.lead, [](BitStreamReader& r) { unsigned int v; Decoder::integer(r, v); },
                      "Encountered end of stream during integer reading");
    }
}

TEST(DecoderTest, StringLengthsReadBack)
{
    for (int position : {1, 4, 6})
    {
        // Holds the last value of one form and the first of the next for all three positions:
        // 64/65 and 320/321 for 1, 8/9 and 264/265 for 4, 2/3 and 258/259 for 6. The final length
        // is the largest that position 6 can express; the other two positions have larger offsets
        // and still reach it.
        for (unsigned long length : {1ul, 2ul, 3ul, 8ul, 9ul, 64ul, 65ul, 258ul, 259ul, 264ul, 265ul, 320ul, 321ul, 100000ul,
                                     0xFFFFFFFFul + 259})
        {
            SCOPED_TRACE(std::to_string(position) + ":" + std::to_string(length));
            std::ostringstream out;
            {
                BitStreamWriter writer(out, false);
                writer.writeBits(position, true);
                Encoder::nonEmptyStringLength(writer, length);
            }
            forBothModes(out.str(), position, [&](BitStreamReader& r) {
                unsigned long read = 0;
                Decoder::nonEmptyStringLength(r, read);
                EXPECT_EQ(length, read);
                // A length ends on a byte boundary at these positions, so the octets that follow
                // it start on a whole byte.
                EXPECT_EQ(0u, r.bitPosition());
            });
        }
    }
}

TEST(DecoderTest, StringLengthFirstReadsSelectTheForm)
{
    // At position 1 only 64 selects the 8-bit form; 65 to 127 all select the 32-bit form.
    for (const char* bits : {"1100000", "1000001", "1111111"})
    {
        // The 32 bits after the first byte are 00000101 in hex, which is 257, and the 32-bit form
        // at position 1 adds 321.
        forBothModes(fromBits(std::string("0") + bits + "00000000 00000000 00000001 00000001"), 1, [&](BitStreamReader& r) {
            unsigned long length;
            Decoder::nonEmptyStringLength(r, length);
            EXPECT_EQ(257ul + 321ul, length) << bits;
        });
    }
    // At position 4 the four bits 1001 select the 32-bit form, and a field of zeros gives its
    // smallest length, 265.
    forBothModes(fromBits("0000 1001 00000000 00000000 00000000 00000000"), 4, [](BitStreamReader& r) {
        unsigned long length;
        Decoder::nonEmptyStringLength(r, length);
        EXPECT_EQ(265ul, length);
    });
}

TEST(DecoderTest, StringLengthRefusals)
{
    // Two bytes are present, so the refusal comes from the position and not from the end of the
    // input.
    for (int lead : {0, 2, 3, 5, 7})
        expectRefused(unhex("00 00"), lead, [](BitStreamReader& r) { unsigned long l; Decoder::nonEmptyStringLength(r, l); },
                      "illegal position for nonEmptyOctetString encoding");
    struct Cut { int lead; std::string bytes; };
    // The sizes are given because the bytes include zeros, at which a string built from a plain
    // literal would end. 40 at position 1 announces an 8-bit field that does not follow; 60 00 00
    // announces a 32-bit field of which two bytes are there.
    const Cut cuts[] = {{1, std::string("\x40", 1)}, {1, std::string("\x60\x00\x00", 3)}, {4, std::string("\x08", 1)},
                        {6, std::string("\x03\x00\x00\x00", 4)}, {4, std::string()}};
    for (const Cut& c : cuts)
        expectRefused(c.bytes, c.lead, [](BitStreamReader& r) { unsigned long l; Decoder::nonEmptyStringLength(r, l); },
                      "Encountered end of stream during string header reading");
}

TEST(DecoderTest, NonEmptyOctetString)
{
    // 82 without its first bit is 2, and this form adds 1, so three octets follow. The FF behind
    // them must not be taken, and the old content of the string must be replaced, not extended.
    forBothModes(unhex("82 61 62 63 FF"), 1, [](BitStreamReader& r) {
        std::string bytes("old");
        Decoder::nonEmptyOctetString(r, bytes);
        EXPECT_EQ("abc", bytes);
    });
    // Cut off in the middle of the bytes.
    expectRefused(unhex("82 61 62"), 1, [](BitStreamReader& r) { std::string s; Decoder::nonEmptyOctetString(r, s); },
                  "Encountered end of stream during string reading");
}

// The literal is split before abc because a hex escape would otherwise take those letters in as
// further hex digits.
TEST(DecoderTest, LengthBeyondDocumentIsRefused)
{
    // After one skipped bit, all ones select the 32-bit length form: ~4 GB announced, 3 bytes present.
    const std::string doc("\xFF\xFF\xFF\xFF\xFF" "abc", 8);
    forBothModes(doc, 1, [&](BitStreamReader& reader) {
        AllocationProbe probe;
        std::string bytes;
        expectThrowWithMessage<FISEncodingException>([&] { Decoder::nonEmptyOctetString(reader, bytes); },
                                                     "Encountered end of stream during string reading");
        // The bound is 1 MiB. A buffer sized from the announced length would exceed it by far, so
        // memory may grow only with the octets that are really read.
        EXPECT_LT(probe.largest(), 1u << 20);
    });
}

TEST(DecoderTest, LengthOfSequence)
{
    struct Case { const char* bytes; unsigned int count; };
    // The three bits after the first of the long form carry nothing and are not checked.
    const Case cases[] = {{"00", 1},          {"7E", 127},        {"7F", 128},         {"80 00 00", 129},
                          {"80 03 67", 1000}, {"F0 03 67", 1000}, {"8F FF 7F", 0x100000}};
    for (const Case& c : cases)
    {
        forBothModes(unhex(c.bytes), 0, [&](BitStreamReader& r) {
            unsigned int count;
            Decoder::lengthOfSequence(r, count);
            EXPECT_EQ(c.count, count) << c.bytes;
        });
    }
    expectRefused(unhex("01 01"), 3, [](BitStreamReader& r) { unsigned int n; Decoder::lengthOfSequence(r, n); },
                  "Illegal startposition for a lengthOfSequence value");
    // 80 and 8F FF select the long form, which takes three bytes, and end after one and two of
    // them.
    for (const char* bytes : {"", "80", "8F FF"})
        expectRefused(unhex(bytes), 0, [](BitStreamReader& r) { unsigned int n; Decoder::lengthOfSequence(r, n); },
                      "Encountered end of stream during lengthOfSequence reading");
}

TEST(DecoderTest, NameSurrogates)
{
    struct Case { QualifiedNameEntry name; };
    // Index 0 means that the prefix or namespace is absent. The rows cover neither, each one alone
    // and both; a prefix without a namespace is read as it stands. In the last row the indices 64,
    // 65 and 8257 take one, two and three bytes.
    const QualifiedNameEntry names[] = {{0, 0, 1}, {0, 0, 1048576}, {3, 0, 70}, {0, 9000, 2}, {64, 65, 8257}};
    for (const QualifiedNameEntry& name : names)
    {
        std::ostringstream out;
        {
            BitStreamWriter writer(out, false);
            // Six filler bits put the two presence flags into the last two bits of the byte, so
            // the indices begin on a whole byte.
            writer.writeBits(6, true);
            writer.write(name.prefixIndex != 0);
            writer.write(name.namespaceNameIndex != 0);
            // The order is fixed as prefix, namespace, local name. An absent index writes nothing
            // at all, so its flag is the only way for the reader to know what comes next.
            if (name.prefixIndex) Encoder::pad0ThenInteger(writer, name.prefixIndex);
            if (name.namespaceNameIndex) Encoder::pad0ThenInteger(writer, name.namespaceNameIndex);
            Encoder::pad0ThenInteger(writer, name.localNameIndex);
        }
        forBothModes(out.str(), 6, [&](BitStreamReader& r) {
            const QualifiedNameEntry read = Decoder::nameSurrogate(r);
            EXPECT_EQ(name.prefixIndex, read.prefixIndex);
            EXPECT_EQ(name.namespaceNameIndex, read.namespaceNameIndex);
            EXPECT_EQ(name.localNameIndex, read.localNameIndex);
        });
    }
    expectRefused(unhex("00 00"), 4, [](BitStreamReader& r) { Decoder::nameSurrogate(r); },
                  "Illegal startposition for a nameSurrogate value");
    // Only one bit is left where two flags are needed, yet the message is about the position, so
    // the position has to be checked before the flags are read.
    expectRefused(unhex("00"), 7, [](BitStreamReader& r) { Decoder::nameSurrogate(r); },
                  "Illegal startposition for a nameSurrogate value");
    expectRefused(std::string(), 6, [](BitStreamReader& r) { Decoder::nameSurrogate(r); },
                  "Encountered end of stream during nameSurrogate reading");
    // Both flags set, then the prefix index cut short.
    expectRefused(unhex("03 40"), 6, [](BitStreamReader& r) { Decoder::nameSurrogate(r); },
                  "Encountered end of stream during integer reading");
}

TEST(DecoderTest, SkipAdditionalDataLeavesTheReaderBehindIt)
{
    // Two items of identifier and data, then a marker byte.
    std::ostringstream out;
    {
        BitStreamWriter writer(out, false);
        Encoder::lengthOfSequence(writer, 2);
        // The strings form two pairs of identifier and data. The 300 octets need the longer length
        // form, so skipping has to work across both sizes of length.
        for (const std::string& s : {std::string("urn:a"), std::string("data"), std::string("urn:b"), std::string(300, 'x')})
        {
            // One bit moves the writer from the byte boundary to position 1, where an octet string
            // may start.
            writer.write(false);
            Encoder::nonEmptyOctetString(writer, s);
        }
        writer.write(0xA5, 8);
    }
    forBothModes(out.str(), 0, [](BitStreamReader& r) {
        Decoder::skipAdditionalData(r);
        unsigned int marker;
        ASSERT_TRUE(r.read(marker, 8));
        EXPECT_EQ(0xA5u, marker);
    });
    // Ten bytes end inside the first data string: one for the count, six for urn:a with its
    // length, one for the next length and two of the four octets of data.
    const std::string cut = out.str().substr(0, 10);
    expectRefused(cut, 0, [](BitStreamReader& r) { Decoder::skipAdditionalData(r); },
                  "Encountered end of stream during string reading");
}
