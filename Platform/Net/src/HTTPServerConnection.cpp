#include "HTTPServerConnection.h"

#include "BeastSupport.h"
#include "SocketStream.h"
#include "Tarvo/Exception.h"
#include "Tarvo/Net/HTTPRequestHandler.h"
#include "Tarvo/Net/HTTPRequestHandlerFactory.h"
#include "Tarvo/Net/HTTPServerParams.h"
#include "Tarvo/Net/HTTPServerRequest.h"
#include "Tarvo/Net/HTTPServerResponse.h"
#include "Tarvo/Net/NetException.h"

#include <boost/beast/http/empty_body.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <istream>
#include <mutex>
#include <ostream>
#include <tuple>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Tarvo {
namespace Net {

using namespace BeastSupport;

namespace {

// What went wrong while the handler read the request body; it decides the
// reply when the handler gives up.
enum class InputError { NONE, TOO_LARGE, TIMEOUT, MALFORMED, BROKEN };

// A request body left unread by its handler is read and dropped up to this
// size, so that the connection can serve the next request; beyond it the
// connection closes.
const std::uint64_t MAX_DRAIN = 1024 * 1024;

// How long a connection closed after an error reads on, at most.
const Duration LINGER_TIME(1000);

// How long a worker may wait for the next request on a kept connection
// before it hands the connection to the pool (the socket's timeout, which
// the kernel rounds up to its ticks). A blocking read re-arms its socket
// timeout at most this often too.
const std::chrono::microseconds KEEP_WAIT(2000);

// Reads and writes block on the socket itself, each with its deadline.
using ServerChannel = SyncChannel<SocketStream>;

// The connection's socket as the reply sees it. A header handed over before
// its body (a handler that flushes before a long call) is held here, so that
// a quick call's reply still leaves in one write: it goes out in front of the
// next write, or on its own from the pool's thread once it has waited about
// a millisecond. That thread touches nothing else of the connection.
class ReplyStream
{
    using Clock = std::chrono::steady_clock;

public:
    ReplyStream(SocketStream& socket, WorkerPool& pool): _socket(socket), _pool(pool) {}

    template <class Rep, class Period>
    void expiresAfter(std::chrono::duration<Rep, Period> timeout) noexcept
    {
        _socket.expiresAfter(timeout);
    }

    template <class MutableBufferSequence>
    std::size_t read_some(const MutableBufferSequence& buffers, beast::error_code& ec)
    {
        return _socket.read_some(buffers, ec);
    }

    template <class MutableBufferSequence>
    std::size_t read_some(const MutableBufferSequence& buffers)
    {
        return _socket.read_some(buffers);
    }

    std::size_t write_some(net::const_buffer bytes, beast::error_code& ec)
    {
        // Only the pool's thread clears it, and only once the header is out.
        if (_heldSince.load(std::memory_order_acquire) == 0)
            return _socket.write_some(bytes, ec);
        std::lock_guard<std::mutex> lock(_mutex);
        while (_sent < _held.size())
        {
            const std::size_t rest = _held.size() - _sent;
            const std::array<net::const_buffer, 2> pieces{{net::const_buffer(_held.data() + _sent, rest), bytes}};
            const std::size_t put = _socket.write_some(pieces, ec);
            if (ec)
                return 0;
            if (put <= rest)
            {
                _sent += put;
                continue;
            }
            clear();
            return put - rest;
        }
        clear();
        return _socket.write_some(bytes, ec);
    }

    void hold(const std::string& header)
    {
        if (header.empty())
            return;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            clear();
            _held = header;
            _heldSince.store(std::max<std::int64_t>(1, Clock::now().time_since_epoch().count()));
        }
        _pool.headerHeld();
    }

    // The pool's thread: sends what is held since before bound, as far as
    // the socket takes it without waiting. True while bytes are held.
    bool sendLate(Clock::time_point bound) noexcept
    {
        const std::int64_t since = _heldSince.load();
        if (since == 0)
            return false;
        if (since > bound.time_since_epoch().count())
            return true;
        std::unique_lock<std::mutex> lock(_mutex, std::try_to_lock);
        if (!lock.owns_lock())
            return true; // the worker writes it now
        while (_sent < _held.size())
        {
            const ssize_t put = ::send(_socket.fd(), _held.data() + _sent, _held.size() - _sent,
                                       MSG_DONTWAIT | MSG_NOSIGNAL);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return true; // full, or broken: the worker's next write finds out
            _sent += static_cast<std::size_t>(put);
        }
        clear();
        return false;
    }

    // A block for the worker to lay out small writes in.
    std::string& scratch() noexcept { return _scratch; }

    // Forgets what is held; before the descriptor closes or changes hands.
    void drop() noexcept
    {
        std::lock_guard<std::mutex> lock(_mutex);
        clear();
    }

private:
    void clear() noexcept
    {
        _held.clear();
        _sent = 0;
        _heldSince.store(0, std::memory_order_release);
    }

    SocketStream&             _socket;
    WorkerPool&               _pool;
    std::mutex                _mutex;          // guards _held, _sent and the writes of held bytes
    std::string               _held;
    std::size_t               _sent = 0;       // bytes of _held already on the wire
    std::atomic<std::int64_t> _heldSince{0};   // steady clock ticks; 0 when nothing is held
    std::string               _scratch;
};

// Each write is one block of bytes, which leaves in one plain write (with
// a held header in front of it). A message may also end without a body
// write of its own (no body bytes left): a header still held goes out then.
struct ReplyChannel
{
    static constexpr bool HOLDS_HEADER = true;
    static constexpr bool LAYS_OUT_BYTES = true;

    ReplyStream& stream;

    std::string& block() noexcept { return stream.scratch(); }

    beast::error_code send(const std::string& bytes, Duration timeout)
    {
        beast::error_code ec;
        stream.expiresAfter(timeout);
        std::size_t sent = 0;
        do
        {
            sent += stream.write_some(net::const_buffer(bytes.data() + sent, bytes.size() - sent), ec);
            if (ec)
                return ec;
        } while (sent < bytes.size());
        return ec;
    }

    beast::error_code holdHeader(const std::string& header)
    {
        stream.hold(header);
        return {};
    }
};

// The address a connected socket has on our side, written as Asio writes it.
SocketAddress localAddress(int fd)
{
    tcp::endpoint local;
    socklen_t length = static_cast<socklen_t>(local.capacity());
    if (::getsockname(fd, local.data(), &length) != 0)
        return SocketAddress();
    local.resize(length);
    return SocketAddress(local.address().to_string(), local.port());
}

// The plain-text body of the replies the server writes itself: "404 Not Found\n".
std::string statusBody(HTTPResponse::HTTPStatus status)
{
    return std::to_string(static_cast<int>(status)) + " " + HTTPResponse::getReasonForStatus(status) + "\n";
}

// The body streams live as long as the connection: building a stream
// costs more than a small request. Each request gets them with the state
// and format of a new one (a handler may have left std::hex behind).
void resetStream(std::ios& stream)
{
    stream.exceptions(std::ios::goodbit);
    stream.clear();
    stream.flags(std::ios::skipws | std::ios::dec);
    stream.precision(6);
    stream.width(0);
    stream.fill(' ');
    stream.exceptions(std::ios::badbit);
}

// The text of a header field kept for the next request at most; a longer
// one's memory goes.
const std::size_t MAX_KEPT_FIELD_TEXT = 1024;

// The connection keeps one request and one response object for request
// after request: their strings and header fields keep their memory.
class ServerRequestImpl: public HTTPServerRequest
{
public:
    ServerRequestImpl(std::istream& body, const SocketAddress& client, const SocketAddress& server,
                      const HTTPServerParams& params):
        _stream(body), _client(client), _server(server), _params(params)
    {
    }

    // The parser fills the request as it reads the header: begin() before,
    // end() once it is complete; end() gives the body stream the state and
    // format of a new one.
    void begin()
    {
        clearHeaders();
        _hasStartLine = false;
    }

    // Whether the parser got as far as the request line, for the log.
    bool hasStartLine() const noexcept { return _hasStartLine; }

    void takeStartLine(beast::string_view method, beast::string_view target, unsigned version)
    {
        _name.assign(method.data(), method.size());
        setMethod(_name);
        _value.assign(target.data(), target.size());
        setURI(_value);
        setVersion(versionString(version));
        _hasStartLine = true;
    }

    void takeField(beast::string_view name, beast::string_view value)
    {
        _name.assign(name.data(), name.size());
        _value.assign(value.data(), value.size());
        add(_name, _value);
    }

    void end()
    {
        if (_name.capacity() > MAX_KEPT_FIELD_TEXT)
            std::string().swap(_name);
        if (_value.capacity() > MAX_KEPT_FIELD_TEXT)
            std::string().swap(_value);
        resetStream(_stream);
    }

    std::istream& stream() override { return _stream; }
    const SocketAddress& clientAddress() const override { return _client; }
    const SocketAddress& serverAddress() const override { return _server; }
    const HTTPServerParams& serverParams() const override { return _params; }

private:
    std::istream&           _stream;
    const SocketAddress&    _client;
    const SocketAddress&    _server;
    const HTTPServerParams& _params;
    std::string             _name;  // a field's text on its way in
    std::string             _value;
    bool                    _hasStartLine = false;
};

// Beast parses the request; its start line and fields go straight into the
// connection's request object, instead of into Beast's fields first and
// from there into the request. The body arrives as Beast's buffer_body
// takes it: into get().body(), need_buffer once that is full.
class RequestParser: public http::basic_parser<true>
{
public:
    class Head
    {
    public:
        http::buffer_body::value_type& body() noexcept { return _body; }
        unsigned version() const noexcept { return _version; }

    private:
        friend class RequestParser;

        http::buffer_body::value_type _body;
        unsigned                      _version = 11;
    };

    explicit RequestParser(ServerRequestImpl& request): _request(request) { _request.begin(); }

    Head& get() noexcept { return _head; }

private:
    void on_request_impl(http::verb, beast::string_view method, beast::string_view target, int version,
                         beast::error_code& ec) override
    {
        ec = {};
        _head._version = static_cast<unsigned>(version);
        _request.takeStartLine(method, target, _head._version);
    }

    void on_response_impl(int, beast::string_view, int, beast::error_code& ec) override
    {
        ec = http::error::bad_version; // never called for a request
    }

    void on_field_impl(http::field, beast::string_view name, beast::string_view value,
                       beast::error_code& ec) override
    {
        ec = {};
        _request.takeField(name, value);
    }

    void on_header_impl(beast::error_code& ec) override { ec = {}; }

    void on_body_init_impl(const boost::optional<std::uint64_t>&, beast::error_code& ec) override { ec = {}; }

    std::size_t on_body_impl(beast::string_view body, beast::error_code& ec) override { return put(body, ec); }

    void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code& ec) override { ec = {}; }

    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, beast::error_code& ec) override
    {
        return put(body, ec);
    }

    void on_finish_impl(beast::error_code& ec) override { ec = {}; }

    std::size_t put(beast::string_view bytes, beast::error_code& ec)
    {
        http::buffer_body::value_type& body = _head._body;
        if (!body.data)
        {
            ec = http::error::need_buffer;
            return 0;
        }
        const std::size_t n = std::min(body.size, bytes.size());
        std::memcpy(body.data, bytes.data(), n);
        body.data = static_cast<char*>(body.data) + n;
        body.size -= n;
        ec = n == bytes.size() ? beast::error_code() : beast::error_code(http::error::need_buffer);
        return n;
    }

    ServerRequestImpl& _request;
    Head               _head;
};

class ServerResponseImpl: public HTTPServerResponse
{
public:
    ServerResponseImpl(HTTPServerConnection::Impl& connection, std::ostream& body, const std::string& version):
        _connection(connection), _stream(body)
    {
        reset(version);
    }

    // Starts over as a new response would, for the next request.
    void reset(const std::string& version)
    {
        clearHeaders();
        setVersion(version);
        setStatusAndReason(HTTP_OK);
        _sent = false;
        resetStream(_stream);
    }

    std::ostream& send() override;
    bool sent() const noexcept override { return _sent; }

private:
    HTTPServerConnection::Impl& _connection;
    std::ostream&               _stream;
    bool                        _sent = false;
};

} // namespace

class HTTPServerConnection::Impl
{
public:
    Impl(HTTPRequestHandlerFactory& factory, const HTTPServerParams& params, const std::atomic<bool>& stopping,
         WorkerPool& pool):
        _reply(_socket, pool), _in(ServerChannel{_socket}, _buffer), _out(ReplyChannel{_reply}),
        _factory(factory), _params(params), _stopping(stopping), _pool(pool)
    {
        _socket.setWakeInterval(KEEP_WAIT);
        _buffer.reserve(READ_BUFFER_SIZE);
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    bool serve(AcceptedSocket& accepted) noexcept;
    void closeIfIdle();
    void abort();
    bool sendLateHeader(std::chrono::steady_clock::time_point bound) noexcept { return _reply.sendLate(bound); }

    // Called by the response: builds the header and starts the body.
    void startResponse(HTTPServerResponse& response);

private:
    bool adopt(AcceptedSocket& accepted) noexcept;
    void serveRequests();
    enum class Wait { READY, IDLE, CLOSED };
    Wait awaitRequest();
    bool handleRequest(bool keepAlive);
    bool answer();
    void dispatch(HTTPServerRequest& request, HTTPServerResponse& response);
    void sendError(HTTPResponse::HTTPStatus status, bool close);
    void refuse(HTTPResponse::HTTPStatus status, const std::string& reason);
    void dropped(const std::string& reason) noexcept;
    void logAccess() noexcept;
    bool drainRequestBody(HTTPServerRequest& request);
    void sendContinue();
    void interrupt() noexcept;
    void lingeringClose() noexcept;
    [[noreturn]] void inputError(const beast::error_code& ec);
    [[noreturn]] void outputError(const beast::error_code& ec);

    using Clock = std::chrono::steady_clock;
    using Response = http::response<http::buffer_body, ArenaFields>;

    SocketStream                                         _socket;
    ReplyStream                                          _reply;
    beast::flat_buffer                                   _buffer;
    // Before the message whose fields it holds.
    FieldArena                                           _responseFields;
    boost::optional<RequestParser>                       _parser;
    boost::optional<Response>                            _response;
    BodyInputBuf<true, ServerChannel, RequestParser>     _in;
    BodyOutputBuf<false, ReplyChannel, ArenaFields>      _out;
    std::istream                                         _requestBody{&_in};
    std::ostream                                         _responseBody{&_out};
    SocketAddress                                        _client;
    SocketAddress                                        _server;
    HTTPRequestHandlerFactory&                           _factory;
    const HTTPServerParams&                              _params;
    const std::atomic<bool>&                             _stopping;
    WorkerPool&                                          _pool;
    ServerRequestImpl                                    _request{_requestBody, _client, _server, _params};
    ServerResponseImpl                                   _serverResponse{*this, _responseBody, HTTPMessage::HTTP_1_1};
    std::string                                          _requestVersion = HTTPMessage::HTTP_1_1;
    bool                                                 _headRequest = false;
    bool                                                 _keepAlive = false;   // what this request allows
    bool                                                 _closeAfter = false;  // what the response framing needs
    bool                                                 _continueSent = false;
    std::mutex                                           _interruptMutex; // guards _idle, _closeIdle, closing
    bool                                                 _idle = false;       // waits for a request
    bool                                                 _closeIdle = false;  // the server stops: no more waits
    bool                                                 _linger = false;      // unread input at close
    bool                                                 _ipv6 = false;
    bool                                                 _handOver = false;    // idle: goes back to the pool
    bool                                                 _reported = false;    // the connection's end is reported
    int                                                  _served = 0;          // requests so far
    int                                                  _status = 0;          // of the reply under way
    Clock::time_point                                    _begun;               // of the request, when logging
    InputError                                           _inputError = InputError::NONE;
};

namespace {

std::ostream& ServerResponseImpl::send()
{
    if (_sent)
        throw InvalidAccessException("The response header was already sent");
    _connection.startResponse(*this);
    _sent = true;
    return _stream;
}

// What an exception says, for the error log.
std::string currentExceptionText()
{
    try
    {
        throw;
    }
    catch (const Tarvo::Exception& exc)
    {
        return exc.displayText();
    }
    catch (const std::exception& exc)
    {
        return exc.what();
    }
    catch (...)
    {
        return "unknown exception";
    }
}

} // namespace

bool HTTPServerConnection::Impl::adopt(AcceptedSocket& accepted) noexcept
{
    // From here on the stream owns the descriptor.
    _socket.adopt(accepted.fd, accepted.receiveTimeout, accepted.sendTimeout);
    accepted.fd = -1;
    _client = accepted.peer;
    _ipv6 = accepted.ipv6;
    _served = accepted.served;
    _linger = false;
    _handOver = false;
    _reported = false;
    if (!accepted.blocking && _socket.makeBlocking())
        return false;
    try
    {
        if (accepted.local.port() == 0)
        {
            // A reply may leave in two writes (a header sent ahead of a slow
            // body); Nagle would hold the second until the client's ACK.
            const int on = 1;
            ::setsockopt(_socket.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            accepted.local = localAddress(_socket.fd());
        }
        _server = accepted.local;
        _buffer.clear();
        // The event loop read the header before a worker took the
        // connection; the parser starts with those bytes.
        if (!accepted.head.empty())
            _buffer.commit(net::buffer_copy(_buffer.prepare(accepted.head.size()), net::buffer(accepted.head)));
    }
    catch (...)
    {
        return false;
    }
    return true;
}

bool HTTPServerConnection::Impl::serve(AcceptedSocket& accepted) noexcept
{
    if (adopt(accepted))
    {
        try
        {
            serveRequests();
        }
        catch (...)
        {
            // The connection is lost (a write failed, the peer vanished): the
            // worker goes on with the next one.
            dropped(currentExceptionText());
        }
    }
    _reply.drop();
    _parser.reset();
    if (_handOver)
    {
        AcceptedSocket& kept = accepted;
        {
            std::lock_guard<std::mutex> lock(_interruptMutex);
            if (!_closeIdle)
                kept.fd = _socket.release();
            _closeIdle = false;
        }
        if (kept.fd >= 0)
        {
            kept.served = _served;
            kept.head.clear();
            kept.blocking = true;
            kept.receiveTimeout = _socket.receiveTimeout();
            kept.sendTimeout = _socket.sendTimeout();
            _pool.keepIdle(kept);
            return true;
        }
    }
    _socket.shutdown(SHUT_WR);
    if (_linger)
        lingeringClose();
    std::lock_guard<std::mutex> lock(_interruptMutex);
    _socket.close();
    _closeIdle = false;
    return false;
}

void HTTPServerConnection::Impl::lingeringClose() noexcept
{
    // Closing with unread request bytes makes the kernel reset the
    // connection, and a client still sending may lose the error reply it was
    // sent. Reading on for a moment lets the reply arrive.
    char scratch[8192];
    std::size_t dropped = 0;
    _socket.expiresAfter(std::min<Duration>(_params.getTimeout(), LINGER_TIME));
    while (dropped < MAX_DRAIN)
    {
        beast::error_code ec;
        const std::size_t got = _socket.read_some(net::buffer(scratch), ec);
        if (ec)
            break;
        dropped += got;
    }
}

HTTPServerConnection::Impl::Wait HTTPServerConnection::Impl::awaitRequest()
{
    {
        std::lock_guard<std::mutex> lock(_interruptMutex);
        if (_closeIdle)
            return Wait::CLOSED;
        _idle = true;
    }
    // Until the next request comes or KEEP_WAIT passes: one blocking read,
    // bounded by the socket's own timeout, which stays at the wake interval
    // from here on. The pool's own set is not watched: its events wake every
    // worker waiting here at once, and a worker that then handed its
    // connection over would only add to them. The pool lets a worker wait
    // only while it has a free worker for each connection it waits on.
    Wait result = Wait::IDLE;
    _socket.expiresAfter(KEEP_WAIT);
    beast::error_code ec;
    const std::size_t got = _socket.read_some(_buffer.prepare(READ_BUFFER_SIZE), ec);
    if (!ec)
    {
        _buffer.commit(got);
        result = Wait::READY;
    }
    else if (ec != beast::error::timeout)
    {
        result = Wait::CLOSED;
    }
    {
        std::lock_guard<std::mutex> lock(_interruptMutex);
        _idle = false;
    }
    return result;
}

void HTTPServerConnection::Impl::dropped(const std::string& reason) noexcept
{
    if (_reported)
        return;
    _reported = true;
    _pool.reportError(_client, reason, true);
}

void HTTPServerConnection::Impl::refuse(HTTPResponse::HTTPStatus status, const std::string& reason)
{
    sendError(status, true);
    dropped(std::to_string(static_cast<int>(status)) + " " + HTTPResponse::getReasonForStatus(status) + ": "
            + reason);
}

void HTTPServerConnection::Impl::logAccess() noexcept
{
    if (!_params.getAccessLog())
        return;
    try
    {
        HTTPServerParams::AccessRecord record;
        if (_request.hasStartLine())
        {
            record.method = _request.getMethod();
            record.uri = _request.getURI();
        }
        record.status = _status;
        record.bytesIn = _in.received();
        record.bytesOut = _out.written();
        record.duration = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - _begun);
        record.client = _client;
        _pool.logAccess(record);
    }
    catch (...)
    {
    }
}

void HTTPServerConnection::Impl::serveRequests()
{
    int& served = _served;
    const int maxRequests = _params.getMaxKeepAliveRequests();
    for (;;)
    {
        if (_stopping)
            return;
        // A kept connection whose next request is not read yet goes back to
        // the pool, which waits for it without a thread; one already sent
        // wakes a worker at once, and takes its turn with the others. While
        // the pool has a worker free for each connection it waits on, the
        // worker waits a moment for this one's next request itself: most
        // clients send it at once, and it then stays on this thread.
        if (served > 0 && _buffer.size() == 0)
        {
            const Wait wait = _pool.mayWaitOnOne() ? awaitRequest() : Wait::IDLE;
            if (wait != Wait::READY)
            {
                _handOver = wait == Wait::IDLE;
                return;
            }
        }
        _parser.emplace(_request);
        _parser->header_limit(static_cast<std::uint32_t>(
            std::min<std::size_t>(_params.getMaxHeaderSize(), std::numeric_limits<std::uint32_t>::max())));
        _parser->body_limit(_params.getMaxBodySize());
        _requestVersion = HTTPMessage::HTTP_1_1;
        _headRequest = false;
        _status = 0;
        _in.stop();
        _out.discard();

        // The first request may take the read timeout; between requests the
        // connection may idle for the keep-alive timeout.
        _socket.expiresAfter(served == 0 ? _params.getTimeout() : _params.getKeepAliveTimeout());
        {
            std::lock_guard<std::mutex> lock(_interruptMutex);
            if (_closeIdle)
                return;
            _idle = true;
        }
        beast::error_code ec;
        http::read_header(_socket, _buffer, *_parser, ec);
        {
            std::lock_guard<std::mutex> lock(_interruptMutex);
            _idle = false;
        }
        if (_params.getAccessLog())
            _begun = Clock::now();
        if (ec)
        {
            if (ec == http::error::header_limit)
                refuse(HTTPResponse::HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "request header too large");
            else if (ec == http::error::body_limit)
                refuse(HTTPResponse::HTTP_REQUEST_ENTITY_TOO_LARGE, "request body too large");
            else if (isParseError(ec))
                refuse(HTTPResponse::HTTP_BAD_REQUEST, "malformed request header: " + ec.message());
            else if (ec == beast::error::timeout)
                dropped("timeout reading the request header");
            else if (ec != http::error::end_of_stream && !_stopping)
                dropped("connection lost in the request header: " + ec.message());
            if (_status != 0)
                logAccess();
            return;
        }
        ++served;
        const bool keepAlive = _params.getKeepAlive() && _parser->keep_alive()
            && (maxRequests == 0 || served < maxRequests);
        if (!handleRequest(keepAlive))
            return;
    }
}

bool HTTPServerConnection::Impl::handleRequest(bool keepAlive)
{
    ServerRequestImpl& request = _request;
    request.end();

    _requestVersion = request.getVersion();
    _headRequest = request.getMethod() == HTTPRequest::HTTP_HEAD;
    _keepAlive = keepAlive;
    _closeAfter = false;
    _continueSent = false;
    _inputError = InputError::NONE;
    const bool expectContinue = request.expectContinue() && !_parser->is_done() && _parser->get().version() >= 11;
    _in.start(*_parser, _params.getTimeout(), [this](const beast::error_code& ec) { inputError(ec); },
              expectContinue ? std::function<void()>([this] { sendContinue(); }) : std::function<void()>());

    const bool answered = answer();
    logAccess();
    if (!answered || _closeAfter || !_keepAlive || _stopping || _in.failed())
        return false;
    // A client that waits for "100 Continue" may never send the body.
    if (expectContinue && !_continueSent && !_parser->is_done())
        return false;
    return drainRequestBody(request);
}

// Runs the handler and completes its reply; false when the connection cannot
// go on.
bool HTTPServerConnection::Impl::answer()
{
    ServerResponseImpl& response = _serverResponse;
    response.reset(_requestVersion);
    try
    {
        dispatch(_request, response);
        if (!response.sent())
        {
            if (!response.getChunkedTransferEncoding() && !response.hasContentLength())
                response.setContentLength(0);
            response.send();
        }
        _out.finish();
        return true;
    }
    catch (...)
    {
        const std::string what = currentExceptionText();
        // Once bytes of the response are out, nothing else can be said on
        // this connection.
        if (_out.failed() || _out.wireStarted())
        {
            dropped("the reply broke off: " + what);
            return false;
        }
        _out.discard();
        switch (_inputError)
        {
        case InputError::NONE:
            _pool.reportError(_client, "500 " + HTTPResponse::getReasonForStatus(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR)
                                           + ": the handler failed: " + what, false);
            sendError(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, !_keepAlive);
            return true;
        case InputError::TOO_LARGE:
            refuse(HTTPResponse::HTTP_REQUEST_ENTITY_TOO_LARGE, "request body too large");
            return false;
        case InputError::TIMEOUT:
            dropped("timeout reading the request body"); // the stream's timer has closed the socket
            return false;
        case InputError::MALFORMED:
            refuse(HTTPResponse::HTTP_BAD_REQUEST, "malformed request body");
            return false;
        case InputError::BROKEN:
            dropped(what);
            return false;
        }
    }
    return false;
}

void HTTPServerConnection::Impl::dispatch(HTTPServerRequest& request, HTTPServerResponse& response)
{
    std::unique_ptr<HTTPRequestHandler> ptrHandler(_factory.createRequestHandler(request));
    if (ptrHandler)
    {
        ptrHandler->handleRequest(request, response);
        return;
    }
    const std::string body = statusBody(HTTPResponse::HTTP_NOT_FOUND);
    response.setStatusAndReason(HTTPResponse::HTTP_NOT_FOUND);
    response.setContentType("text/plain; charset=utf-8");
    response.sendBuffer(body.data(), body.size());
}

bool HTTPServerConnection::Impl::drainRequestBody(HTTPServerRequest& request)
{
    if (_parser->is_done())
        return true;
    try
    {
        std::istream& body = request.stream();
        body.clear();
        std::uint64_t dropped = 0;
        char buffer[8192];
        while (dropped <= MAX_DRAIN && body.read(buffer, sizeof(buffer)).gcount() > 0)
            dropped += static_cast<std::uint64_t>(body.gcount());
        return _parser->is_done();
    }
    catch (...)
    {
        return false;
    }
}

void HTTPServerConnection::Impl::startResponse(HTTPServerResponse& response)
{
    _response.emplace(std::piecewise_construct, std::make_tuple(),
                      std::make_tuple(ArenaAllocator<char>(_responseFields)));
    Response& reply = *_response;
    reply.version(versionNumber(response.getVersion()));
    reply.result(static_cast<unsigned>(response.getStatus()));
    reply.reason(response.getReason());
    // Framing is ours to decide, from what the handler asked for.
    toFields(response, reply, true);
    const bool handlerCloses = response.has(HTTPMessage::CONNECTION) && !response.getKeepAlive();
    bool keepAlive = _keepAlive && !handlerCloses && !_stopping;
    std::uint64_t limit = decltype(_out)::UNLIMITED;
    const int status = response.getStatus();
    _status = status;
    const bool headerOnly = _headRequest || status < 200 || status == 204 || status == 304;
    if (response.getChunkedTransferEncoding() && reply.version() >= 11)
    {
        reply.chunked(true);
    }
    else if (response.hasContentLength())
    {
        limit = static_cast<std::uint64_t>(response.getContentLength());
        reply.content_length(limit);
    }
    else if (!headerOnly)
    {
        // No length known (or an HTTP/1.0 client, which cannot take chunks):
        // the body ends when the connection closes.
        keepAlive = false;
    }
    reply.keep_alive(keepAlive);
    _closeAfter = !keepAlive;
    _out.start(reply, _params.getTimeout(), limit, headerOnly, [this](const beast::error_code& ec) { outputError(ec); });
}

void HTTPServerConnection::Impl::sendError(HTTPResponse::HTTPStatus status, bool close)
{
    ServerResponseImpl response(*this, _responseBody, _requestVersion);
    response.setStatusAndReason(status);
    const std::string body = statusBody(status);
    response.setContentType("text/plain; charset=utf-8");
    if (close)
    {
        response.setKeepAlive(false);
        _linger = true;
    }
    response.sendBuffer(body.data(), body.size());
    _out.finish();
}

void HTTPServerConnection::Impl::sendContinue()
{
    // A final response already on its way makes the interim one moot.
    if (_out.wireStarted())
        return;
    const http::response<http::empty_body> interim(http::status::continue_, 11);
    std::string& bytes = _reply.scratch();
    bytes.clear();
    appendHeader(bytes, interim);
    const beast::error_code ec = ReplyChannel{_reply}.send(bytes, _params.getTimeout());
    if (ec)
        inputError(ec);
    _continueSent = true;
}

void HTTPServerConnection::Impl::inputError(const beast::error_code& ec)
{
    if (ec == http::error::body_limit)
    {
        _inputError = InputError::TOO_LARGE;
        throw MessageException("Request body too large");
    }
    if (ec == beast::error::timeout)
    {
        _inputError = InputError::TIMEOUT;
        throw Tarvo::TimeoutException("Timeout reading the request body");
    }
    if (isParseError(ec))
    {
        _inputError = InputError::MALFORMED;
        throw MessageException("Malformed request body", ec.message());
    }
    _inputError = InputError::BROKEN;
    throw ConnectionResetException("Connection lost while reading the request body", ec.message());
}

void HTTPServerConnection::Impl::outputError(const beast::error_code& ec)
{
    if (ec == http::error::body_limit)
        throw MessageException("Response body exceeds its Content-Length");
    if (ec == beast::error::timeout)
        throw Tarvo::TimeoutException("Timeout writing the response");
    throw ConnectionResetException("Connection lost while writing the response", ec.message());
}

void HTTPServerConnection::Impl::interrupt() noexcept
{
    // Only the worker closes the descriptor, under the lock the callers
    // hold: a shut-down descriptor ends the worker's waits, a closed one
    // might already belong to another connection.
    _socket.shutdown(SHUT_RDWR);
}

void HTTPServerConnection::Impl::closeIfIdle()
{
    std::lock_guard<std::mutex> lock(_interruptMutex);
    _closeIdle = true;
    if (_idle)
        interrupt();
}

void HTTPServerConnection::Impl::abort()
{
    std::lock_guard<std::mutex> lock(_interruptMutex);
    _closeIdle = true;
    interrupt();
}

HTTPServerConnection::HTTPServerConnection(HTTPRequestHandlerFactory& factory, const HTTPServerParams& params,
                                           const std::atomic<bool>& stopping, WorkerPool& pool):
    _ptrImpl(new Impl(factory, params, stopping, pool))
{
}

HTTPServerConnection::~HTTPServerConnection() = default;

bool HTTPServerConnection::sendLateHeader(std::chrono::steady_clock::time_point bound) noexcept
{
    return _ptrImpl->sendLateHeader(bound);
}

bool HTTPServerConnection::serve(AcceptedSocket& accepted) noexcept
{
    return _ptrImpl->serve(accepted);
}

void HTTPServerConnection::closeIfIdle()
{
    _ptrImpl->closeIfIdle();
}

void HTTPServerConnection::abort()
{
    _ptrImpl->abort();
}

std::string HTTPServerConnection::refusal()
{
    // Laid out as every reply of the server is: Beast's header writer, then
    // the body.
    const std::string body = statusBody(HTTPResponse::HTTP_SERVICE_UNAVAILABLE);
    http::response<http::empty_body> response(http::status::service_unavailable, 11);
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.set(http::field::retry_after, "1");
    response.content_length(body.size());
    response.keep_alive(false);
    std::string bytes;
    appendHeader(bytes, response);
    return bytes + body;
}

} } // namespace Tarvo::Net
