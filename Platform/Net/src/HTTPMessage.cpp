/*
 * Holds the header fields and version of an HTTP message and translates the standard ones between
 * text and typed values. The typed accessors go through set(), get(), erase() or a direct lookup
 * in _headers, so the stored text is the only state behind them and an absent field stands for the
 * default. clearHeaders() moves map nodes into _spare and both add() overloads refill them, so an
 * object reused for many messages allocates less. Removing a field by erase() or set() frees its
 * node instead of keeping it.
 */
#include "Tarvo/Net/HTTPMessage.h"

#include "Tarvo/Exception.h"
#include "Tarvo/Net/NetException.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/rfc7230.hpp>

#include <utility>


namespace Tarvo {
namespace Net {

namespace {

// What clearHeaders() keeps for the next fields: as many fields as a
// usual message has, each with at most this much string memory.
const std::size_t MAX_SPARE_FIELDS = 16;
const std::size_t MAX_SPARE_FIELD_SIZE = 256;

// Whether a comma-separated field value lists the token, as in
// "Connection: keep-alive, Upgrade" or "Transfer-Encoding: gzip, chunked".
bool listsToken(const std::string& value, const char* token, bool lastOnly)
{
    // With lastOnly each item overwrites the result: "gzip, chunked" gives false, then true, while
    // "chunked, gzip" ends as false. Without it one match sticks. An empty list gives false.
    bool found = false;
    for (const auto item: boost::beast::http::token_list(value))
        found = boost::beast::iequals(item, token) || (found && !lastOnly);
    return found;
}

} // namespace

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const noexcept
{
    return boost::beast::iless()(a, b);
}

const std::string HTTPMessage::HTTP_1_0("HTTP/1.0");
const std::string HTTPMessage::HTTP_1_1("HTTP/1.1");
const std::string HTTPMessage::IDENTITY_TRANSFER_ENCODING("identity");
const std::string HTTPMessage::CHUNKED_TRANSFER_ENCODING("chunked");
const std::streamsize HTTPMessage::UNKNOWN_CONTENT_LENGTH(-1);
const std::string HTTPMessage::UNKNOWN_CONTENT_TYPE;
const std::string HTTPMessage::CONTENT_LENGTH("Content-Length");
const std::string HTTPMessage::CONTENT_TYPE("Content-Type");
const std::string HTTPMessage::TRANSFER_ENCODING("Transfer-Encoding");
const std::string HTTPMessage::CONNECTION("Connection");
const std::string HTTPMessage::CONNECTION_KEEP_ALIVE("Keep-Alive");
const std::string HTTPMessage::CONNECTION_CLOSE("Close");

HTTPMessage::HTTPMessage(): _version(HTTP_1_1)
{
}

HTTPMessage::HTTPMessage(const std::string& version): _version(version)
{
}

// Leaves _spare out: node handles can only be moved, and the spares carry no message content. The
// copy starts without any.
HTTPMessage::HTTPMessage(const HTTPMessage& other): _headers(other._headers), _version(other._version)
{
}

// The target keeps its own _spare, which stays usable whatever fields it takes over.
HTTPMessage& HTTPMessage::operator=(const HTTPMessage& other)
{
    _headers = other._headers;
    _version = other._version;
    return *this;
}

HTTPMessage::~HTTPMessage() = default;

void HTTPMessage::clearHeaders()
{
    if (_spare.capacity() < MAX_SPARE_FIELDS)
        _spare.reserve(MAX_SPARE_FIELDS); // before anything changes: may throw
    while (!_headers.empty())
    {
        // Unlinks the node without freeing it; a node not kept below is freed at the end of this
        // pass.
        HeaderMap::node_type node = _headers.extract(_headers.begin());
        // Capacity counts, not size, because a string holds on to its memory when refilled.
        // Capacities of 30 and 300 make 330, above 256, so that node is dropped.
        if (_spare.size() < MAX_SPARE_FIELDS
            && node.key().capacity() + node.mapped().capacity() <= MAX_SPARE_FIELD_SIZE)
            _spare.push_back(std::move(node));
    }
}

// Needs a non-empty _spare, which both add() overloads check first. The node still carries its old
// name and value, so the caller must overwrite both.
HTTPMessage::HeaderMap::node_type HTTPMessage::takeSpare()
{
    HeaderMap::node_type node = std::move(_spare.back());
    _spare.pop_back();
    return node;
}

void HTTPMessage::setVersion(const std::string& version)
{
    _version = version;
}

// UNKNOWN_CONTENT_LENGTH removes the field; any other negative value throws before the headers
// change. Zero is a real length and is written as "0".
void HTTPMessage::setContentLength(std::streamsize length)
{
    if (length == UNKNOWN_CONTENT_LENGTH)
        erase(CONTENT_LENGTH);
    else if (length < 0)
        throw InvalidArgumentException("Negative content length", std::to_string(length));
    else
        set(CONTENT_LENGTH, std::to_string(length));
}

std::streamsize HTTPMessage::getContentLength() const
{
    auto it = _headers.find(CONTENT_LENGTH);
    if (it == _headers.end())
        return UNKNOWN_CONTENT_LENGTH;
    const std::string& value = it->second;
    // Eighteen digits stay below 10^18, which a signed 64-bit integer holds, so the sum below
    // cannot overflow.
    if (value.empty() || value.size() > 18)
        throw MessageException("Invalid Content-Length", value);
    std::streamsize length = 0;
    for (char c : value)
    {
        // Digits only: a sign, a blank or a list such as "5, 5" throws. "120" builds up as 1, 12,
        // 120.
        if (c < '0' || c > '9')
            throw MessageException("Invalid Content-Length", value);
        length = length * 10 + (c - '0');
    }
    return length;
}

bool HTTPMessage::hasContentLength() const
{
    return has(CONTENT_LENGTH);
}

void HTTPMessage::setTransferEncoding(const std::string& encoding)
{
    // Identity is expressed by having no field, which getTransferEncoding() maps back to the same
    // name.
    if (boost::beast::iequals(encoding, IDENTITY_TRANSFER_ENCODING))
        erase(TRANSFER_ENCODING);
    else
        set(TRANSFER_ENCODING, encoding);
}

const std::string& HTTPMessage::getTransferEncoding() const
{
    return get(TRANSFER_ENCODING, IDENTITY_TRANSFER_ENCODING);
}

void HTTPMessage::setChunkedTransferEncoding(bool flag)
{
    setTransferEncoding(flag ? CHUNKED_TRANSFER_ENCODING : IDENTITY_TRANSFER_ENCODING);
}

bool HTTPMessage::getChunkedTransferEncoding() const
{
    // Chunked framing applies when it is the last coding listed.
    auto it = _headers.find(TRANSFER_ENCODING);
    return it != _headers.end() && listsToken(it->second, "chunked", true);
}

void HTTPMessage::setContentType(const std::string& mediaType)
{
    if (mediaType.empty())
        erase(CONTENT_TYPE);
    else
        set(CONTENT_TYPE, mediaType);
}

const std::string& HTTPMessage::getContentType() const
{
    return get(CONTENT_TYPE, UNKNOWN_CONTENT_TYPE);
}

void HTTPMessage::setKeepAlive(bool keepAlive)
{
    set(CONNECTION, keepAlive ? CONNECTION_KEEP_ALIVE : CONNECTION_CLOSE);
}

bool HTTPMessage::getKeepAlive() const
{
    // "close" is looked for first, so it wins when both tokens are listed. With neither, as in
    // "Upgrade", the version decides: every version string but "HTTP/1.0" means keep-alive.
    auto it = _headers.find(CONNECTION);
    if (it != _headers.end())
    {
        if (listsToken(it->second, "close", false))
            return false;
        if (listsToken(it->second, "keep-alive", false))
            return true;
    }
    return _version != HTTP_1_0;
}

void HTTPMessage::set(const std::string& name, const std::string& value)
{
    auto range = _headers.equal_range(name);
    if (range.first == range.second)
    {
        add(name, value);
        return;
    }
    // The first field keeps its place and the spelling of its name; only its value changes.
    // Assigning before the erase matters if value refers to one of the duplicates removed next.
    range.first->second = value;
    _headers.erase(std::next(range.first), range.second);
}

void HTTPMessage::add(const std::string& name, const std::string& value)
{
    if (_spare.empty())
    {
        _headers.emplace(name, value);
        return;
    }
    HeaderMap::node_type node = takeSpare();
    // The key may be changed only while the node is outside the map. If a copy throws here, the
    // node is freed and _headers is unchanged.
    node.key() = name;
    node.mapped() = value;
    _headers.insert(std::move(node));
}

// Callers must not rely on what their strings hold afterwards: each is either copied and left as
// it was, or moved from.
void HTTPMessage::add(std::string&& name, std::string&& value)
{
    if (_spare.empty())
    {
        _headers.emplace(std::move(name), std::move(value));
        return;
    }
    // A kept string that is large enough takes a copy; else the new one's
    // memory is taken over.
    HeaderMap::node_type node = takeSpare();
    if (node.key().capacity() >= name.size())
        node.key() = name;
    else
        node.key() = std::move(name);
    if (node.mapped().capacity() >= value.size())
        node.mapped() = value;
    else
        node.mapped() = std::move(value);
    _headers.insert(std::move(node));
}

const std::string& HTTPMessage::get(const std::string& name) const
{
    auto it = _headers.find(name);
    if (it == _headers.end())
        throw NotFoundException(name);
    return it->second;
}

// May return defaultValue itself, so a temporary passed there must not outlive its expression
// through the result.
const std::string& HTTPMessage::get(const std::string& name, const std::string& defaultValue) const
{
    auto it = _headers.find(name);
    return it == _headers.end() ? defaultValue : it->second;
}

bool HTTPMessage::has(const std::string& name) const
{
    return _headers.find(name) != _headers.end();
}

// Removes every field of that name, and does nothing if there is none.
void HTTPMessage::erase(const std::string& name)
{
    _headers.erase(name);
}

} } // namespace Tarvo::Net
