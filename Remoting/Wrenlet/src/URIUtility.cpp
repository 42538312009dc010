/*
 * Builds and takes apart remoting URIs by forwarding to the framework's general URIUtility, with
 * the transport part fixed to Transport::ID. The create functions put that id in, and the parse
 * functions assert that it is there before they hand back the other parts.
 */
#include "Tarvo/Remoting/Wrenlet/URIUtility.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/Net/DNS.h"
#include "Tarvo/Remoting/URIUtility.h"
#include "Tarvo/Remoting/Wrenlet/Transport.h"

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

std::string URIUtility::createURIPath(const std::string& typeId, const std::string& objectId)
{
    return Tarvo::Remoting::URIUtility::createURIPath(typeId, objectId, Transport::ID);
}

std::string URIUtility::createURI(const std::string& host, unsigned short port, const std::string& typeId,
                                  const std::string& objectId, bool secure)
{
    return Tarvo::Remoting::URIUtility::createURI(host, port, typeId, objectId, Transport::ID, secure);
}

std::string URIUtility::createLocalURI(unsigned short port, const std::string& typeId, const std::string& objectId)
{
    // The host part is this machine's own name as DNS reports it, and the URI is always a
    // non-secure one.
    return createURI(Tarvo::Net::DNS::thisHost().name(), port, typeId, objectId, false);
}

void URIUtility::parseURI(const std::string& uri, std::string& host, unsigned short& port, std::string& typeId,
                          std::string& objectId, bool& secure)
{
    // Results go to locals first, so a parse that throws leaves the caller's variables as they
    // were. It also lets uri and an output be the same string.
    std::string parsedHost, parsedTypeId, parsedObjectId, transport;
    unsigned short parsedPort = 0;
    bool parsedSecure = false;
    Tarvo::Remoting::URIUtility::parseURI(uri, parsedHost, parsedPort, parsedTypeId, parsedObjectId, transport,
                                          parsedSecure);
    tarvo_assert(transport == Transport::ID);
    host = parsedHost;
    port = parsedPort;
    typeId = parsedTypeId;
    objectId = parsedObjectId;
    secure = parsedSecure;
}

void URIUtility::parseURIPath(const std::string& path, std::string& typeId, std::string& objectId)
{
    std::string parsedTypeId, parsedObjectId, transport;
    Tarvo::Remoting::URIUtility::parseURIPath(path, parsedTypeId, parsedObjectId, transport);
    // The transport part has no output parameter, so this is the one place where a path for
    // another transport shows up.
    tarvo_assert(transport == Transport::ID);
    typeId = parsedTypeId;
    objectId = parsedObjectId;
}

} } } // namespace Tarvo::Remoting::Wrenlet
