#ifndef Tarvo_Fuzz_LoopbackClient_INCLUDED
#define Tarvo_Fuzz_LoopbackClient_INCLUDED

// A raw TCP client on 127.0.0.1 for the HTTP fuzz target and the server fault
// tests: it sends exactly the bytes it is given, however malformed, and
// every wait has a deadline.

#include <chrono>
#include <cstddef>
#include <string>

namespace Tarvo {
namespace Fuzz {

class LoopbackClient
{
public:
    typedef std::chrono::milliseconds Duration;

    /// Connects to 127.0.0.1:port; throws Tarvo::IOException when that fails.
    explicit LoopbackClient(unsigned short port);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    /// Sends all bytes within timeout; false when the peer closed or the time ran out.
    bool send(const std::string& bytes, Duration timeout = Duration(5000));
    /// Ends the sending direction: the server sees the end of the request.
    void shutdownSend();
    /// Appends what arrives to reply until the peer closes (true) or the time
    /// runs out (false). A connection reset counts as closed.
    bool receiveAll(std::string& reply, Duration timeout);
    /// Appends what arrives until reply holds marker (true) or the time runs out.
    bool receiveUntil(std::string& reply, const std::string& marker, Duration timeout);
    /// Whether the peer has closed the connection, waiting at most timeout.
    bool closedByPeer(Duration timeout);
    /// Closes now; with reset, unread data makes the kernel send a reset.
    void close(bool reset = false);

    int fd() const { return _fd; }

private:
    // Reads what is there within the deadline: bytes read, 0 at the end, -1 on timeout.
    long receiveSome(std::string& reply, std::chrono::steady_clock::time_point deadline);

    int _fd;
};

} } // namespace Tarvo::Fuzz

#endif
