#ifndef Tarvo_Net_DNS_INCLUDED
#define Tarvo_Net_DNS_INCLUDED

#include "Tarvo/Config.h"
#include <string>
#include <vector>

namespace Tarvo {
namespace Net {

/// What the resolver knows about one host.
class HostEntry
{
public:
    HostEntry() = default;
    HostEntry(const std::string& name, std::vector<std::string> aliases, std::vector<std::string> addresses);

    /// The canonical name.
    const std::string& name() const noexcept { return _name; }
    const std::vector<std::string>& aliases() const noexcept { return _aliases; }
    /// The addresses in text form, IPv4 and IPv6.
    const std::vector<std::string>& addresses() const noexcept { return _addresses; }

private:
    std::string              _name;
    std::vector<std::string> _aliases;
    std::vector<std::string> _addresses;
};

/// Name resolution through the system resolver.
class DNS
{
public:
    /// Resolves a host name; throws HostNotFoundException when it cannot.
    static HostEntry hostByName(const std::string& hostName);

    /// The host name of this machine as the system reports it.
    static std::string hostName();

    /// The entry for this machine. When its own name does not resolve (a
    /// container without a hosts entry), the entry carries that name and no
    /// addresses, so that a local URI can still be formed.
    static HostEntry thisHost();
};

} } // namespace Tarvo::Net

#endif
