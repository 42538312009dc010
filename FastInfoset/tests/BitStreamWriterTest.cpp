/*
 * Packs values bit by bit into a std::ostream and compares the bytes, as a hex dump, and the bit
 * position with figures worked out by hand. Only full bytes reach the stream, so the last partial
 * byte shows up once complete pads it or the writer is destroyed. bitPosition counts the bits
 * still held back, from 0 to 7. Several cases first write a few one bits, so that the value after
 * them crosses byte boundaries.
 */
#include "Tarvo/FastInfoset/BitStreamWriter.h"

#include "Tarvo/Exception.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;
using Tarvo::FastInfoset::Test::hex;

namespace {

/// Counts the calls that hand several bytes to the stream buffer at once.
class CountingBuf: public std::stringbuf
{
public:
    int calls = 0;
protected:
    // sputn ends here while sputc does not, so bytes stored one at a time leave calls unchanged.
    // Forwarding to the base keeps the data, which the size check on buf.str() needs.
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        ++calls;
        return std::stringbuf::xsputn(s, n);
    }
};

} // namespace

TEST(BitStreamWriterTest, CompletePadsWithTheGivenBit)
{
    for (bool padding : {false, true})
    {
        std::ostringstream out;
        BitStreamWriter writer(out, false);
        writer.write(true);
        writer.write(false);
        writer.write(true);
        EXPECT_EQ(3u, writer.bitPosition());
        // The pending bits are 101: filled up with ones they make 10111111, BF, and with zeros
        // 10100000, A0.
        writer.complete(padding);
        EXPECT_EQ(0u, writer.bitPosition());
        EXPECT_EQ(padding ? "BF" : "A0", hex(out.str()));
        writer.complete(!padding); // aligned: nothing more
        EXPECT_EQ(padding ? "BF" : "A0", hex(out.str()));
    }
}

TEST(BitStreamWriterTest, DestructorCompletesWithThePaddingBit)
{
    std::ostringstream out;
    {
        // The block ends the writer's life before out is read; its constructor argument is the
        // padding bit, so 00 becomes 00111111, 3F.
        BitStreamWriter writer(out, true);
        writer.writeBits(2, false);
    }
    EXPECT_EQ("3F", hex(out.str()));
}

TEST(BitStreamWriterTest, ValuesAreWrittenMostSignificantBitFirst)
{
    // pending is the number of one bits written first, and position is (pending + bits) % 8. For
    // Int16AfterOneBit, 1 followed by 0001 0010 0011 0100 gives 89 1A and leaves one bit over.
    struct Case { const char* name; int pending; long long value; int bits; const char* bytes; unsigned int position; };
    const Case cases[] = {
        {"Int16Aligned",       0, 0x1234, 16, "12 34", 0},
        {"Int16AfterOneBit",   1, 0x1234, 16, "89 1A", 1},
        {"Int64Aligned",       0, 0x0102030405060708LL, 64, "01 02 03 04 05 06 07 08", 0},
        {"Int64AfterSevenBits", 7, -1LL, 64, "FF FF FF FF FF FF FF FF", 7},
        {"LowBitsOnly",        3, 0xFFF5, 4, "B", 7},    // 111 0101 pending
        {"Int32CrossingBytes", 5, 0x2ABCD, 20, "F9 55 E6", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        BitStreamWriter writer(out, false);
        writer.writeBits(c.pending, true);
        // The argument type picks the overload, and the int one takes at most 32 bits, so the
        // 64-bit cases must go in as long long.
        if (c.bits == 64) writer.write(static_cast<long long>(c.value), c.bits);
        else writer.write(static_cast<int>(c.value), c.bits);
        EXPECT_EQ(c.position, writer.bitPosition());
        // "B" marks the case that fills no byte: seven bits are pending and the stream stays empty
        // until complete turns 1110101 into EA.
        if (std::string(c.bytes) == "B")
        {
            EXPECT_EQ("", hex(out.str()));
            writer.complete(false);
            EXPECT_EQ("EA", hex(out.str()));
        }
        else
        {
            EXPECT_EQ(c.bytes, hex(out.str()));
        }
    }
}

TEST(BitStreamWriterTest, EveryWidthWritesItsLowBits)
{
    std::ostringstream out;
    BitStreamWriter writer(out, false);
    writer.write(static_cast<signed char>(-1), 3);  // 111
    writer.write(static_cast<short>(0x0005), 3);    // 101
    writer.write(2, 2);                             // 10
    // 33 ones and the 7 zeros after them make 40 bits, FF FF FF FF 80, so the last value starts on
    // a byte boundary again.
    writer.write(static_cast<long long>(0x1FFFFFFFFLL), 33);
    writer.write(0, 7);
    writer.write(static_cast<signed char>(0x55), 8);
    EXPECT_EQ("F6 FF FF FF FF 80 55", hex(out.str()));
    EXPECT_EQ(0u, writer.bitPosition());
}

TEST(BitStreamWriterTest, BitCountsOutsideTheWidthAreRefused)
{
    std::ostringstream out;
    BitStreamWriter writer(out, false);
    // The message goes on with a line number. Only its beginning is compared, so the expectation
    // does not depend on that number.
    const std::string suffix = " [in file \"src/BitStreamWriter\", line ";
    auto starts = [&](const std::function<void()>& f, const std::string& cond) {
        try
        {
            f();
            ADD_FAILURE() << "nothing thrown for " << cond;
        }
        catch (const Tarvo::AssertionViolationException& exc)
        {
            EXPECT_EQ(0u, exc.message().find(cond + suffix)) << exc.message();
        }
    };
    starts([&] { writer.write(static_cast<signed char>(1), 0); }, "checkInputParams(Utility::SIZEOFCHARINBIT, numOfBits)");
    starts([&] { writer.write(static_cast<signed char>(1), 9); }, "checkInputParams(Utility::SIZEOFCHARINBIT, numOfBits)");
    starts([&] { writer.write(static_cast<short>(1), 17); }, "checkInputParams(Utility::SIZEOFINT16INBIT, numOfBits)");
    starts([&] { writer.write(1, 33); }, "checkInputParams(Utility::SIZEOFINT32INBIT, numOfBits)");
    starts([&] { writer.write(1LL, 65); }, "checkInputParams(Utility::SIZEOFINT64INBIT, numOfBits)");
    starts([&] { writer.write(1LL, -1); }, "checkInputParams(Utility::SIZEOFINT64INBIT, numOfBits)");
    // Had a refused call left even one bit pending, this would pad it to a byte and the stream
    // would not be empty.
    writer.complete(false);
    EXPECT_EQ("", out.str()); // a refused write writes nothing
}

TEST(BitStreamWriterTest, WriteBitsIgnoresCountsBelowOne)
{
    std::ostringstream out;
    BitStreamWriter writer(out, false);
    writer.writeBits(0, true);
    writer.writeBits(-3, true);
    EXPECT_EQ(0u, writer.bitPosition());
    // 70 bits are eight full bytes and six ones; two zeros complete the last byte to FC.
    writer.writeBits(70, true);
    EXPECT_EQ(6u, writer.bitPosition());
    writer.complete(false);
    EXPECT_EQ("FF FF FF FF FF FF FF FF FC", hex(out.str()));
}

TEST(BitStreamWriterTest, ByteStringsAlignedAndShifted)
{
    const std::string bytes("\x81\x42\xFF", 3);
    {
        std::ostringstream out;
        BitStreamWriter writer(out, false);
        writer.write(bytes);
        writer.write(std::string());
        writer.write(static_cast<const char*>(nullptr));
        writer.write(static_cast<const char*>(nullptr), 4);
        writer.write("AB");
        writer.write("xyz", 0);
        EXPECT_EQ("81 42 FF 41 42", hex(out.str()));
    }
    {
        std::ostringstream out;
        BitStreamWriter writer(out, false);
        writer.writeBits(4, true);
        // Each byte is split over two: after 1111, 81 42 FF comes out as F8 14 2F F, and the
        // position stays at 4.
        writer.write(bytes.data(), 3);
        EXPECT_EQ(4u, writer.bitPosition());
        writer.complete(false);
        EXPECT_EQ("F8 14 2F F0", hex(out.str()));
    }
}

TEST(BitStreamWriterTest, LongUnalignedByteStringKeepsEveryByte)
{
    std::string bytes;
    // The cast keeps the low eight bits, and as 7 is odd, each byte value occurs within 256 steps.
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
    std::ostringstream out;
    BitStreamWriter writer(out, false);
    writer.write(true);
    writer.write(bytes);
    writer.complete(false);
    const std::string written = out.str();
    // One bit and 8000 bits need 1001 bytes. The loop reads written[i + 1], so a shorter result
    // has to stop the test here.
    ASSERT_EQ(1001u, written.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        const unsigned char expected = static_cast<unsigned char>(bytes[i]);
        // Undoes the shift by one bit: the low seven bits of one output byte and the top bit of
        // the next form the input byte. The outer cast drops the bit shifted out at the top.
        const unsigned char got = static_cast<unsigned char>((static_cast<unsigned char>(written[i]) << 1)
                                                             | (static_cast<unsigned char>(written[i + 1]) >> 7));
        ASSERT_EQ(expected, got) << "byte " << i;
    }
}

TEST(BitStreamWriterTest, AlignedWholeWritesReachTheStreamInOneCall)
{
    CountingBuf buf;
    std::ostream out(&buf);
    BitStreamWriter writer(out, false);
    // 32 bits are a whole number of bytes, as are the two writes below, so the writer is aligned
    // before each of them.
    writer.write(0x12345678, 32);
    EXPECT_EQ(1, buf.calls);
    writer.write(std::string(5000, 'x'));
    EXPECT_EQ(2, buf.calls);
    writer.write(0x1234567890LL, 64);
    EXPECT_EQ(3, buf.calls);
    EXPECT_EQ(4u + 5000u + 8u, buf.str().size());
}
