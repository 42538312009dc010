/*
 * Checks that the bit reader gives the same results from a memory block as from a stream. All
 * tests but MemoryModeStopsAtTheBlockEnd build a Readers object and run one sequence of steps on
 * each of its two readers. Input that needs odd bit offsets is first produced with
 * BitStreamWriter. A reader keeps its position from step to step, so the expectations within a
 * loop pass depend on the order of the calls before them.
 */
#include "Tarvo/FastInfoset/BitStreamReader.h"

#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <vector>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::AllocationProbe;
using Tarvo::FastInfoset::Test::hex;

namespace {

/// A copy of the bytes in a heap block of exactly their size, so that a read
/// beyond it is caught by the address sanitizer.
class ExactBlock
{
public:
    explicit ExactBlock(const std::string& bytes): _ptrData(new char[bytes.size() ? bytes.size() : 1]), _size(bytes.size())
    {
        std::copy(bytes.begin(), bytes.end(), _ptrData.get());
    }
    // Empty input is handed over as a null pointer with size 0, so the memory reader is tested
    // with that pair too.
    const char* data() const { return _size ? _ptrData.get() : nullptr; }
    unsigned long size() const { return static_cast<unsigned long>(_size); }

private:
    std::unique_ptr<char[]> _ptrData;
    std::size_t             _size;
};

/// Both modes of the reader over the same bytes.
struct Readers
{
    // Members are initialised in the order of their declaration: block and stream have to stay
    // ahead of the readers that use them.
    explicit Readers(const std::string& bytes): block(bytes), stream(bytes), memory(block.data(), block.size()), streamed(stream) {}
    ExactBlock         block;
    std::istringstream stream;
    BitStreamReader    memory;
    BitStreamReader    streamed;
};

// Test data in which misplaced bytes show. 131 is odd, so 256 bytes in a row all differ, and i /
// 256 shifts each further run by one: byte 0 is 0x00, byte 1 is 0x83, byte 256 is 0x01 instead of
// 0x00 again.
std::string counting(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
    return bytes;
}

} // namespace

TEST(BitStreamReaderTest, EmptyInputReportsEndOfDataAtOnce)
{
    Readers r{std::string()};
    for (BitStreamReader* pReader : {&r.memory, &r.streamed})
    {
        // The variables start with values other than the expected ones, so that a result the
        // reader failed to set would be noticed.
        bool bit = true;
        unsigned char peeked = 1;
        unsigned int value = 1;
        std::string bytes("old");
        EXPECT_FALSE(pReader->peek(peeked, 4));
        EXPECT_FALSE(pReader->read(bit));
        EXPECT_FALSE(pReader->read(value, 32));
        EXPECT_EQ(0u, value);
        EXPECT_FALSE(pReader->read(bytes, 1));
        // Reading zero bytes succeeds even at the end of the data, and still clears the old
        // contents.
        EXPECT_TRUE(pReader->read(bytes, 0));
        EXPECT_EQ("", bytes);
    }
}

TEST(BitStreamReaderTest, ReadsMostSignificantBitFirstAndPeekDoesNotAdvance)
{
    Readers r(std::string("\xA5\x3C\x0F\xF0\x12\x34\x56\x78\x9A\xBC\xDE\xF0", 12));
    for (BitStreamReader* pReader : {&r.memory, &r.streamed})
    {
        bool bit;
        unsigned char peeked;
        unsigned short s;
        unsigned int i;
        unsigned long long l;
        ASSERT_TRUE(pReader->peek(peeked, 3));
        EXPECT_EQ(5, peeked);                            // 101
        ASSERT_TRUE(pReader->read(bit));
        EXPECT_TRUE(bit);
        EXPECT_EQ(1u, pReader->bitPosition());
        ASSERT_TRUE(pReader->peek(peeked, 8));           // 0100101 0
        EXPECT_EQ(0x4A, peeked);
        ASSERT_TRUE(pReader->read(s, 11));               // 0100101 0011
        EXPECT_EQ(0x253u, s);
        EXPECT_EQ(4u, pReader->bitPosition());
        pReader->skip(4);                                // 1100
        ASSERT_TRUE(pReader->read(i, 20));               // 0F F0 1
        EXPECT_EQ(0x0FF01u, i);
        ASSERT_TRUE(pReader->read(l, 55));               // the rest but the last 5 bits
        // 1 + 11 + 4 + 20 bits are gone, which leaves 60 of 96: the 15 hex digits of the constant.
        // The shift drops the last five bits, 1 0000, which the next read returns as 0x10.
        EXPECT_EQ(0x23456789ABCDEF0ull >> 5, l);
        ASSERT_TRUE(pReader->read(i, 5));
        EXPECT_EQ(0x10u, i);
        EXPECT_FALSE(pReader->read(bit));
    }
}

TEST(BitStreamReaderTest, ReadPastTheEndFailsAndPeekSeesZeros)
{
    Readers r(std::string("\xFF\xC3", 2));
    for (BitStreamReader* pReader : {&r.memory, &r.streamed})
    {
        unsigned int value;
        unsigned char peeked;
        ASSERT_TRUE(pReader->read(value, 12));
        EXPECT_EQ(0xFFCu, value);
        // Four bits are left: a peek shows them with zeros behind, a read of more fails.
        ASSERT_TRUE(pReader->peek(peeked, 8));
        EXPECT_EQ(0x30, peeked);
        // The failed read uses up the four bits that were left, so that even a single bit cannot
        // be read after it.
        EXPECT_FALSE(pReader->read(value, 5));
        EXPECT_FALSE(pReader->read(value, 1));
    }
}

TEST(BitStreamReaderTest, PositionAdvancesPastTheEnd)
{
    // A caller that skips its discriminator bits on cut-off input still finds
    // the reader at the position it expects, and then end of data.
    for (const std::string& bytes : {std::string(), std::string("\x80", 1)})
    {
        Readers r(bytes);
        for (BitStreamReader* pReader : {&r.memory, &r.streamed})
        {
            // Goes two bits past the end: 2 bits for the empty input, 10 for the single byte. The
            // failed read of 3 bits then moves the position on to 5.
            pReader->skip(static_cast<int>(bytes.size() * 8) + 2);
            EXPECT_EQ(2u, pReader->bitPosition());
            unsigned int value = 1;
            EXPECT_FALSE(pReader->read(value, 3));
            EXPECT_EQ(0u, value);
            EXPECT_EQ(5u, pReader->bitPosition());
            std::string s;
            EXPECT_FALSE(pReader->read(s, 2));
            // bitPosition() is the offset within an octet, so a string read, which deals in whole
            // octets, leaves it at 5.
            EXPECT_EQ(5u, pReader->bitPosition());
        }
    }
}

TEST(BitStreamReaderTest, ValuesStraddlingABlockEndReadAsAnywhereElse)
{
    // A 16-bit value at every bit offset around the end of the first and the
    // start of the second 1024-byte block.
    for (std::size_t start = 8192 - 20; start <= 8192 + 4; ++start)
    {
        std::ostringstream out;
        {
            // The inner scope destroys the writer before out.str() is taken, so that whatever its
            // destructor still puts out is included.
            BitStreamWriter writer(out, false);
            // Writes exactly start bits of filling: for 8172, first 8172 % 64 = 44 bits, then 127
            // groups of 64.
            writer.writeBits(static_cast<int>(start % 64), true);
            for (std::size_t i = start % 64; i < start; i += 64) writer.writeBits(64, false);
            writer.write(0xA5C3, 16);
            writer.write(static_cast<long long>(0x0123456789ABCDEFLL), 64);
        }
        SCOPED_TRACE(start);
        Readers r(out.str());
        for (BitStreamReader* pReader : {&r.memory, &r.streamed})
        {
            // Moves at most 7 bits at a time, with a shorter last step: 8172 is 1167 steps of 7
            // and one of 3.
            for (std::size_t skipped = 0; skipped < start; skipped += 7) pReader->skip(start - skipped < 7 ? int(start - skipped) : 7);
            ASSERT_EQ(start % 8, pReader->bitPosition());
            unsigned short value;
            unsigned long long wide;
            ASSERT_TRUE(pReader->read(value, 16));
            EXPECT_EQ(0xA5C3u, value);
            ASSERT_TRUE(pReader->read(wide, 64));
            EXPECT_EQ(0x0123456789ABCDEFull, wide);
        }
    }
}

TEST(BitStreamReaderTest, MixedReadsMatchWhatWasWrittenInBothModes)
{
    // The fixed seed repeats the same items on each run of a build, so the index printed with a
    // failure can be looked up again.
    std::mt19937 random(20261222);
    struct Item { int bits; unsigned long long value; std::string bytes; };
    std::vector<Item> items;
    std::ostringstream out;
    {
        BitStreamWriter writer(out, false);
        for (int i = 0; i < 20000; ++i)
        {
            Item item;
            // The remainder runs from 0 to 65. 1 to 63 are plain bit widths, and 0, which is no
            // width, stands for a single bool.
            item.bits = static_cast<int>(random() % 66);   // 64: a byte string, 65: a 64-bit value
            item.value = (static_cast<unsigned long long>(random()) << 32) | random();
            if (item.bits == 64)
            {
                item.bytes = counting(random() % 40);
                writer.write(item.bytes);
            }
            else if (item.bits == 0)
            {
                // Recorded as a width of 1, so that the reading loop gets the bool back as a
                // one-bit integer.
                item.bits = 1;
                item.value &= 1;
                writer.write(item.value != 0);
            }
            else
            {
                const int width = item.bits == 65 ? 64 : item.bits;
                // Only the low bits are written, so the expected value is cut to them: a width of
                // 5 keeps value & 31. A width of 64 is left out because shifting a 64-bit value by
                // 64 is undefined.
                if (width < 64) item.value &= (1ull << width) - 1;
                writer.write(static_cast<long long>(item.value), width);
            }
            items.push_back(item);
        }
    }
    Readers r(out.str());
    for (BitStreamReader* pReader : {&r.memory, &r.streamed})
    {
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            const Item& item = items[i];
            if (item.bits == 64)
            {
                std::string bytes;
                ASSERT_TRUE(pReader->read(bytes, static_cast<unsigned long>(item.bytes.size()))) << i;
                ASSERT_EQ(hex(item.bytes), hex(bytes)) << i;
            }
            else
            {
                unsigned long long value;
                ASSERT_TRUE(pReader->read(value, item.bits == 65 ? 64 : item.bits)) << i;
                ASSERT_EQ(item.value, value) << i;
            }
        }
    }
}

TEST(BitStreamReaderTest, LongByteStringsCrossRefills)
{
    const std::string data = counting(5000);
    for (unsigned int offset : {0u, 3u})
    {
        SCOPED_TRACE(offset);
        // offset leading bits, then the data shifted by them
        std::ostringstream out;
        {
            BitStreamWriter writer(out, false);
            writer.writeBits(static_cast<int>(offset), true);
            writer.write(data);
        }
        Readers r(out.str());
        for (BitStreamReader* pReader : {&r.memory, &r.streamed})
        {
            pReader->skip(static_cast<int>(offset));
            std::string bytes("old contents");
            // The three reads take 3000 + 1999 + 1 = 5000 bytes, the whole of the data. The first
            // two are longer than a 1024-byte block, and the second starts inside one.
            ASSERT_TRUE(pReader->read(bytes, 3000));
            EXPECT_TRUE(bytes == data.substr(0, 3000));
            ASSERT_TRUE(pReader->read(bytes, 1999));
            EXPECT_TRUE(bytes == data.substr(3000, 1999));
            unsigned char last;
            ASSERT_TRUE(pReader->read(bytes, 1));
            EXPECT_EQ(data.substr(4999), bytes);
            // With offset 3 the data end after 40003 bits, and the 5 bits that fill the last octet
            // can still be peeked. With offset 0 nothing is left.
            EXPECT_EQ(offset ? true : false, pReader->peek(last, 1));
        }
    }
}

TEST(BitStreamReaderTest, ByteCountBeyondTheInputFailsWithoutClaimingIt)
{
    // A length prefix that promises about 4 GB where 10 000 bytes follow.
    const std::string data = counting(10000);
    for (unsigned int offset : {0u, 5u})
    {
        SCOPED_TRACE(offset);
        std::ostringstream out;
        {
            BitStreamWriter writer(out, false);
            writer.writeBits(static_cast<int>(offset), false);
            writer.write(data);
        }
        Readers r(out.str());
        for (BitStreamReader* pReader : {&r.memory, &r.streamed})
        {
            pReader->skip(static_cast<int>(offset));
            std::string bytes;
            AllocationProbe probe;
            EXPECT_FALSE(pReader->read(bytes, 0xFFFFFFFFul));
            // The count promises 4294967295 bytes, yet no single allocation may reach 262144. A
            // reader that sized the string from the count before seeing the data would fail here.
            EXPECT_LT(probe.largest(), 256u * 1024u);
            bool bit;
            // The failed read has used up the input, including the 3 filling bits that offset 5
            // leaves in the last octet.
            EXPECT_FALSE(pReader->read(bit));
        }
    }
}

TEST(BitStreamReaderTest, MemoryModeStopsAtTheBlockEnd)
{
    // Every width read at every offset into the last bytes of an exactly sized block.
    const std::string data = counting(11);
    for (int lead = 0; lead < 64; ++lead)
    {
        for (int width = 1; width <= 64; ++width)
        {
            // Each pair gets a fresh block and reader, since a read that fails moves the position
            // too.
            ExactBlock block(data);
            BitStreamReader reader(block.data(), block.size());
            reader.skip(lead);
            unsigned long long value;
            // The 11 bytes hold 88 bits: after a lead of 63 a width of 25 just fits, and 26 does
            // not.
            const bool fits = lead + width <= 88;
            ASSERT_EQ(fits, reader.read(value, width)) << lead << "/" << width;
            std::string rest;
            // 12 bytes are more than the whole block, so this fails wherever the read before it
            // has left the reader.
            ASSERT_FALSE(reader.read(rest, 12));
        }
    }
}


// The bytes at hand are those a read would take next without touching the
// source: the whole rest of a block, a stream's buffered bytes only (more
// come with the next read); none past the end. Skipping over them moves the
// position as skip() does.
TEST(BitStreamReaderTest, BytesAtHandAreTheNextBytesOfTheBuffer)
{
    // One full buffer and ten bytes more, so that the stream has to be read a second time while
    // the memory block is at hand as a whole.
    const std::string bytes = counting(BitStreamReader::BUFFER_SIZE + 10);
    Readers r(bytes);
    for (BitStreamReader* pReader : {&r.memory, &r.streamed})
    {
        SCOPED_TRACE(pReader == &r.memory ? "memory" : "stream");
        const bool memory = pReader == &r.memory;
        std::size_t count = 99;
        const unsigned char* p = pReader->bytesAtHand(count);
        // A stream is read on the first read, not before.
        if (!memory)
        {
            EXPECT_EQ(nullptr, p);
            EXPECT_EQ(0u, count);
            unsigned char first = 0;
            ASSERT_TRUE(pReader->peek(first, 8));
            p = pReader->bytesAtHand(count);
        }
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(memory ? bytes.size() : BitStreamReader::BUFFER_SIZE, count);
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), p[0]);

        // Inside a byte: that byte first.
        pReader->skipAtHand(8 + 3);
        // 11 bits are one whole byte and 3 bits of the next, so the pointer fetched next leads to
        // byte 1, although that byte is partly read.
        EXPECT_EQ(3u, pReader->bitPosition());
        p = pReader->bytesAtHand(count);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]), p[0]);
        unsigned int bits = 0;
        ASSERT_TRUE(pReader->read(bits, 5));
        // Byte 1 is 0x83; the five bits left of it are 0 0011, hence 3.
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]) & 0x1Fu, bits);

        // To the last byte at hand, then the next read goes on from there.
        p = pReader->bytesAtHand(count);
        // The count had to be fetched again after the reads above. 8 * count hits the end exactly
        // because the five bits just read brought the reader to an octet boundary; from inside a
        // byte it would go too far.
        pReader->skipAtHand(8 * count);
        EXPECT_EQ(nullptr, pReader->bytesAtHand(count));
        EXPECT_EQ(0u, count);
        unsigned char next = 0;
        if (memory)
            EXPECT_FALSE(pReader->peek(next, 8));
        else
        {
            ASSERT_TRUE(pReader->peek(next, 8));
            EXPECT_EQ(static_cast<unsigned char>(bytes[BitStreamReader::BUFFER_SIZE]), next);
            p = pReader->bytesAtHand(count);
            ASSERT_NE(nullptr, p);
            // The second filling holds just the ten bytes beyond the first buffer, and the peek
            // has not used up any of them.
            EXPECT_EQ(bytes.size() - BitStreamReader::BUFFER_SIZE, count);
        }
    }
}
