/*
 * Builds and takes apart remoting URIs whose path has the form /transport/type/object. Building
 * checks the three ids and joins them; parsing splits the path and applies the same isValidId to
 * its parts, so both directions accept the same ids. Results go to the caller's variables after
 * the last check, which means that a refused URI or path leaves them as they were.
 */
#include "Tarvo/Remoting/URIUtility.h"

#include "Tarvo/Exception.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/URI.h"

#include <cstring>
#include <vector>

namespace Tarvo {
namespace Remoting {

const std::string URIUtility::SEPARATOR("/");
const std::string URIUtility::KEYSCHEMEPREFIX("remoting");
// The two http schemes are accepted by parseURI; createURI writes the remoting ones.
const std::string URIUtility::KEYHTTPPREFIX("http");
const std::string URIUtility::KEYSECURESCHEMEPREFIX("remotings");
const std::string URIUtility::KEYSECUREHTTPPREFIX("https");

namespace {

void checkId(const std::string& id)
{
    if (!URIUtility::isValidId(id))
        throw Tarvo::InvalidArgumentException("Invalid remoting identifier", id);
}

/// Splits "/a/b/c" into exactly three valid ids; false for anything else.
bool splitPath(const std::string& path, std::string& first, std::string& second, std::string& third)
{
    // A query or fragment is cut off first; without one, end is npos and substr takes the whole
    // path.
    std::string::size_type end = path.find_first_of("?#");
    const std::string bare = path.substr(0, end);
    if (bare.compare(0, URIUtility::SEPARATOR.size(), URIUtility::SEPARATOR) != 0)
        return false;
    std::vector<std::string> segments;
    std::string::size_type pos = URIUtility::SEPARATOR.size();
    // Stops at a fourth segment, which is enough to know that the path is too long. "/a/b/c/" also
    // ends here with four, the last one empty, and is refused.
    while (segments.size() <= 3)
    {
        std::string::size_type next = bare.find(URIUtility::SEPARATOR, pos);
        segments.push_back(bare.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
        if (next == std::string::npos)
            break;
        pos = next + URIUtility::SEPARATOR.size();
    }
    if (segments.size() != 3)
        return false;
    for (const std::string& segment: segments)
    {
        if (!URIUtility::isValidId(segment))
            return false;
    }
    first = segments[0];
    second = segments[1];
    third = segments[2];
    return true;
}

} // namespace

bool URIUtility::isValidId(const std::string& id)
{
    // URI path characters that need no escape: such an id reads back exactly
    // as written, and "/" cannot shift the parts of a path.
    static const char* const SPECIAL = "-._~!$&'()*+,;=:@";
    // "." and ".." are made of permitted characters, but URI resolution treats them as path steps,
    // so they are refused by name.
    if (id.empty() || id == "." || id == "..")
        return false;
    for (char c: id)
    {
        // strchr also finds the terminating null of SPECIAL, so without the test for '\0' an id
        // with a null byte would pass.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  (c != '\0' && std::strchr(SPECIAL, c) != nullptr);
        if (!ok)
            return false;
    }
    return true;
}

// The path order differs from the parameter order: type "Calculator", object "calc" and transport
// "memory" give "/memory/Calculator/calc". A bad id throws before anything is joined.
std::string URIUtility::createURIPath(const std::string& typeId, const std::string& objectId, const std::string& transport)
{
    checkId(transport);
    checkId(typeId);
    checkId(objectId);
    std::string path;
    path.append(SEPARATOR).append(transport);
    path.append(SEPARATOR).append(typeId);
    path.append(SEPARATOR).append(objectId);
    return path;
}

std::string URIUtility::createURI(const std::string& host, unsigned short port, const std::string& typeId,
                                  const std::string& objectId, const std::string& transport, bool secure)
{
    // Built before the host is looked at, so a bad id is reported ahead of a missing host.
    const std::string path = createURIPath(typeId, objectId, transport);
    if (host.empty())
        throw Tarvo::InvalidArgumentException("A remoting URI needs a host");
    Tarvo::URI uri;
    uri.setScheme(secure ? KEYSECURESCHEMEPREFIX : KEYSCHEMEPREFIX);
    uri.setHost(host);
    uri.setPort(port);
    uri.setPath(path);
    return uri.toString();
}

void URIUtility::parseURI(const std::string& uri, std::string& host, unsigned short& port, std::string& typeId,
                          std::string& objectId, std::string& transport, bool& secure)
{
    Tarvo::URI parsed;
    try
    {
        parsed = uri;
    }
    catch (const Tarvo::SyntaxException&)
    {
        // Callers see RemotingException for bad syntax, just as for a wrong scheme, host or path.
        throw RemotingException("Invalid remoting URI", uri);
    }
    const std::string& scheme = parsed.getScheme();
    bool isSecure;
    if (scheme == KEYSCHEMEPREFIX || scheme == KEYHTTPPREFIX)
        isSecure = false;
    else if (scheme == KEYSECURESCHEMEPREFIX || scheme == KEYSECUREHTTPPREFIX)
        isSecure = true;
    else
        throw RemotingException("Invalid remoting URI", uri);
    std::string t, ty, ob;
    // The raw path is split, and isValidId does not accept '%', so a path with percent escapes is
    // refused here.
    if (parsed.getHost().empty() || !splitPath(parsed.getRawPath(), t, ty, ob))
        throw RemotingException("Invalid remoting URI", uri);

    host = parsed.getHost();
    port = parsed.getPort();
    transport = t;
    typeId = ty;
    objectId = ob;
    secure = isSecure;
}

void URIUtility::parseURIPath(const std::string& path, std::string& typeId, std::string& objectId, std::string& transport)
{
    std::string t, ty, ob;
    if (!splitPath(path, t, ty, ob))
        throw RemotingException("Invalid remoting URI path", path);
    transport = t;
    typeId = ty;
    objectId = ob;
}

} } // namespace Tarvo::Remoting
