#ifndef Tarvo_Net_SocketAddress_INCLUDED
#define Tarvo_Net_SocketAddress_INCLUDED

#include "Tarvo/Config.h"
#include <string>

namespace Tarvo {
namespace Net {

/// An IP address in text form with a port: what a socket is bound to or
/// connected from.
class SocketAddress
{
public:
    SocketAddress();
    SocketAddress(const std::string& host, unsigned short port);

    /// The address as text ("127.0.0.1", "::1").
    const std::string& host() const noexcept { return _host; }
    unsigned short port() const noexcept { return _port; }

    /// "host:port", with an IPv6 address in brackets.
    std::string toString() const;

    bool operator==(const SocketAddress& other) const noexcept
    {
        return _port == other._port && _host == other._host;
    }
    bool operator!=(const SocketAddress& other) const noexcept { return !(*this == other); }

private:
    std::string    _host;
    unsigned short _port;
};

} } // namespace Tarvo::Net

#endif
