#ifndef Tarvo_Net_BeastSupport_INCLUDED
#define Tarvo_Net_BeastSupport_INCLUDED

// Private to the library: the two places that speak HTTP on a socket, the
// server connection and the client session, share these pieces. Included by
// as few sources as possible, as Beast is slow to compile.

#include "Tarvo/Exception.h"
#include "Tarvo/Net/HTTPMessage.h"
#include "Tarvo/Net/NetException.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/optional.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <streambuf>
#include <string>

namespace Tarvo {
namespace Net {
namespace BeastSupport {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using Duration = std::chrono::milliseconds;

/// Beast reads as much as the buffer has room for (at least 512 bytes), so
/// each socket's read buffer starts this large: bodies then arrive in few
/// reads instead of many small ones.
const std::size_t READ_BUFFER_SIZE = 16384;

/// A block of memory for the header fields of one message at a time. Beast
/// allocates each field on its own, and a message's fields go away together:
/// they are carved from the block, which starts over once none is in use;
/// what does not fit comes from the heap. Not shared between threads.
class FieldArena
{
public:
    static constexpr std::size_t SIZE = 4096;

    FieldArena() = default;
    FieldArena(const FieldArena&) = delete;
    FieldArena& operator=(const FieldArena&) = delete;

    void* allocate(std::size_t size)
    {
        const std::size_t need = (size + ALIGN - 1) / ALIGN * ALIGN;
        if (size == 0 || need > SIZE - _used)
            return ::operator new(size);
        void* p = _block + _used;
        _used += need;
        ++_live;
        return p;
    }

    void deallocate(void* p, std::size_t) noexcept
    {
        const auto* bytes = static_cast<const unsigned char*>(p);
        if (bytes < _block || bytes >= _block + SIZE)
        {
            ::operator delete(p);
            return;
        }
        if (--_live == 0)
            _used = 0;
    }

private:
    static constexpr std::size_t ALIGN = alignof(std::max_align_t);

    alignas(std::max_align_t) unsigned char _block[SIZE];
    std::size_t _used = 0;
    std::size_t _live = 0;
};

/// Hands out a FieldArena's memory; the arena must outlive every message
/// that uses it.
template <class T>
class ArenaAllocator
{
public:
    using value_type = T;

    explicit ArenaAllocator(FieldArena& arena) noexcept: _pArena(&arena) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& other) noexcept: _pArena(other.arena()) {}

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(_pArena->allocate(n * sizeof(T)));
    }

    void deallocate(T* p, std::size_t n) noexcept { _pArena->deallocate(p, n * sizeof(T)); }

    FieldArena* arena() const noexcept { return _pArena; }

    template <class U>
    bool operator==(const ArenaAllocator<U>& other) const noexcept { return _pArena == other.arena(); }
    template <class U>
    bool operator!=(const ArenaAllocator<U>& other) const noexcept { return _pArena != other.arena(); }

private:
    FieldArena* _pArena;
};

using ArenaFields = http::basic_fields<ArenaAllocator<char>>;

struct OpResult
{
    beast::error_code ec;
};

/// Runs one asynchronous operation to its end on the calling thread. Every
/// socket has an io_context of its own, so that the library's blocking calls
/// get deadlines: the stream's timer closes the socket when one passes, and
/// another thread can post a close to interrupt a wait.
template <class Initiate>
OpResult runOp(net::io_context& ioc, Initiate&& initiate)
{
    OpResult result;
    bool done = false;
    initiate([&result, &done](beast::error_code ec, auto&&...) {
        result.ec = ec;
        done = true;
    });
    ioc.restart();
    while (!done)
        ioc.run_one();
    return result;
}

/// How the body stream buffers below reach their socket. The client's
/// AsioChannel runs each operation on the socket's io_context with the
/// stream's timer as deadline; SyncChannel drives Beast's blocking
/// algorithms on a stream that keeps its deadline itself (the server's
/// SocketStream). Both return what the operation failed with, if anything.
struct AsioChannel
{
    static constexpr bool HOLDS_HEADER = false;
    static constexpr bool LAYS_OUT_BYTES = false;

    net::io_context&   ioc;
    beast::tcp_stream& stream;

    template <class Parser>
    beast::error_code readSome(beast::flat_buffer& buffer, Parser& parser, Duration timeout)
    {
        stream.expires_after(timeout);
        return runOp(ioc, [&](auto handler) {
            http::async_read_some(stream, buffer, parser, std::move(handler));
        }).ec;
    }

    template <class Serializer>
    beast::error_code writeHeader(Serializer& serializer, Duration timeout)
    {
        stream.expires_after(timeout);
        return runOp(ioc, [&](auto handler) {
            http::async_write_header(stream, serializer, std::move(handler));
        }).ec;
    }

    template <class Serializer>
    beast::error_code write(Serializer& serializer, Duration timeout)
    {
        stream.expires_after(timeout);
        return runOp(ioc, [&](auto handler) {
            http::async_write(stream, serializer, std::move(handler));
        }).ec;
    }
};

template <class SyncStream>
struct SyncChannel
{
    static constexpr bool HOLDS_HEADER = false;
    static constexpr bool LAYS_OUT_BYTES = false;

    SyncStream& stream;

    template <class Parser>
    beast::error_code readSome(beast::flat_buffer& buffer, Parser& parser, Duration timeout)
    {
        beast::error_code ec;
        stream.expiresAfter(timeout);
        http::read_some(stream, buffer, parser, ec);
        return ec;
    }

    template <class Serializer>
    beast::error_code writeHeader(Serializer& serializer, Duration timeout)
    {
        beast::error_code ec;
        stream.expiresAfter(timeout);
        http::write_header(stream, serializer, ec);
        return ec;
    }

    template <class Serializer>
    beast::error_code write(Serializer& serializer, Duration timeout)
    {
        beast::error_code ec;
        stream.expiresAfter(timeout);
        http::write(stream, serializer, ec);
        return ec;
    }
};

/// True when Beast refused the bytes as HTTP; a message the peer cut short
/// (its end of stream, a partial message) is a lost connection instead.
inline bool isParseError(const beast::error_code& ec)
{
    return ec.category() == make_error_code(http::error::end_of_stream).category()
        && ec != http::error::end_of_stream && ec != http::error::partial_message;
}

/// "HTTP/1.0" or "HTTP/1.1" as Beast's number; MessageException otherwise.
inline unsigned versionNumber(const std::string& version)
{
    if (version == HTTPMessage::HTTP_1_1)
        return 11;
    if (version == HTTPMessage::HTTP_1_0)
        return 10;
    throw MessageException("Unsupported HTTP version", version);
}

/// What we answer and report for a number Beast parsed: 1.0 stays 1.0, every
/// later version is treated as 1.1.
inline const std::string& versionString(unsigned version)
{
    return version <= 10 ? HTTPMessage::HTTP_1_0 : HTTPMessage::HTTP_1_1;
}

/// Copies the header fields into Beast's, without the fields that frame the
/// message when skipFraming is set. A name that is not a token or a value
/// with CR, LF or NUL throws InvalidArgumentException: fields often carry
/// text from outside, which must not start a header of its own.
template <class Fields>
void toFields(const HTTPMessage& message, Fields& fields, bool skipFraming = false)
{
    static const char tokenChars[] = "!#$%&'*+-.^_`|~";
    for (const auto& field: message)
    {
        const http::field known = http::string_to_field(field.first);
        if (skipFraming
            && (known == http::field::transfer_encoding || known == http::field::content_length
                || known == http::field::connection))
            continue;
        bool valid = !field.first.empty();
        for (char c: field.first)
        {
            const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!alnum && (c == '\0' || !std::strchr(tokenChars, c)))
                valid = false;
        }
        if (!valid)
            throw InvalidArgumentException("Invalid header field name", field.first);
        for (char c: field.second)
        {
            if (c == '\r' || c == '\n' || c == '\0')
                throw InvalidArgumentException("Invalid header field value", field.first);
        }
        fields.insert(known, field.first, field.second);
    }
}

template <class Fields>
void fromFields(const Fields& fields, HTTPMessage& message)
{
    for (const auto& field: fields)
        message.add(std::string(field.name_string()), std::string(field.value()));
}

/// Appends the bytes of a buffer sequence.
template <class ConstBufferSequence>
void appendBuffers(std::string& out, const ConstBufferSequence& buffers)
{
    for (auto it = net::buffer_sequence_begin(buffers), end = net::buffer_sequence_end(buffers); it != end; ++it)
    {
        const net::const_buffer piece = *it;
        out.append(static_cast<const char*>(piece.data()), piece.size());
    }
}

/// Appends the start line and header fields of a message as Beast writes
/// them, with the empty line that ends the header.
template <bool isRequest, class Body, class Fields>
void appendHeader(std::string& out, const http::message<isRequest, Body, Fields>& message)
{
    if constexpr (isRequest)
    {
        const typename Fields::writer writer(message, message.version(), message.method());
        appendBuffers(out, writer.get());
    }
    else
    {
        const typename Fields::writer writer(message, message.version(), message.result_int());
        appendBuffers(out, writer.get());
    }
}

/// Appends one chunk of a chunked body and, for the last piece, the last
/// chunk, with the same bytes as Beast's serializer (BeastSupportTest holds
/// the two side by side): the size in lower-case hex without extensions, and
/// no trailer fields. An empty piece adds no chunk of its own (an empty chunk
/// would end the body).
inline void appendChunk(std::string& out, const char* data, std::size_t size, bool last)
{
    if (size > 0)
    {
        char hex[2 * sizeof(std::size_t)];
        char* const end = hex + sizeof(hex);
        char* first = end;
        for (std::size_t n = size; n != 0; n >>= 4)
            *--first = "0123456789abcdef"[n & 0xf];
        out.append(first, static_cast<std::size_t>(end - first));
        appendBuffers(out, http::chunk_crlf());
        out.append(data, size);
        appendBuffers(out, http::chunk_crlf());
    }
    if (last)
        appendBuffers(out, http::make_chunk_last());
}

/// The body of a message being read, as a stream buffer: each underflow
/// reads what the peer has sent so far (not a whole buffer's worth), so a
/// reader sees data as it comes. The parser takes the body as Beast's
/// buffer_body does, in get().body().
template <bool isRequest, class Channel = AsioChannel, class Parser = http::parser<isRequest, http::buffer_body>>
class BodyInputBuf: public std::streambuf
{
public:
    using ErrorHandler = std::function<void(const beast::error_code&)>; // throws

    BodyInputBuf(Channel channel, beast::flat_buffer& buffer): _channel(channel), _buffer(buffer)
    {
    }

    /// Starts on the body of a parsed header. beforeRead runs once, before the
    /// first read from the socket (the server's "100 Continue").
    void start(Parser& parser, Duration timeout, ErrorHandler onError, std::function<void()> beforeRead = {})
    {
        _pParser = &parser;
        _timeout = timeout;
        _onError = std::move(onError);
        _beforeRead = std::move(beforeRead);
        _failed = false;
        _received = 0;
        setg(_data, _data, _data);
    }

    void stop()
    {
        _pParser = nullptr;
        _received = 0;
        setg(_data, _data, _data);
    }

    bool failed() const noexcept { return _failed; }
    /// Body bytes read since start().
    std::uint64_t received() const noexcept { return _received; }
    bool done() const noexcept { return _pParser && _pParser->is_done(); }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (!_pParser || _failed || _pParser->is_done())
            return traits_type::eof();
        if (_beforeRead)
        {
            auto beforeRead = std::move(_beforeRead);
            _beforeRead = nullptr;
            beforeRead();
        }
        for (;;)
        {
            auto& body = _pParser->get().body();
            body.data = _data;
            body.size = sizeof(_data);
            const beast::error_code ec = _channel.readSome(_buffer, *_pParser, _timeout);
            const std::size_t got = sizeof(_data) - _pParser->get().body().size;
            _pParser->get().body().data = nullptr;
            if (ec && ec != http::error::need_buffer)
            {
                _failed = true;
                setg(_data, _data, _data);
                _onError(ec);
                return traits_type::eof();
            }
            if (got > 0)
            {
                _received += got;
                setg(_data, _data, _data + got);
                return traits_type::to_int_type(*gptr());
            }
            if (_pParser->is_done())
                return traits_type::eof();
        }
    }

private:
    Channel               _channel;
    beast::flat_buffer&   _buffer;
    Parser*               _pParser = nullptr; // not owned
    Duration              _timeout{0};
    ErrorHandler          _onError;
    std::function<void()> _beforeRead;
    bool                  _failed = false;
    std::uint64_t         _received = 0;
    char                  _data[8192];
};

/// The body of a message being written, as a stream buffer. The header goes
/// out with the first body bytes (on overflow or flush) or at finish(), so a
/// small message leaves in one write; chunked framing and the last chunk are
/// Beast's. A flush before any body byte sends the header alone, unless the
/// channel can hold it (HOLDS_HEADER): it is then handed to the channel,
/// which sends it ahead of the next write or on its own soon after. A
/// channel that LAYS_OUT_BYTES gets each write as one block of bytes
/// (header, framing and body, laid out here with Beast's header writer):
/// Beast's serializer walks its views of the pieces several times per
/// write, which costs more than a small message itself.
template <bool isRequest, class Channel = AsioChannel, class Fields = http::fields>
class BodyOutputBuf: public std::streambuf
{
public:
    using Message = http::message<isRequest, http::buffer_body, Fields>;
    using Serializer = http::serializer<isRequest, http::buffer_body, Fields>;
    using ErrorHandler = std::function<void(const beast::error_code&)>; // throws
    static constexpr std::uint64_t UNLIMITED = std::numeric_limits<std::uint64_t>::max();

    explicit BodyOutputBuf(Channel channel): _channel(channel)
    {
        setp(nullptr, nullptr);
    }

    /// Begins the message. limit is the most body bytes it may carry (its
    /// content length); headerOnly drops the body (a reply to HEAD).
    void start(Message& message, Duration timeout, std::uint64_t limit, bool headerOnly, ErrorHandler onError)
    {
        _pMessage = &message;
        _pMessage->body().data = nullptr;
        _pMessage->body().size = 0;
        _pMessage->body().more = true;
        // Beast's answer, so that both channels frame a message alike.
        if constexpr (Channel::LAYS_OUT_BYTES)
            _chunked = !headerOnly && message.chunked();
        else
            _serializer.emplace(message);
        _timeout = timeout;
        _limit = limit;
        _headerOnly = headerOnly;
        _onError = std::move(onError);
        _written = 0;
        _wireStarted = false;
        _finished = false;
        _failed = false;
        setp(_data, _data + sizeof(_data));
    }

    /// Writes what is buffered and ends the body. Does nothing when finished.
    void finish()
    {
        if (_pMessage && !_finished && !_failed)
            writePending(true);
    }

    /// Forgets the message and what happened to it; only sound while nothing
    /// has gone out, or once it is complete.
    void discard()
    {
        _pMessage = nullptr;
        _serializer.reset();
        _wireStarted = false;
        _finished = false;
        _failed = false;
        setp(nullptr, nullptr);
    }

    bool active() const noexcept { return _pMessage != nullptr; }
    bool wireStarted() const noexcept { return _wireStarted; }
    bool finished() const noexcept { return _finished; }
    bool failed() const noexcept { return _failed; }
    std::uint64_t written() const noexcept { return _written + static_cast<std::uint64_t>(pptr() - pbase()); }

protected:
    int_type overflow(int_type c) override
    {
        if (!_pMessage || _finished || _failed)
            return traits_type::eof();
        writePending(false);
        if (!traits_type::eq_int_type(c, traits_type::eof()))
        {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override
    {
        if (!_pMessage || _finished)
            return 0;
        if (_failed)
            return -1;
        writePending(false);
        return 0;
    }

private:
    void writePending(bool last)
    {
        const std::size_t count = static_cast<std::size_t>(pptr() - pbase());
        setp(_data, _data + sizeof(_data));
        if (_headerOnly)
        {
            if (!_wireStarted)
                write(true);
            _finished = last;
            return;
        }
        if (count > _limit - _written)
        {
            // Nothing of it went out: the message may still be replaced.
            _onError(http::error::body_limit);
            return;
        }
        if (count == 0 && !last)
        {
            // An empty chunk would end a chunked body: send only the header.
            if (!_wireStarted)
                writeHeaderAlone();
            return;
        }
        auto& body = _pMessage->body();
        body.data = count ? _data : nullptr;
        body.size = count;
        body.more = !last;
        write(false);
        _written += count;
        _finished = last;
    }

    void writeHeaderAlone()
    {
        if constexpr (Channel::HOLDS_HEADER)
        {
            static_assert(Channel::LAYS_OUT_BYTES, "a channel that holds the header takes it as bytes");
            std::string& bytes = _channel.block();
            bytes.clear();
            appendHeader(bytes, *_pMessage);
            // Handed over, the header counts as sent: the reply is committed.
            const beast::error_code ec = _channel.holdHeader(bytes);
            _wireStarted = true;
            if (ec)
            {
                _failed = true;
                _onError(ec);
            }
        }
        else
        {
            write(true);
        }
    }

    void write(bool headerOnly)
    {
        beast::error_code ec;
        if constexpr (Channel::LAYS_OUT_BYTES)
        {
            std::string& bytes = _channel.block();
            bytes.clear();
            if (!_wireStarted)
                appendHeader(bytes, *_pMessage);
            if (!headerOnly)
            {
                const auto& body = _pMessage->body();
                const char* data = static_cast<const char*>(body.data);
                const std::size_t size = data ? body.size : 0;
                if (_chunked)
                    appendChunk(bytes, data, size, !body.more);
                else if (size > 0)
                    bytes.append(data, size);
            }
            ec = _channel.send(bytes, _timeout);
        }
        else
        {
            ec = headerOnly ? _channel.writeHeader(*_serializer, _timeout) : _channel.write(*_serializer, _timeout);
        }
        _wireStarted = true;
        if (ec && ec != http::error::need_buffer)
        {
            _failed = true;
            _onError(ec);
        }
    }

    Channel                      _channel;
    Message*                     _pMessage = nullptr; // not owned
    boost::optional<Serializer>  _serializer;
    Duration                     _timeout{0};
    std::uint64_t                _limit = UNLIMITED;
    std::uint64_t                _written = 0;
    bool                         _headerOnly = false;
    bool                         _chunked = false;    // when the channel lays out the bytes
    bool                         _wireStarted = false;
    bool                         _finished = false;
    bool                         _failed = false;
    ErrorHandler                 _onError;
    char                         _data[8192];
};

} } } // namespace Tarvo::Net::BeastSupport

#endif
