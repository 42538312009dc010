/*
 * Parses, builds, compares and resolves URIs. The text parts are stored percent-encoded: parsing
 * checks them, setters either check or encode their argument, and getters such as getPath()
 * decode. parse() splits the text and leaves the pieces to parseAuthority() and parsePathEtc(),
 * which store their fields only after their checks have passed. resolve() treats this URI as the
 * base, builds the target aside and swaps it in, and toString() joins the parts again.
 */
#include "Tarvo/URI.h"

#include "HexDigit.h"
#include "Tarvo/Exception.h"
#include "Tarvo/String.h"

#include <array>
#include <cstring>
#include <utility>

namespace Tarvo {

namespace {

bool isAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return hexDigitValue(c) >= 0;
}

bool isUnreserved(char c)
{
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelim(char c)
{
    // strchr() also finds the terminator, so '\0' has to be ruled out first.
    return c != '\0' && std::strchr("!$&'()*+,;=", c) != nullptr;
}

// Characters a URI never holds literally: they are always percent-encoded.
bool mustEncode(char c)
{
    // Unsigned, so that octets from 0x80 up compare as large; the first test also catches '\0'
    // before strchr() would match it.
    const unsigned char u = static_cast<unsigned char>(c);
    return u <= 0x20 || u >= 0x7F || std::strchr("%<>\"{}|\\^`", c) != nullptr;
}

enum Part { USER_INFO, REG_NAME, IP_LITERAL, PATH, QUERY };

bool allowedIn(Part part, char c)
{
    if (isUnreserved(c) || isSubDelim(c))
        return true;
    // Adds the delimiters that have no meaning of their own within the part. A registered name
    // gets none, since a ":" there would start the port.
    switch (part)
    {
    case USER_INFO:
    case IP_LITERAL:
        return c == ':';
    case REG_NAME:
        return false;
    case PATH:
        return c == ':' || c == '@' || c == '/';
    case QUERY: // the fragment too
        return c == ':' || c == '@' || c == '/' || c == '?';
    }
    return false;
}

// Checks an encoded component: only characters its part allows, and every "%"
// followed by two hexadecimal digits.
void validate(Part part, const std::string& component, const std::string& text)
{
    // `text` serves only the message, which can thus show the whole URI and not just the
    // component.
    for (std::size_t i = 0; i < component.size(); ++i)
    {
        const char c = component[i];
        if (c == '%')
        {
            // Both digits must exist: "%4" at the end fails, while "%41" passes and the loop then
            // skips them.
            if (i + 2 >= component.size() || !isHexDigit(component[i + 1]) || !isHexDigit(component[i + 2]))
                throw SyntaxException("Invalid percent-encoding in URI", text);
            i += 2;
        }
        else if (!allowedIn(part, c))
        {
            throw SyntaxException("Invalid character in URI", text);
        }
    }
}

bool isValidScheme(const std::string& scheme)
{
    // A letter must come first: "a1+b" is a scheme, "1a" is not.
    if (scheme.empty() || !isAlpha(scheme[0]))
        return false;
    for (char c: scheme)
    {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

std::string encoded(const std::string& str, const std::string& reserved)
{
    std::string result;
    URI::encode(str, reserved, result);
    return result;
}

std::string decoded(const std::string& str)
{
    std::string result;
    URI::decode(str, result);
    return result;
}

// Removes the last segment of an output path together with its "/".
void popSegment(std::string& out)
{
    // "/a/b" becomes "/a" and "/a" becomes empty; without a slash the whole text goes.
    const std::string::size_type slash = out.rfind('/');
    out.erase(slash == std::string::npos ? 0 : slash);
}


// The characters of a plain path: letters, digits and "/-._~".
constexpr std::array<bool, 256> PLAIN_PATH_CHARS = [] {
    // Filled at compile time, so isPlainPath() needs one lookup per character.
    std::array<bool, 256> chars{};
    for (unsigned char c = '0'; c <= '9'; ++c)
        chars[c] = true;
    for (unsigned char c = 'a'; c <= 'z'; ++c)
        chars[c] = true;
    for (unsigned char c = 'A'; c <= 'Z'; ++c)
        chars[c] = true;
    for (unsigned char c: {'/', '-', '.', '_', '~'})
        chars[c] = true;
    return chars;
}();

} // namespace

URI::URI():
    _port(0),
    _hasAuthority(false)
{
}

URI::URI(const std::string& uri):
    _port(0),
    _hasAuthority(false)
{
    parse(uri);
}

URI::URI(const char* uri):
    _port(0),
    _hasAuthority(false)
{
    if (!uri)
        throw NullPointerException("URI text is null");
    parse(std::string(uri));
}

// No authority is looked for here: a "//" at the start of `pathEtc` stays part of the path.
URI::URI(const std::string& scheme, const std::string& pathEtc):
    _port(0),
    _hasAuthority(false)
{
    setScheme(scheme);
    parsePathEtc(pathEtc, pathEtc);
}

URI::URI(const std::string& scheme, const std::string& authority, const std::string& pathEtc):
    _port(0),
    _hasAuthority(false)
{
    setScheme(scheme);
    // This marks the authority as present even if the argument is empty, so toString() writes
    // "//".
    parseAuthority(authority, authority);
    parsePathEtc(pathEtc, pathEtc);
}

// Starts as a copy of `base`, which resolve() reads as the base and then replaces with the result.
URI::URI(const URI& base, const std::string& relative):
    URI(base)
{
    resolve(relative);
}

URI::URI(const URI& base, const URI& relative):
    URI(base)
{
    resolve(relative);
}

URI& URI::operator=(const std::string& uri)
{
    parse(uri);
    return *this;
}

URI& URI::operator=(const char* uri)
{
    if (!uri)
        throw NullPointerException("URI text is null");
    parse(std::string(uri));
    return *this;
}

// Covers every field that operator==() compares. parse(), clear() and resolve() deliver their
// results through here, so a field left out would keep its old value.
void URI::swap(URI& other) noexcept
{
    std::swap(_scheme, other._scheme);
    std::swap(_userInfo, other._userInfo);
    std::swap(_host, other._host);
    std::swap(_port, other._port);
    std::swap(_hasAuthority, other._hasAuthority);
    std::swap(_path, other._path);
    std::swap(_query, other._query);
    std::swap(_fragment, other._fragment);
}

void URI::clear()
{
    URI empty;
    swap(empty);
}

void URI::parse(const std::string& uri)
{
    // Built aside and swapped in, so a malformed text leaves this URI unchanged.
    URI result;
    std::string::size_type pos = 0;
    // The first delimiter decides: a colon after "/", "?" or "#" belongs to a later part, so
    // "/a:b" has no scheme.
    const std::string::size_type colon = uri.find_first_of(":/?#");
    if (colon != std::string::npos && uri[colon] == ':')
    {
        const std::string scheme = uri.substr(0, colon);
        // A relative reference cannot have a colon in its first segment, so a
        // text before the colon that is no scheme is an error, not a path.
        if (!isValidScheme(scheme))
            throw SyntaxException("Invalid URI scheme", uri);
        // Stored in lower case so that "HTTP:" compares equal to "http:" and getPort() finds its
        // default.
        result._scheme = toLower(scheme);
        pos = colon + 1;
    }
    // `pos` may equal the size, as for "a:"; compare() accepts that and simply finds no "//".
    if (uri.compare(pos, 2, "//") == 0)
    {
        pos += 2;
        const std::string::size_type end = uri.find_first_of("/?#", pos);
        result.parseAuthority(uri.substr(pos, end == std::string::npos ? std::string::npos : end - pos), uri);
        // What is left is empty or begins with "/", "?" or "#".
        pos = (end == std::string::npos) ? uri.size() : end;
    }
    result.parsePathEtc(uri.substr(pos), uri);
    swap(result);
}

void URI::parseAuthority(const std::string& authority, const std::string& text)
{
    // Results are collected in locals, so a part that fails its check leaves the fields as they
    // were.
    std::string userInfo;
    std::string host;
    unsigned short port = 0;
    std::string::size_type pos = 0;
    // The first "@" ends the user information; another one would fall into the host and be refused
    // there.
    const std::string::size_type at = authority.find('@');
    if (at != std::string::npos)
    {
        userInfo = authority.substr(0, at);
        validate(USER_INFO, userInfo, text);
        pos = at + 1;
    }
    std::string::size_type portPos = std::string::npos;
    // A bracketed host has colons of its own, so the port is sought only behind the "]":
    // "[::1]:80" gives host "::1" and port 80. The brackets are not stored; getAuthority() puts
    // them back.
    if (pos < authority.size() && authority[pos] == '[')
    {
        const std::string::size_type close = authority.find(']', pos);
        if (close == std::string::npos)
            throw SyntaxException("Unclosed IPv6 literal in URI", text);
        host = authority.substr(pos + 1, close - pos - 1);
        if (host.empty())
            throw SyntaxException("Empty IPv6 literal in URI", text);
        validate(IP_LITERAL, host, text);
        if (close + 1 < authority.size())
        {
            if (authority[close + 1] != ':')
                throw SyntaxException("Invalid character in URI", text);
            portPos = close + 2;
        }
    }
    else
    {
        const std::string::size_type colon = authority.find(':', pos);
        host = authority.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        validate(REG_NAME, host, text);
        if (colon != std::string::npos)
            portPos = colon + 1;
    }
    if (portPos != std::string::npos)
    {
        // An empty port is allowed and means none.
        unsigned long value = 0;
        for (std::string::size_type i = portPos; i < authority.size(); ++i)
        {
            if (!isDigit(authority[i]))
                throw SyntaxException("Invalid port in URI", text);
            value = value * 10 + static_cast<unsigned long>(authority[i] - '0');
            // Tested after each digit, so a long row of digits cannot overflow `value` and the
            // result fits the port's type.
            if (value > 65535)
                throw SyntaxException("Invalid port in URI", text);
        }
        port = static_cast<unsigned short>(value);
    }
    _userInfo = userInfo;
    _host = host;
    _port = port;
    _hasAuthority = true;
}

void URI::parsePathEtc(const std::string& pathEtc, const std::string& text)
{
    const std::string::size_type hashPos = pathEtc.find('#');
    const std::string::size_type queryPos = pathEtc.find('?');
    std::string path;
    std::string query;
    std::string fragment;
    if (hashPos != std::string::npos)
        fragment = pathEtc.substr(hashPos + 1);
    const std::string beforeFragment = pathEtc.substr(0, hashPos);
    // A "?" inside the fragment starts no query: in "a#b?c" it is at 3, but only 1 character
    // precedes the fragment.
    if (queryPos != std::string::npos && queryPos < beforeFragment.size())
    {
        path = beforeFragment.substr(0, queryPos);
        query = beforeFragment.substr(queryPos + 1);
    }
    else
    {
        path = beforeFragment;
    }
    // All three parts are checked before the first is stored, so a bad fragment does not leave a
    // new path behind.
    validate(PATH, path, text);
    validate(QUERY, query, text);
    validate(QUERY, fragment, text);
    _path = path;
    _query = query;
    _fragment = fragment;
}

std::string URI::toString() const
{
    std::string text;
    if (!_scheme.empty())
    {
        text += _scheme;
        text += ':';
    }
    const bool authority = _hasAuthority || !_host.empty();
    if (authority)
    {
        text += "//";
        text += getAuthority();
    }
    // Without the slash, host "h" and path "a" would run together as "//ha".
    if (authority && !_path.empty() && _path[0] != '/')
        text += '/';
    text += getPathEtc();
    return text;
}

void URI::setScheme(const std::string& scheme)
{
    // An empty scheme is accepted and turns the URI into a relative reference.
    if (!scheme.empty() && !isValidScheme(scheme))
        throw SyntaxException("Invalid URI scheme", scheme);
    _scheme = toLower(scheme);
}

std::string URI::getUserInfo() const
{
    return decoded(_userInfo);
}

void URI::setUserInfo(const std::string& userInfo)
{
    // Encodes the delimiters that would end or break the authority; ":" stays literal, so "a:b" is
    // kept as it is.
    _userInfo = encoded(userInfo, "/?#[]@");
    // Setting an empty value does not take the authority away again.
    if (!_userInfo.empty())
        _hasAuthority = true;
}

void URI::setHost(const std::string& host)
{
    // The host is checked, not encoded, so a blank in it throws. One with a colon is taken as an
    // IP literal and is expected without brackets.
    validate(host.find(':') != std::string::npos ? IP_LITERAL : REG_NAME, host, host);
    _host = host;
    if (!_host.empty())
        _hasAuthority = true;
}

unsigned short URI::getPort() const
{
    // An explicit port wins over the default of the scheme; 0 stands for none set.
    if (_port != 0)
        return _port;
    if (_scheme == "http")
        return 80;
    if (_scheme == "https")
        return 443;
    return 0;
}

void URI::setPort(unsigned short port)
{
    _port = port;
    if (port != 0)
        _hasAuthority = true;
}

std::string URI::getAuthority() const
{
    std::string authority;
    if (!_userInfo.empty())
    {
        authority += _userInfo;
        authority += '@';
    }
    if (_host.find(':') != std::string::npos)
    {
        authority += '[';
        authority += _host;
        authority += ']';
    }
    else
    {
        authority += _host;
    }
    // Uses the field and not getPort(), so a port implied by the scheme is not written out.
    if (_port != 0)
    {
        authority += ':';
        authority += std::to_string(_port);
    }
    return authority;
}

void URI::setAuthority(const std::string& authority)
{
    parseAuthority(authority, authority);
}

std::string URI::getPath() const
{
    return decoded(_path);
}

void URI::setPath(const std::string& path)
{
    // Expects plain text, since "%" is encoded as well: "a%20b" would become "a%2520b". A literal
    // "?" or "#" would end the path.
    _path = encoded(path, "?#[]");
}

std::string URI::getQuery() const
{
    // After decoding, a "%26" can no longer be told from an "&" that separates parameters.
    return decoded(_query);
}

void URI::setQuery(const std::string& query)
{
    // "&" and "=" stay literal; a parameter value containing them has to be encoded beforehand and
    // passed to setRawQuery().
    _query = encoded(query, "#[]");
}

void URI::setRawQuery(const std::string& query)
{
    validate(QUERY, query, query);
    _query = query;
}

std::string URI::getFragment() const
{
    return decoded(_fragment);
}

void URI::setFragment(const std::string& fragment)
{
    _fragment = encoded(fragment, "#[]");
}

std::string URI::getPathEtc() const
{
    std::string pathEtc = getPathAndQuery();
    if (!_fragment.empty())
    {
        pathEtc += '#';
        pathEtc += _fragment;
    }
    return pathEtc;
}

void URI::setPathEtc(const std::string& pathEtc)
{
    parsePathEtc(pathEtc, pathEtc);
}

std::string URI::getPathAndQuery() const
{
    std::string pathAndQuery = _path;
    // An empty query counts as none, so the "?" of "a?" is not written again.
    if (!_query.empty())
    {
        pathAndQuery += '?';
        pathAndQuery += _query;
    }
    return pathAndQuery;
}

void URI::resolve(const std::string& relative)
{
    // The text is parsed first, so a malformed reference throws before this URI changes.
    resolve(URI(relative));
}

void URI::resolve(const URI& relative)
{
    // Every field is read before the swap, so `relative` may even be this object.
    URI target;
    // A reference with its own scheme takes nothing from the base.
    if (!relative._scheme.empty())
    {
        target = relative;
        target._path = removeDotSegments(relative._path);
    }
    else
    {
        if (relative._hasAuthority)
        {
            target._userInfo = relative._userInfo;
            target._host = relative._host;
            target._port = relative._port;
            target._hasAuthority = true;
            target._path = removeDotSegments(relative._path);
            target._query = relative._query;
        }
        else
        {
            // An empty path keeps that of the base, and its query too unless the reference has
            // one: base "/a?x" gives "/a?x" for "#f" as far as the query, and "/a?y" for "?y".
            if (relative._path.empty())
            {
                target._path = _path;
                target._query = relative._query.empty() ? _query : relative._query;
            }
            else
            {
                // A path from the root replaces the base path, another is merged: "/a/b" with
                // "../c" gives "/a/../c" and then "/c".
                if (relative._path[0] == '/')
                    target._path = removeDotSegments(relative._path);
                else
                    target._path = removeDotSegments(mergePath(*this, relative._path));
                target._query = relative._query;
            }
            target._userInfo = _userInfo;
            target._host = _host;
            target._port = _port;
            target._hasAuthority = _hasAuthority;
        }
        target._scheme = _scheme;
    }
    // The fragment of the base is dropped in every case, even if the reference has none.
    target._fragment = relative._fragment;
    swap(target);
}

std::string URI::mergePath(const URI& base, const std::string& relativePath)
{
    // Behind an authority the path must begin with a slash, so an empty base path and "a" give
    // "/a".
    if ((base._hasAuthority || !base._host.empty()) && base._path.empty())
        return "/" + relativePath;
    const std::string::size_type slash = base._path.rfind('/');
    if (slash == std::string::npos)
        return relativePath;
    // The base counts up to its last slash: "/a/b" with "c" gives "/a/c".
    return base._path.substr(0, slash + 1) + relativePath;
}

std::string URI::removeDotSegments(const std::string& path)
{
    // Walks the input once; `i` marks the start of what is left of it.
    std::string out;
    std::string::size_type i = 0;
    const std::string::size_type n = path.size();
    // startsWith() tests a prefix at `i`, while rest() demands that nothing follows; "/.x" is
    // therefore an ordinary segment.
    auto startsWith = [&](const char* prefix) { return path.compare(i, std::strlen(prefix), prefix) == 0; };
    auto rest = [&](const char* text) { return path.compare(i, std::string::npos, text) == 0; };
    while (i < n)
    {
        // At the start there is nothing to climb from, so a leading "../" is just dropped.
        if (startsWith("../"))
            i += 3;
        else if (startsWith("./"))
            i += 2;
        else if (startsWith("/./"))
            i += 2;
        else if (rest("/."))
        {
            out += '/';
            i = n;
        }
        else if (startsWith("/../"))
        {
            // Skips three of the four characters, so the last "/" begins the next segment:
            // "/a/../b" gives "/b".
            i += 3;
            popSegment(out);
        }
        else if (rest("/.."))
        {
            // A final ".." leaves a directory behind, hence the slash: "/a/b/.." gives "/a/".
            popSegment(out);
            out += '/';
            i = n;
        }
        else if (rest(".") || rest(".."))
            i = n;
        else
        {
            // The search starts behind a leading slash, so the segment takes its slash along: in
            // "/a/b" it finds index 2 and appends "/a". `i` thus moves on in each round.
            const std::string::size_type next = path.find('/', path[i] == '/' ? i + 1 : i);
            const std::string::size_type end = (next == std::string::npos) ? n : next;
            out.append(path, i, end - i);
            i = end;
        }
    }
    return out;
}

// A present but empty authority counts as content, so the URI parsed from "//" is not empty.
bool URI::empty() const
{
    return _scheme.empty() && _userInfo.empty() && _host.empty() && _port == 0 && !_hasAuthority
        && _path.empty() && _query.empty() && _fragment.empty();
}

// Compares the stored encoded text: "%7E" differs from "~", and an explicit port 80 differs from
// an implied one.
bool URI::operator==(const URI& other) const
{
    return _scheme == other._scheme && _userInfo == other._userInfo && _host == other._host
        && _port == other._port && _hasAuthority == other._hasAuthority && _path == other._path
        && _query == other._query && _fragment == other._fragment;
}

// Appends to `encoded` without clearing it. The characters in `reserved` are encoded on top of
// those that always must be.
void URI::encode(const std::string& str, const std::string& reserved, std::string& encoded)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    for (char c: str)
    {
        if (mustEncode(c) || reserved.find(c) != std::string::npos)
        {
            // Unsigned, so that 0xC3 splits into digits 12 and 3 and gives "%C3".
            const unsigned char u = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += DIGITS[u >> 4];
            encoded += DIGITS[u & 0x0F];
        }
        else
        {
            encoded += c;
        }
    }
}

void URI::decode(const std::string& str, std::string& decoded)
{
    for (std::string::size_type i = 0; i < str.size(); ++i)
    {
        if (str[i] == '%')
        {
            // On a throw, `decoded` keeps what was appended up to the bad sequence.
            if (i + 2 >= str.size() || !isHexDigit(str[i + 1]) || !isHexDigit(str[i + 2]))
                throw SyntaxException("Invalid percent-encoding in URI", str);
            // "%41" gives 4 * 16 + 1 = 65, the letter A; a "+" is copied as it is and not turned
            // into a blank.
            decoded += static_cast<char>(hexDigitValue(str[i + 1]) * 16 + hexDigitValue(str[i + 2]));
            i += 2;
        }
        else
        {
            decoded += str[i];
        }
    }
}

bool URI::isPlainPath(const std::string& uri) noexcept
{
    // A leading "//" is refused because parse() would read an authority from it.
    if (uri.empty() || uri[0] != '/' || uri.compare(0, 2, "//") == 0)
        return false;
    for (const char c: uri)
    {
        // A negative char would index in front of the table without the cast.
        if (!PLAIN_PATH_CHARS[static_cast<unsigned char>(c)])
            return false;
    }
    return true;
}

} // namespace Tarvo
