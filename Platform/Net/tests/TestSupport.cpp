/*
 * Implements the helpers the network tests share: an HTTP server run from a function, raw TCP
 * peers for both ends of a connection, and ways to wait for other threads. The raw peers read
 * through one function that works against a fixed end time, so a silent peer makes a test fail
 * instead of hang. Bytes read by a raw connection collect in its buffer until a receive call hands
 * them out. The scripted server and the gate publish their progress as counters under a mutex,
 * which tests wait on with a deadline.
 */
#include "TestSupport.h"

#include "Tarvo/Net/ServerSocket.h"

#include <iterator>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Tarvo {
namespace Net {
namespace Test {

std::string readAll(std::istream& in)
{
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

HTTPRequestHandlerFactory::Ptr handlerFactory(HandlerFunction function)
{
    // The lambda keeps its own copy of the function and makes a new handler for each request.
    return HTTPRequestHandlerFactory::Ptr(new FunctionFactory([function](const HTTPServerRequest&) {
        return new FunctionHandler(function);
    }));
}

HTTPServerParams::Ptr quickParams()
{
    HTTPServerParams::Ptr pParams(new HTTPServerParams);
    // Two seconds stays below the 5-second default deadline of the waits, so a close caused by one
    // of these timeouts can still be seen in time.
    pParams->setTimeout(2000ms);
    pParams->setKeepAliveTimeout(2000ms);
    pParams->setStopTimeout(2000ms);
    return pParams;
}

TestServer::TestServer(HTTPRequestHandlerFactory::Ptr pFactory, HTTPServerParams::Ptr pParams):
    _ptrServer(new HTTPServer(pFactory, ServerSocket(SocketAddress("127.0.0.1", 0)), pParams))
{
    _ptrServer->start();
}

TestServer::TestServer(HandlerFunction function, HTTPServerParams::Ptr pParams):
    TestServer(handlerFactory(std::move(function)), pParams)
{
}

TestServer::~TestServer()
{
    _ptrServer->stop();
}

RawConnection::RawConnection(unsigned short port): _fd(::socket(AF_INET, SOCK_STREAM, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (_fd < 0 || ::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        ADD_FAILURE() << "cannot connect to port " << port;
}

RawConnection::~RawConnection()
{
    if (_fd >= 0)
        ::close(_fd);
}

void RawConnection::send(const std::string& bytes)
{
    // One send may take only part of the bytes, so the loop goes on from the count already sent.
    std::size_t done = 0;
    while (done < bytes.size())
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE could end the whole test program.
        const ssize_t n = ::send(_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
        {
            ADD_FAILURE() << "send failed";
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

namespace {

// Reads what is there within the time left: >0 bytes, 0 at close, -1 at the deadline.
ssize_t readSome(int fd, std::string& into, std::chrono::steady_clock::time_point deadline)
{
    // The cast drops fractions, so less than 1 ms left counts as the deadline; this also keeps a
    // negative timeout, which means wait forever, away from poll.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return -1;
    pollfd descriptor{};
    descriptor.fd = fd;
    descriptor.events = POLLIN;
    if (::poll(&descriptor, 1, static_cast<int>(left.count())) <= 0)
        return -1;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n > 0)
        into.append(buffer, static_cast<std::size_t>(n));
    return n < 0 ? 0 : n; // a reset ends the connection as a close does
}

} // namespace

std::string RawConnection::receiveAll(std::chrono::milliseconds deadline)
{
    // The end is fixed once, so a peer that trickles bytes cannot extend the wait.
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;)
    {
        const ssize_t n = readSome(_fd, _received, end);
        if (n == 0)
            break;
        if (n < 0)
        {
            ADD_FAILURE() << "the server did not close the connection in time";
            break;
        }
    }
    return std::move(_received);
}

std::string RawConnection::receiveUntil(const std::string& text, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The buffer is searched before reading, since an earlier call may have left the text there.
    while (_received.find(text) == std::string::npos)
    {
        if (readSome(_fd, _received, end) <= 0)
            break;
    }
    std::string result;
    // Empties the buffer for the next call; bytes that arrived after the text are handed out with
    // it.
    result.swap(_received);
    return result;
}

bool RawConnection::closedByPeer(std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;)
    {
        // What arrives while waiting stays in the buffer, where a later receive call finds it.
        const ssize_t n = readSome(_fd, _received, end);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
    }
}

RawServer::RawServer(std::vector<std::string> replies):
    _replies(std::move(replies)), _fd(::socket(AF_INET, SOCK_STREAM, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port in the address is still 0, so bind picks a free one, and getsockname writes it back
    // for port() to report.
    if (::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(_fd, 8) != 0
        || ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ADD_FAILURE() << "cannot listen";
        return;
    }
    _port = ntohs(address.sin_port);
    // Started last, when the socket listens and the port is set; after a failure above there is no
    // thread to join.
    _thread = std::thread([this] { serve(); });
}

RawServer::~RawServer()
{
    ::shutdown(_fd, SHUT_RDWR); // ends a pending accept
    // The thread must be done before the descriptor is closed, because serve() still uses it.
    if (_thread.joinable())
        _thread.join();
    ::close(_fd);
}

void RawServer::serve()
{
    // Each reply serves one connection, so with two replies a third connection is never accepted.
    for (const std::string& reply: _replies)
    {
        const int connection = ::accept(_fd, nullptr, nullptr);
        if (connection < 0)
            return;
        std::string request;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Stops at the blank line that ends the header, at a close or after 5 seconds; the reply
        // is sent in each case.
        while (request.find("\r\n\r\n") == std::string::npos && readSome(connection, request, end) > 0)
        {
        }
        ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(connection);
        std::lock_guard<std::mutex> lock(_mutex);
        // Counted only after the close, so waitClosed() cannot return before the connection is
        // closed on this side.
        ++_closed;
        _changed.notify_all();
    }
}

bool RawServer::waitClosed(int count, std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> lock(_mutex);
    return _changed.wait_for(lock, deadline, [this, count] { return _closed >= count; });
}

void Gate::pass()
{
    std::unique_lock<std::mutex> lock(_mutex);
    ++_arrived;
    // Handlers and the test wait on the same condition variable, so all are woken and each checks
    // its own condition.
    _changed.notify_all();
    // Bounded, so that a test failing before it opens the gate fails instead
    // of hanging in the server's stop().
    EXPECT_TRUE(_changed.wait_for(lock, std::chrono::seconds(10), [this] { return _open; })) << "gate never opened";
}

void Gate::open()
{
    std::lock_guard<std::mutex> lock(_mutex);
    // The gate is never shut again, so later calls of pass() return without waiting.
    _open = true;
    _changed.notify_all();
}

bool Gate::waitArrived(int count, std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> lock(_mutex);
    // The count never goes down, so it covers all arrivals so far, not just the handlers still
    // waiting.
    return _changed.wait_for(lock, deadline, [this, count] { return _arrived >= count; });
}

bool waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!cond())
    {
        // One last check, in case the condition came true during the final sleep.
        if (std::chrono::steady_clock::now() >= end)
            return cond();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string statusLine(const std::string& response)
{
    // Without a line end, find gives npos and the whole text is returned.
    return response.substr(0, response.find("\r\n"));
}

std::string rawBody(const std::string& response)
{
    const std::size_t end = response.find("\r\n\r\n");
    // The 4 skips the blank line: in "HTTP/1.1 200 OK\r\n\r\nhi" it is found at 15, so the body
    // starts at 19.
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

} } } // namespace Tarvo::Net::Test
