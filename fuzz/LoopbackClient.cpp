/*
 * Drives one TCP socket by waiting in poll and then making a non-blocking call, so that sends and
 * receives keep to the caller's deadline. The receiving methods all go through receiveSome and
 * differ in when they stop. They share _fd, where -1 means closed.
 */
#include "LoopbackClient.h"

#include "Tarvo/Exception.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Tarvo {
namespace Fuzz {

namespace {

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    // Clamped at 0 because poll takes a negative timeout as waiting forever.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

LoopbackClient::LoopbackClient(unsigned short port): _fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    if (_fd < 0)
        throw Tarvo::IOException("cannot create a socket", std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        // Saved first, since close may change errno. The destructor does not run when the
        // constructor throws, so the socket is closed here.
        const int error = errno;
        ::close(_fd);
        _fd = -1;
        throw Tarvo::IOException("cannot connect to the server", std::strerror(error));
    }
    const int one = 1;
    ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

LoopbackClient::~LoopbackClient()
{
    close();
}

bool LoopbackClient::send(const std::string& bytes, Duration timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t sent = 0;
    while (sent < bytes.size())
    {
        pollfd p{_fd, POLLOUT, 0};
        if (::poll(&p, 1, remainingMs(deadline)) <= 0)
            return false;
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
        // MSG_DONTWAIT takes what fits, perhaps only part, so the loop goes on from sent.
        const ssize_t n = ::send(_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0)
        {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void LoopbackClient::shutdownSend()
{
    if (_fd >= 0)
        ::shutdown(_fd, SHUT_WR);
}

long LoopbackClient::receiveSome(std::string& reply, std::chrono::steady_clock::time_point deadline)
{
    for (;;)
    {
        pollfd p{_fd, POLLIN, 0};
        // With the deadline passed this still polls once with 0 ms, so bytes that have already
        // arrived are read even for Duration(0).
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return -1;
        char buffer[16384];
        const ssize_t n = ::recv(_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n < 0)
        {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return 0; // reset by the peer
        }
        reply.append(buffer, static_cast<std::size_t>(n));
        return n;
    }
}

bool LoopbackClient::receiveAll(std::string& reply, Duration timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        const long n = receiveSome(reply, deadline);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
    }
}

bool LoopbackClient::receiveUntil(std::string& reply, const std::string& marker, Duration timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Searches the whole reply each time, so a marker split over two reads is found, as is one the
    // caller's string already held.
    while (reply.find(marker) == std::string::npos)
        if (receiveSome(reply, deadline) <= 0)
            return reply.find(marker) != std::string::npos;
    return true;
}

bool LoopbackClient::closedByPeer(Duration timeout)
{
    // Bytes that arrive meanwhile are read and dropped; a later receive will not see them.
    std::string ignored;
    return receiveAll(ignored, timeout);
}

void LoopbackClient::close(bool reset)
{
    if (_fd < 0)
        return;
    if (reset)
    {
        // Lingering for 0 seconds makes close drop unsent data and reset the connection instead of
        // ending it in order.
        linger l{1, 0};
        ::setsockopt(_fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    }
    ::close(_fd);
    // Makes a second close, such as the destructor's, return early rather than close a descriptor
    // number reused elsewhere.
    _fd = -1;
}

} } // namespace Tarvo::Fuzz
