#ifndef Tarvo_Net_ServerSocket_INCLUDED
#define Tarvo_Net_ServerSocket_INCLUDED

#include "Tarvo/Net/SocketAddress.h"

#include <memory>

namespace Tarvo {
namespace Net {

/// A listening TCP socket. It is bound and listening once constructed; port 0
/// picks a free port, which address().port() then tells.
///
/// Copies share one socket (an HTTPServer takes a copy and keeps the socket
/// alive as long as it runs); the socket closes with the last copy or close().
class ServerSocket
{
public:
    /// Listens on every IPv4 address of the host.
    explicit ServerSocket(unsigned short port, int backlog = 64);
    /// Listens on one address, e.g. SocketAddress("127.0.0.1", 0).
    explicit ServerSocket(const SocketAddress& address, int backlog = 64);
    ~ServerSocket();

    ServerSocket(const ServerSocket&) = default;
    ServerSocket& operator=(const ServerSocket&) = default;

    /// The address the socket is bound to, with the port actually chosen.
    const SocketAddress& address() const noexcept;

    /// Stops listening; connections waiting in the backlog are reset.
    void close();
    bool isOpen() const;

    /// The platform socket's private state; for the library's own classes.
    class Impl;
    Impl& impl() const noexcept { return *_ptrImpl; }

private:
    std::shared_ptr<Impl> _ptrImpl;
};

} } // namespace Tarvo::Net

#endif
