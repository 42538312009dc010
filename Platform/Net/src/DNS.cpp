/*
 * Turns host names into canonical names, aliases and numeric addresses by asking the system
 * resolver. The local lookup chains the other two: it fetches this machine's name, then resolves
 * it. No state is kept between calls, and failures surface as exceptions, except that an
 * unresolvable local name still yields an entry.
 */
#include "Tarvo/Net/DNS.h"

#include "Tarvo/Net/NetException.h"

#include <algorithm>
#include <memory>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Tarvo {
namespace Net {

HostEntry::HostEntry(const std::string& name, std::vector<std::string> aliases, std::vector<std::string> addresses):
    _name(name), _aliases(std::move(aliases)), _addresses(std::move(addresses))
{
}

HostEntry DNS::hostByName(const std::string& hostName)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* pResult = nullptr;
    const int rc = ::getaddrinfo(hostName.c_str(), nullptr, &hints, &pResult);
    if (rc != 0)
        throw HostNotFoundException(hostName, ::gai_strerror(rc));
    // Frees the list on every exit, including when an allocation below throws.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(pResult, &::freeaddrinfo);

    std::string name = pResult->ai_canonname ? pResult->ai_canonname : hostName;
    std::vector<std::string> aliases;
    if (name != hostName)
        aliases.push_back(hostName);
    std::vector<std::string> addresses;
    for (const addrinfo* p = pResult; p; p = p->ai_next)
    {
        char text[INET6_ADDRSTRLEN] = {};
        const void* pAddr = nullptr;
        if (p->ai_family == AF_INET)
            pAddr = &reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr;
        else if (p->ai_family == AF_INET6)
            pAddr = &reinterpret_cast<const sockaddr_in6*>(p->ai_addr)->sin6_addr;
        if (pAddr && ::inet_ntop(p->ai_family, pAddr, text, sizeof(text)))
        {
            // A linear search keeps the resolver's order of preference.
            if (std::find(addresses.begin(), addresses.end(), text) == addresses.end())
                addresses.emplace_back(text);
        }
    }
    return HostEntry(name, std::move(aliases), std::move(addresses));
}

std::string DNS::hostName()
{
    char buffer[256] = {};
    // The spared last byte stays zero, so even a truncated name is terminated.
    if (::gethostname(buffer, sizeof(buffer) - 1) != 0)
        throw NetException("Cannot get host name");
    return buffer;
}

HostEntry DNS::thisHost()
{
    const std::string name = hostName();
    try
    {
        return hostByName(name);
    }
    catch (const HostNotFoundException&)
    {
        return HostEntry(name, {}, {});
    }
}

} } // namespace Tarvo::Net
