#ifndef Tarvo_Wrenlet_URIUtility_INCLUDED
#define Tarvo_Wrenlet_URIUtility_INCLUDED

#include <string>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

/// Builds and parses the URIs of objects reached through the transport
/// "soap": the framework's URIUtility with Transport::ID as the transport,
/// for example "remoting://host:8080/soap/Calculator/calc".
class URIUtility
{
public:
    /// "/soap/<typeId>/<objectId>".
    static std::string createURIPath(const std::string& typeId, const std::string& objectId);

    static std::string createURI(const std::string& host, unsigned short port, const std::string& typeId,
                                 const std::string& objectId, bool secure);

    /// createURI() with this machine's host name, not secure.
    static std::string createLocalURI(unsigned short port, const std::string& typeId, const std::string& objectId);

    /// Splits a URI of this transport. A URI of another transport is a
    /// caller error: the assertion "transport == Transport::ID" fails and
    /// the out arguments are left as they were.
    static void parseURI(const std::string& uri, std::string& host, unsigned short& port, std::string& typeId,
                         std::string& objectId, bool& secure);

    /// Splits the path of a URI of this transport; the same check as parseURI().
    static void parseURIPath(const std::string& path, std::string& typeId, std::string& objectId);

private:
    URIUtility() = delete;
};

} } } // namespace Tarvo::Remoting::Wrenlet

#endif
