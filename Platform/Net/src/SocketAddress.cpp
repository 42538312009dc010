/*
 * Keeps a host and a port as given, unchecked, and formats them as text.
 */
#include "Tarvo/Net/SocketAddress.h"

namespace Tarvo {
namespace Net {

SocketAddress::SocketAddress(): _host("0.0.0.0"), _port(0)
{
}

SocketAddress::SocketAddress(const std::string& host, unsigned short port): _host(host), _port(port)
{
}

std::string SocketAddress::toString() const
{
    std::string text;
    // A colon marks an IPv6 host, whose brackets set the port apart: "::1" and 80 give "[::1]:80".
    if (_host.find(':') != std::string::npos)
        text.append("[").append(_host).append("]");
    else
        text.append(_host);
    text.append(":").append(std::to_string(_port));
    return text;
}

} } // namespace Tarvo::Net
