#ifndef Tarvo_Remoting_URIUtility_INCLUDED
#define Tarvo_Remoting_URIUtility_INCLUDED

#include <string>

namespace Tarvo {
namespace Remoting {

/// Builds and parses the URIs of remote objects. The layout is
///
///     <scheme>://<host>:<port>/<transport>/<typeId>/<objectId>
///
/// with the scheme KEYSCHEMEPREFIX ("remoting"), or KEYSECURESCHEMEPREFIX
/// ("remotings") for a secure connection; a transport replaces them by
/// KEYHTTPPREFIX or KEYSECUREHTTPPREFIX when it speaks HTTP, and parseURI
/// accepts those too. The path alone, "/<transport>/<typeId>/<objectId>", is
/// what a listener receives and what the ORB finds an object by.
///
/// Transport, type and object ids must be non-empty URI path segments
/// without "/" and without percent escapes: letters, digits and
/// -._~!$&'()*+,;=:@ ; anything else is refused with InvalidArgumentException,
/// so that a parsed URI always gives back the ids it was created from.
class URIUtility
{
public:
    static const std::string SEPARATOR;              ///< "/"
    static const std::string KEYSCHEMEPREFIX;        ///< "remoting"
    static const std::string KEYHTTPPREFIX;          ///< "http"
    static const std::string KEYSECURESCHEMEPREFIX;  ///< "remotings"
    static const std::string KEYSECUREHTTPPREFIX;    ///< "https"

    /// "/<transport>/<typeId>/<objectId>".
    static std::string createURIPath(const std::string& typeId, const std::string& objectId, const std::string& transport);

    /// "remoting://<host>:<port>/<transport>/<typeId>/<objectId>" ("remotings"
    /// when secure). An IPv6 address is written in brackets; port 0 is left out.
    static std::string createURI(const std::string& host, unsigned short port, const std::string& typeId,
                                 const std::string& objectId, const std::string& transport, bool secure);

    /// Splits a URI of the layout above (any of the four schemes; query and
    /// fragment are ignored). Without a port, port is that of the scheme: 80
    /// for http, 443 for https, 0 for the remoting schemes. Throws
    /// RemotingException "Invalid remoting URI" when uri does not follow it.
    static void parseURI(const std::string& uri, std::string& host, unsigned short& port, std::string& typeId,
                         std::string& objectId, std::string& transport, bool& secure);

    /// Splits "/<transport>/<typeId>/<objectId>" (a query or fragment is
    /// ignored). Throws RemotingException "Invalid remoting URI path" when
    /// path does not follow the layout.
    static void parseURIPath(const std::string& path, std::string& typeId, std::string& objectId, std::string& transport);

    /// Whether id can be a transport, type or object id.
    static bool isValidId(const std::string& id);

private:
    URIUtility() = delete;
};

} } // namespace Tarvo::Remoting

#endif
