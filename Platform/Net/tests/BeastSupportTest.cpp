// The server lays out its replies itself (header, chunk framing, body in one
// block per write); the client writes through Beast's serializer. The same
// message through both must give the same bytes.

#include "BeastSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace Tarvo::Net::BeastSupport;

namespace {

// Collects what the body stream buffer lays out.
struct LayoutChannel
{
    static constexpr bool HOLDS_HEADER = false;
    static constexpr bool LAYS_OUT_BYTES = true;

    // References, because writeThrough() takes its channel by value: each copy still adds to the
    // strings the test owns, which must outlive it.
    std::string& wire;
    std::string& scratch;

    std::string& block() noexcept { return scratch; }

    beast::error_code send(const std::string& bytes, Duration)
    {
        // Appends, since one reply may arrive in several sends; the empty error code returned
        // means success.
        wire += bytes;
        return {};
    }
};

// A stream that Beast's synchronous algorithms write into a string.
struct StringStream
{
    std::string& wire;

    // Writing to a string cannot block, so there is no deadline to keep.
    template <class Rep, class Period>
    void expiresAfter(std::chrono::duration<Rep, Period>) noexcept
    {
    }

    template <class ConstBufferSequence>
    std::size_t write_some(const ConstBufferSequence& buffers, beast::error_code& ec)
    {
        ec = {};
        const std::size_t before = wire.size();
        appendBuffers(wire, buffers);
        // Counting the growth covers a sequence of several buffers: with 10 bytes in wire, pieces
        // of 5 and 3 make it 18, and 8 is returned.
        return wire.size() - before;
    }

    template <class ConstBufferSequence>
    std::size_t write_some(const ConstBufferSequence& buffers)
    {
        beast::error_code ec;
        // Has nothing to throw, as the overload it calls leaves ec clear.
        return write_some(buffers, ec);
    }

    template <class MutableBufferSequence>
    std::size_t read_some(const MutableBufferSequence&, beast::error_code& ec)
    {
        ec = net::error::eof;
        return 0;
    }

    template <class MutableBufferSequence>
    std::size_t read_some(const MutableBufferSequence&)
    {
        return 0;
    }
};

struct Layout
{
    const char* name;
    bool chunked;
    // The pieces still count towards the declared length: HeadOfLength announces 5 bytes for
    // "hello".
    bool headerOnly;
    // Written in turn; an empty piece is a flush.
    std::vector<std::string> pieces;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside Layout; a failure
// then shows the case's name instead of raw bytes.
void PrintTo(const Layout& c, std::ostream* os)
{
    *os << c.name;
}

using Message = http::response<http::buffer_body>;

Message makeMessage(const Layout& c)
{
    Message message(http::status::ok, 11);
    message.set(http::field::content_type, "text/plain");
    message.set("X-Custom", "value");
    // Flushes are empty pieces and add nothing, so the sum is exactly what writeThrough() writes.
    std::size_t size = 0;
    for (const std::string& piece: c.pieces)
        size += piece.size();
    if (c.chunked)
        message.chunked(true);
    else
        message.content_length(size);
    message.keep_alive(true);
    return message;
}

// Both sides of the comparison run through here, so the message and the sequence of writes and
// flushes are the same and only the channel differs.
template <class Channel>
void writeThrough(const Layout& c, Channel channel)
{
    Message message = makeMessage(c);
    BodyOutputBuf<false, Channel> out(channel);
    // FAIL() returns from the lambda alone: an error marks the test as failed, but the writes
    // after it still run.
    out.start(message, Duration(1000), BodyOutputBuf<false, Channel>::UNLIMITED, c.headerOnly,
              [](const beast::error_code& ec) { FAIL() << ec.message(); });
    std::ostream stream(&out);
    for (const std::string& piece: c.pieces)
    {
        // Two empty pieces in a row, as in ChunkedFlushes, flush with nothing new written. That
        // matters in chunked coding, where a chunk of size zero would end the body early.
        if (piece.empty())
            stream.flush();
        else
            stream.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    out.finish();
}

class BeastSupportLayoutTest: public testing::TestWithParam<Layout> {};

TEST_P(BeastSupportLayoutTest, HandLayoutMatchesBeastsSerializer)
{
    const Layout& c = GetParam();
    std::string laidOut, scratch, serialized;
    writeThrough(c, LayoutChannel{laidOut, scratch});
    StringStream stream{serialized};
    writeThrough(c, SyncChannel<StringStream>{stream});
    EXPECT_EQ(serialized, laidOut);
    // Two empty strings would pass the comparison above, so this makes sure that something was
    // written.
    EXPECT_FALSE(laidOut.empty());
}

const std::string LARGE(20000, 'x'); // beyond the stream buffer: several writes

// The last argument turns each name into part of the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Replies, BeastSupportLayoutTest,
    testing::Values(
        Layout{"LengthOneWrite", false, false, {"hello"}},
        Layout{"LengthEmpty", false, false, {}},
        Layout{"LengthLarge", false, false, {LARGE}},
        Layout{"ChunkedOneWrite", true, false, {"hello"}},
        Layout{"ChunkedEmpty", true, false, {}},
        Layout{"ChunkedFlushes", true, false, {"abc", "", "", "defgh", "", "i"}},
        Layout{"ChunkedHeaderFlushedFirst", true, false, {"", "abc"}},
        Layout{"ChunkedLarge", true, false, {"a", "", LARGE, "z"}},
        Layout{"HeadOfLength", false, true, {"hello"}},
        Layout{"HeadOfChunked", true, true, {"hello"}}),
    [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

} // namespace
