#ifndef Tarvo_Net_AcceptedSocket_INCLUDED
#define Tarvo_Net_AcceptedSocket_INCLUDED

// Private to the library: how an accepted connection travels from the
// acceptor thread to the event loop that reads its request headers, to a
// worker once one is complete, and, idle between requests, to the workers'
// set of kept connections and from there, when it stays idle, back to a loop.

#include "Tarvo/Net/ServerSocket.h"
#include "Tarvo/Net/SocketAddress.h"

#include <chrono>
#include <functional>
#include <string>

namespace Tarvo {
namespace Net {

struct AcceptedSocket
{
    int           fd = -1;  // owned by whoever holds it; closed with closeAccepted()
    bool          ipv6 = false;
    SocketAddress peer;
    SocketAddress local;    // our side; port 0 until a worker first asks
    std::string   head;     // request bytes read before a worker took it
    int           served = 0; // requests served on it so far: a kept connection when not 0
    std::chrono::steady_clock::time_point idleSince{}; // a kept one: when its last reply was out
    // As a worker left it: in blocking mode, with these socket timeouts
    // (SO_RCVTIMEO, SO_SNDTIMEO; the largest value when none is set).
    bool          blocking = false;
    std::chrono::steady_clock::duration receiveTimeout = std::chrono::steady_clock::duration::max();
    std::chrono::steady_clock::duration sendTimeout = std::chrono::steady_clock::duration::max();
};

/// Accepts connections on the calling thread until stopAccepting(); each is
/// handed to onAccept, which then owns it.
void acceptConnections(const ServerSocket& socket, const std::function<void(const AcceptedSocket&)>& onAccept);

/// Ends acceptConnections() from any thread; it closes the socket.
void stopAccepting(const ServerSocket& socket);

void closeAccepted(const AcceptedSocket& accepted) noexcept;

} } // namespace Tarvo::Net

#endif
