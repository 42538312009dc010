// Bit streams and primitives: writing and reading a stream of mixed integers
// and short octet strings, byte-aligned and shifted by a 3-bit lead, and the
// reader in memory and stream mode.

#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/Decoder.h"
#include "Tarvo/FastInfoset/Encoder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using namespace Tarvo::FastInfoset;

namespace {

/// An output buffer over a fixed block, rewound for every iteration, so that
/// the timing shows the writer and not the growth of a string stream.
class BlockSink: public std::streambuf
{
public:
    // The block never grows: without an overflow override, a write past its end fails. The caller
    // must pass a size that holds the whole output.
    explicit BlockSink(std::size_t size): _block(size) { rewind(); }
    // setp puts the write position back to the start, so the next output overwrites the last one
    // in the same storage.
    void rewind() { setp(_block.data(), _block.data() + _block.size()); }
    std::size_t written() const { return static_cast<std::size_t>(pptr() - pbase()); }
    std::string str() const { return std::string(pbase(), pptr()); }

private:
    std::vector<char> _block;
};

/// One primitive of the workload, kept small so that walking the list costs
/// little beside the streams: a string's bytes lie in the shared pool.
struct Item
{
    bool          isString;
    std::uint8_t  position; // where the primitive starts
    std::uint32_t value;    // the integer, or the string's offset in the pool
    std::uint32_t length;   // the string's length
};

// Items refer to the pool by offset and not by pointer, because the pool reallocates while it is
// being filled.
struct Workload
{
    std::vector<Item> items;
    std::string       pool;

    const char* bytes(const Item& item) const { return pool.data() + item.value; }
};

/// A mix like a document's: mostly small indices, some larger ones, and
/// short literal strings.
Workload makeWorkload(std::size_t count)
{
    // The fixed seed gives the same sequence on each run, so timings of different runs cover the
    // same workload.
    std::mt19937 random(42);
    Workload w;
    w.items.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        Item item;
        // About three items in ten are strings.
        item.isString = random() % 10 < 3;
        if (item.isString)
        {
            // Counted from 0, these are the second, fifth and seventh bits of an octet.
            static const std::uint8_t positions[] = {1, 4, 6};
            item.position = positions[random() % 3];
            // The offset is the pool's size before this string's letters are appended.
            item.value = static_cast<std::uint32_t>(w.pool.size());
            // Lengths run from 1 to 20. Zero must not occur, since the decoding loops read the
            // first octet of every string.
            item.length = 1 + random() % 20;
            for (std::size_t j = 0; j < item.length; ++j) w.pool += static_cast<char>('a' + random() % 26);
        }
        else
        {
            item.position = static_cast<std::uint8_t>(1 + random() % 3);
            const unsigned int kind = random() % 10;
            // Seven in ten values are 1 to 64, two in ten 65 to 8064, and one in ten 8257 to
            // 508256. None is zero.
            item.value = kind < 7 ? 1 + random() % 64 : kind < 9 ? 65 + random() % 8000 : 8257 + random() % 500000;
            item.length = 0;
        }
        w.items.push_back(item);
    }
    return w;
}

// Number of bits from the current position forward to the wanted one, wrapping into the next octet
// if need be. From 6 to 1 it is (1 + 8 - 6) % 8 = 3; when both are equal it is 0.
unsigned int padTo(unsigned int current, unsigned int position)
{
    return (position + 8 - current) % 8;
}

void encodeItems(BitStreamWriter& writer, const Workload& w)
{
    std::string bytes;
    for (const Item& item : w.items)
    {
        // The padding is computed from the writer's own position. decodeItems computes it the same
        // way from the reader's, so both must walk the items in the same order.
        writer.writeBits(static_cast<int>(padTo(writer.bitPosition(), item.position)), false);
        if (item.isString)
        {
            Encoder::nonEmptyStringLength(writer, item.length);
            writer.write(w.bytes(item), item.length);
        }
        else
            Encoder::integer(writer, item.value);
    }
    writer.complete(false);
}

/// Decodes the items again; the sum of values and lengths tells the result apart.
std::uint64_t decodeItems(BitStreamReader& reader, const Workload& w, std::string& scratch)
{
    std::uint64_t sum = 0;
    for (const Item& item : w.items)
    {
        reader.skip(static_cast<int>(padTo(reader.bitPosition(), item.position)));
        if (item.isString)
        {
            Decoder::nonEmptyOctetString(reader, scratch);
            // Length plus first octet: "cab" adds 3 + 99 = 102. expectedSum uses the same formula.
            sum += scratch.size() + static_cast<unsigned char>(scratch[0]);
        }
        else
        {
            unsigned int value;
            Decoder::integer(reader, value);
            sum += value;
        }
    }
    return sum;
}

// Computes the sum straight from the workload, without any stream, as the reference for
// decodeItems and readRaw.
std::uint64_t expectedSum(const Workload& w)
{
    std::uint64_t sum = 0;
    for (const Item& item : w.items)
        sum += item.isString ? item.length + static_cast<unsigned char>(*w.bytes(item)) : item.value;
    return sum;
}

/// The bit-stream level: whole values and byte strings, all at position 0 or
/// all shifted by a 3-bit lead.
void writeRaw(BitStreamWriter& writer, const Workload& w, int lead)
{
    // A lead of 3 puts every later value and string three bits into an octet, since all of them
    // are whole octets long. A lead of 0 keeps them aligned.
    writer.writeBits(lead, true);
    for (const Item& item : w.items)
    {
        if (item.isString)
            writer.write(w.bytes(item), item.length);
        else if (item.value <= 64)
            writer.write(static_cast<signed char>(item.value), 8);
        else
            writer.write(static_cast<int>(item.value), 32);
    }
    // With a lead of 3 the data ends three bits into its last octet, so the stream has to be
    // completed.
    writer.complete(false);
}

std::uint64_t readRaw(BitStreamReader& reader, const Workload& w, int lead, std::string& scratch)
{
    std::uint64_t sum = 0;
    // Must match the lead given to writeRaw, or every later read is shifted.
    reader.skip(lead);
    for (const Item& item : w.items)
    {
        if (item.isString)
        {
            reader.read(scratch, item.length);
            sum += scratch.size() + static_cast<unsigned char>(scratch[0]);
        }
        else
        {
            unsigned int value;
            reader.read(value, item.value <= 64 ? 8 : 32);
            sum += value;
        }
    }
    return sum;
}

// Built on first use and then shared. The benchmarks first reach it through encoded() or raw(),
// before their timed loops.
const Workload& workload()
{
    static const Workload theWorkload = makeWorkload(100000);
    return theWorkload;
}

std::string encoded()
{
    std::ostringstream out;
    BitStreamWriter writer(out, false);
    encodeItems(writer, workload());
    return out.str();
}

std::string raw(int lead)
{
    std::ostringstream out;
    BitStreamWriter writer(out, false);
    writeRaw(writer, workload(), lead);
    return out.str();
}

void BM_PrimitivesEncode(benchmark::State& state)
{
    const std::string reference = encoded();
    // BlockSink cannot grow, so it is sized from the reference output, with 64 octets to spare.
    BlockSink sink(reference.size() + 64);
    std::ostream out(&sink);
    for (auto _ : state)
    {
        // Without this the second iteration would write on behind the first and run out of block.
        sink.rewind();
        BitStreamWriter writer(out, false);
        encodeItems(writer, workload());
    }
    // Compares the output of the last iteration, outside the timed loop.
    if (sink.str() != reference) return state.SkipWithError("encoded bytes differ");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(reference.size()));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(workload().items.size()));
}

void BM_PrimitivesDecode(benchmark::State& state)
{
    // Argument 0 decodes from memory and 1 from a stream.
    const bool memory = state.range(0) == 0;
    const std::string doc = encoded();
    std::string scratch;
    {
        // One untimed pass through the stream reader checks the values for both modes.
        std::istringstream in(doc);
        BitStreamReader check(in);
        if (decodeItems(check, workload(), scratch) != expectedSum(workload())) return state.SkipWithError("decoded values differ");
    }
    for (auto _ : state)
    {
        if (memory)
        {
            BitStreamReader reader(doc.data(), static_cast<unsigned long>(doc.size()));
            // Using the sum keeps the compiler from dropping the decoding. The scratch string is
            // shared by all iterations, so its storage can be reused.
            benchmark::DoNotOptimize(decodeItems(reader, workload(), scratch));
        }
        else
        {
            // Stream mode also times the construction of the string stream, which copies the
            // document.
            std::istringstream in(doc);
            BitStreamReader reader(in);
            benchmark::DoNotOptimize(decodeItems(reader, workload(), scratch));
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(doc.size()));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(workload().items.size()));
}

void BM_BitStreamWrite(benchmark::State& state)
{
    const int lead = static_cast<int>(state.range(0));
    const std::string reference = raw(lead);
    BlockSink sink(reference.size() + 64);
    std::ostream out(&sink);
    for (auto _ : state)
    {
        sink.rewind();
        BitStreamWriter writer(out, false);
        writeRaw(writer, workload(), lead);
    }
    if (sink.str() != reference) return state.SkipWithError("written bytes differ");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(reference.size()));
}

void BM_BitStreamRead(benchmark::State& state)
{
    const int lead = static_cast<int>(state.range(0));
    const bool memory = state.range(1) == 0;
    const std::string doc = raw(lead);
    std::string scratch;
    const std::uint64_t reference = expectedSum(workload());
    {
        // The values are checked once through the memory reader, whichever mode is timed.
        BitStreamReader check(doc.data(), static_cast<unsigned long>(doc.size()));
        if (readRaw(check, workload(), lead, scratch) != reference) return state.SkipWithError("read values differ");
    }
    for (auto _ : state)
    {
        if (memory)
        {
            BitStreamReader reader(doc.data(), static_cast<unsigned long>(doc.size()));
            benchmark::DoNotOptimize(readRaw(reader, workload(), lead, scratch));
        }
        else
        {
            std::istringstream in(doc);
            BitStreamReader reader(in);
            benchmark::DoNotOptimize(readRaw(reader, workload(), lead, scratch));
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(doc.size()));
}

} // namespace

BENCHMARK(BM_PrimitivesEncode);
BENCHMARK(BM_PrimitivesDecode)->ArgName("stream")->Arg(0)->Arg(1);
BENCHMARK(BM_BitStreamWrite)->ArgName("lead")->Arg(0)->Arg(3);
// Four runs: aligned and shifted, each from memory and from a stream.
BENCHMARK(BM_BitStreamRead)->ArgNames({"lead", "stream"})->Args({0, 0})->Args({3, 0})->Args({0, 1})->Args({3, 1});

BENCHMARK_MAIN();
