/*
 * Runs HTTP exchanges over one TCP connection, kept for the next request when that is possible.
 * Sending connects if needed and hands back a stream for the request body; receiving then finishes
 * that body, reads the response header and hands back a stream for the response body. The public
 * class forwards to an inner one that owns the socket, read buffer, parser and both streams. A
 * state field enforces the order of the two calls and helps decide whether the connection can be
 * reused. Both streams belong to the session and are the same objects in each exchange.
 */
#include "Tarvo/Net/HTTPClientSession.h"

#include "BeastSupport.h"
#include "Tarvo/Exception.h"
#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Net/HTTPResponse.h"
#include "Tarvo/Net/NetException.h"

#include <boost/asio/connect.hpp>

#include <poll.h>

namespace Tarvo {
namespace Net {

using namespace BeastSupport;

const unsigned short HTTPClientSession::HTTP_PORT = 80;
// Counted in milliseconds, so one minute. Connecting and each header read start the full span
// afresh.
const HTTPClientSession::Duration HTTPClientSession::DEFAULT_TIMEOUT(60000);

namespace {

// A response header larger than this is refused as malformed.
const std::uint32_t MAX_RESPONSE_HEADER_SIZE = 64 * 1024;

} // namespace

class HTTPClientSession::Impl
{
public:
    Impl(const std::string& host, unsigned short port):
        _host(host), _port(port), _stream(_ioc), _in(AsioChannel{_ioc, _stream}, _buffer), _out(AsioChannel{_ioc, _stream}),
        _requestStream(&_out), _responseStream(&_in)
    {
        // By default an iostream swallows an exception thrown by its buffer and only sets badbit.
        // With this mask the original exception, such as a timeout, reaches the caller.
        _requestStream.exceptions(std::ios::badbit);
        _responseStream.exceptions(std::ios::badbit);
        _buffer.reserve(READ_BUFFER_SIZE);
    }

    std::ostream& sendRequest(HTTPRequest& request);
    std::istream& receiveResponse(HTTPResponse& response);

    // Tells only that this side has not closed the socket. A close by the server goes unnoticed
    // here until reusable() polls.
    bool connected() const noexcept { return _stream.socket().is_open(); }

    void close() noexcept
    {
        // Both body buffers are stopped before the parser goes, since the input one was started on
        // it.
        _out.discard();
        _in.stop();
        _parser.reset();
        _state = State::IDLE;
        // Errors are ignored: shutting down a socket that never connected fails, and that is
        // harmless here.
        beast::error_code ec;
        _stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        _stream.socket().close(ec);
        // Leftover bytes belong to the old connection and would otherwise be parsed as the start
        // of the next response.
        _buffer.consume(_buffer.size());
    }

    std::string    _host;
    unsigned short _port;
    Duration       _timeout = DEFAULT_TIMEOUT;
    bool           _keepAlive = false;

private:
    // RECEIVING lasts until the next request or a close, even once the body has been read; the
    // parser tells whether the response is complete.
    enum class State { IDLE, SENDING, RECEIVING };

    void connect();
    bool reusable() const;
    std::string peer() const { return _host + ":" + std::to_string(_port); }
    [[noreturn]] void fail(const beast::error_code& ec, const char* what);

    // Declaration order matters: the buffers are built on the context, stream and read buffer, and
    // the iostreams on the buffers. Destruction runs in reverse.
    net::io_context                                            _ioc;
    beast::tcp_stream                                          _stream;
    beast::flat_buffer                                         _buffer;
    http::request<http::buffer_body>                           _request;
    // A parser handles a single message, so it is built anew for each one.
    boost::optional<http::response_parser<http::buffer_body>> _parser;
    BodyInputBuf<false>                                        _in;
    BodyOutputBuf<true>                                        _out;
    std::ostream                                               _requestStream;
    std::istream                                               _responseStream;
    State                                                      _state = State::IDLE;
    std::uint64_t                                              _requestLength = 0;
    bool                                                       _headRequest = false;
};

void HTTPClientSession::Impl::connect()
{
    tcp::resolver resolver(_ioc);
    beast::error_code ec;
    // This lookup is synchronous and runs before the timer is set, so the timeout does not cover
    // it.
    const auto endpoints = resolver.resolve(_host, std::to_string(_port), ec);
    if (ec)
        throw HostNotFoundException(_host, ec.message());
    _stream.expires_after(_timeout);
    OpResult r = runOp(_ioc, [this, &endpoints](auto handler) {
        _stream.async_connect(endpoints, std::move(handler));
    });
    if (r.ec)
    {
        // Closing first leaves connected() false, so the next request tries a new connection.
        close();
        if (r.ec == net::error::connection_refused)
            throw ConnectionRefusedException(peer());
        if (r.ec == beast::error::timeout)
            throw Tarvo::TimeoutException("Timeout connecting to", peer());
        // A listener closing while the handshake is under way resets it.
        if (r.ec == net::error::connection_reset)
            throw ConnectionResetException("Connection reset while connecting to", peer());
        throw NetException("Cannot connect to " + peer(), r.ec.message());
    }
    // Small writes leave at once instead of waiting for more data. A failure costs only speed, so
    // the error is not checked.
    _stream.socket().set_option(tcp::no_delay(true), ec);
    _buffer.consume(_buffer.size());
}

bool HTTPClientSession::Impl::reusable() const
{
    // The previous response must be read to its end, with both sides willing to keep the
    // connection and no bytes left over. An unread body would be taken for the next response.
    if (!_keepAlive || _state != State::RECEIVING || !_parser || !_parser->is_done() || !_parser->keep_alive()
        || _in.failed() || _buffer.size() != 0)
        return false;
    // An idle connection has nothing to read; a readable one was closed by
    // the server (or carries bytes nobody asked for).
    pollfd descriptor{};
    descriptor.fd = const_cast<beast::tcp_stream&>(_stream).socket().native_handle();
    descriptor.events = POLLIN;
    // A zero timeout makes this a check without waiting. Only 0, meaning no event, allows reuse; 1
    // (data or end of stream) and -1 (failure) both refuse it.
    return ::poll(&descriptor, 1, 0) == 0;
}

std::ostream& HTTPClientSession::Impl::sendRequest(HTTPRequest& request)
{
    if (connected() && !reusable())
        close();
    // Needed even when the connection is kept, because the buffers and parser still hold the last
    // exchange.
    _out.discard();
    _in.stop();
    _parser.reset();
    _state = State::IDLE;

    // The caller's own request object is changed: a missing Host is filled in, and the keep-alive
    // choice is overwritten by the session's.
    if (!request.has(HTTPRequest::HOST))
        request.setHost(_host, _port);
    request.setKeepAlive(_keepAlive);

    _request = http::request<http::buffer_body>();
    _request.method_string(request.getMethod());
    _request.target(request.getURI().empty() ? std::string("/") : request.getURI());
    _request.version(versionNumber(request.getVersion()));
    toFields(request, _request);
    // The framing headers copied from the caller are dropped and set again from one decision, so
    // they cannot contradict each other. Chunked wins over a length; with neither, the body length
    // is zero.
    _request.erase(http::field::transfer_encoding);
    _request.erase(http::field::content_length);
    if (request.getChunkedTransferEncoding())
    {
        if (_request.version() < 11)
            throw InvalidArgumentException("Chunked transfer encoding needs HTTP/1.1");
        _request.chunked(true);
        _requestLength = BodyOutputBuf<true>::UNLIMITED;
    }
    else if (request.hasContentLength())
    {
        _requestLength = static_cast<std::uint64_t>(request.getContentLength());
        _request.content_length(_requestLength);
    }
    else
    {
        _requestLength = 0;
    }
    _headRequest = request.getMethod() == HTTPRequest::HTTP_HEAD;

    if (!connected())
        connect();
    // The callback turns write errors into exceptions, with an overlong body told apart from a
    // lost connection.
    _out.start(_request, _timeout, _requestLength, false, [this](const beast::error_code& ec) {
        if (ec == http::error::body_limit)
            throw MessageException("Request body exceeds its Content-Length");
        fail(ec, "sending the request");
    });
    // The stream is reused, so error bits from an earlier exchange would block writing.
    _requestStream.clear();
    _state = State::SENDING;
    return _requestStream;
}

std::istream& HTTPClientSession::Impl::receiveResponse(HTTPResponse& response)
{
    // A second call without a new request ends here too, as the state is then RECEIVING.
    if (_state != State::SENDING)
        throw InvalidAccessException("No request was sent");
    try
    {
        _out.finish();
    }
    catch (...)
    {
        close();
        throw;
    }
    // With a declared length of 10 and 7 bytes written, the server would wait for the other 3, so
    // the connection is given up. A chunked body has no length to compare.
    if (_requestLength != BodyOutputBuf<true>::UNLIMITED && _out.written() < _requestLength)
    {
        close();
        throw MessageException("Request body shorter than its Content-Length");
    }
    _state = State::RECEIVING;
    for (;;)
    {
        _parser.emplace();
        _parser->header_limit(MAX_RESPONSE_HEADER_SIZE);
        // The body is streamed, never held whole, so it needs no limit. (Beast
        // 1.74 takes an empty limit for a zero one, hence the largest value.)
        _parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        // A response to HEAD may announce a length but carries no body; without this the parser
        // would wait for one.
        if (_headRequest)
            _parser->skip(true);
        _stream.expires_after(_timeout);
        OpResult r = runOp(_ioc, [this](auto handler) {
            http::async_read_header(_stream, _buffer, *_parser, std::move(handler));
        });
        if (r.ec)
        {
            close();
            // The connection ended before any byte of a header. An end in the middle of one is a
            // partial message and goes to fail().
            if (r.ec == http::error::end_of_stream)
                throw NoMessageException("The server closed the connection without a response");
            if (isParseError(r.ec))
                throw MessageException("Malformed response", r.ec.message());
            fail(r.ec, "receiving the response");
        }
        const unsigned status = _parser->get().result_int();
        // Interim answers ("100 Continue") precede the real one.
        if (status < 200 && status != 101)
            continue;
        break;
    }
    const auto& message = _parser->get();
    response.clearHeaders();
    response.setVersion(versionString(message.version()));
    response.setStatusAndReason(static_cast<HTTPResponse::HTTPStatus>(message.result_int()), std::string(message.reason()));
    fromFields(message, response);
    // The input buffer shares the read buffer with the header read, so body bytes that arrived
    // along with the header are not lost.
    _in.start(*_parser, _timeout, [this](const beast::error_code& ec) {
        if (isParseError(ec))
            throw MessageException("Malformed response body", ec.message());
        fail(ec, "receiving the response body");
    });
    _responseStream.clear();
    return _responseStream;
}

// Never returns. Timeouts and early ends name the peer as "host:port"; other errors carry the
// system's text instead.
void HTTPClientSession::Impl::fail(const beast::error_code& ec, const char* what)
{
    if (ec == beast::error::timeout)
        throw Tarvo::TimeoutException(std::string("Timeout ") + what, peer());
    if (ec == http::error::partial_message)
        throw ConnectionResetException(std::string("Connection closed while ") + what, peer());
    throw ConnectionResetException(std::string("Connection lost while ") + what, ec.message());
}

HTTPClientSession::HTTPClientSession(): _ptrImpl(new Impl(std::string(), HTTP_PORT))
{
}

HTTPClientSession::HTTPClientSession(const std::string& host, unsigned short port): _ptrImpl(new Impl(host, port))
{
}

HTTPClientSession::~HTTPClientSession() = default;

void HTTPClientSession::setHost(const std::string& host)
{
    // An open connection leads to the old host, so a real change drops it; setting the same name
    // keeps it.
    if (host != _ptrImpl->_host)
        _ptrImpl->close();
    _ptrImpl->_host = host;
}

const std::string& HTTPClientSession::getHost() const noexcept
{
    return _ptrImpl->_host;
}

void HTTPClientSession::setPort(unsigned short port)
{
    if (port != _ptrImpl->_port)
        _ptrImpl->close();
    _ptrImpl->_port = port;
}

unsigned short HTTPClientSession::getPort() const noexcept
{
    return _ptrImpl->_port;
}

void HTTPClientSession::setTimeout(Duration timeout)
{
    // Zero is refused as well as negative values.
    if (timeout.count() <= 0)
        throw InvalidArgumentException("Timeout must be positive", std::to_string(timeout.count()) + " ms");
    _ptrImpl->_timeout = timeout;
}

HTTPClientSession::Duration HTTPClientSession::getTimeout() const noexcept
{
    return _ptrImpl->_timeout;
}

void HTTPClientSession::setKeepAlive(bool keepAlive) noexcept
{
    // Takes effect at the next request: switching it off makes that request drop the open
    // connection and connect anew.
    _ptrImpl->_keepAlive = keepAlive;
}

bool HTTPClientSession::getKeepAlive() const noexcept
{
    return _ptrImpl->_keepAlive;
}

std::ostream& HTTPClientSession::sendRequest(HTTPRequest& request)
{
    return _ptrImpl->sendRequest(request);
}

std::istream& HTTPClientSession::receiveResponse(HTTPResponse& response)
{
    return _ptrImpl->receiveResponse(response);
}

bool HTTPClientSession::connected() const noexcept
{
    return _ptrImpl->connected();
}

void HTTPClientSession::reset()
{
    // Abandons any exchange under way. Host, port, timeout and the keep-alive choice survive.
    _ptrImpl->close();
}

} } // namespace Tarvo::Net
