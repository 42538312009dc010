/*
 * Supplies the default limits and timeouts of a server's settings, and setters that check a number
 * before they store it. Each check throws InvalidArgumentException ahead of the assignment, so a
 * refused value leaves the earlier setting as it was. The setters look at one value alone, never
 * at how two settings fit together.
 */
#include "Tarvo/Net/HTTPServerParams.h"

#include "Tarvo/Exception.h"

#include <string>

namespace Tarvo {
namespace Net {

const int HTTPServerParams::DEFAULT_MAX_QUEUED = 4096;
const int HTTPServerParams::DEFAULT_MAX_THREADS = 16;
const int HTTPServerParams::DEFAULT_MAX_KEEP_ALIVE_REQUESTS = 0;
const HTTPServerParams::Duration HTTPServerParams::DEFAULT_TIMEOUT(60000);
const HTTPServerParams::Duration HTTPServerParams::DEFAULT_KEEP_ALIVE_TIMEOUT(10000);
const HTTPServerParams::Duration HTTPServerParams::DEFAULT_STOP_TIMEOUT(5000);
const std::size_t HTTPServerParams::DEFAULT_MAX_HEADER_SIZE = 16 * 1024;
// The product is worked out in int before it widens: 16777216 fits, but a default of 2 GiB or more
// needs a 64-bit first factor.
const std::uint64_t HTTPServerParams::DEFAULT_MAX_BODY_SIZE = 16 * 1024 * 1024;

HTTPServerParams::HTTPServerParams():
    _maxQueued(DEFAULT_MAX_QUEUED),
    _maxThreads(DEFAULT_MAX_THREADS),
    _keepAlive(true),
    _maxKeepAliveRequests(DEFAULT_MAX_KEEP_ALIVE_REQUESTS),
    _keepAliveTimeout(DEFAULT_KEEP_ALIVE_TIMEOUT),
    _timeout(DEFAULT_TIMEOUT),
    _stopTimeout(DEFAULT_STOP_TIMEOUT),
    _maxHeaderSize(DEFAULT_MAX_HEADER_SIZE),
    _maxBodySize(DEFAULT_MAX_BODY_SIZE)
{
}

HTTPServerParams::~HTTPServerParams() = default;

void HTTPServerParams::setMaxQueued(int count)
{
    if (count < 0)
        throw InvalidArgumentException("Maximum queued connections must not be negative", std::to_string(count));
    _maxQueued = count;
}

void HTTPServerParams::setMaxThreads(int count)
{
    // Zero is refused here, while setMaxQueued() and setMaxKeepAliveRequests() accept it.
    if (count < 1)
        throw InvalidArgumentException("Maximum threads must be at least 1", std::to_string(count));
    _maxThreads = count;
}

void HTTPServerParams::setMaxKeepAliveRequests(int count)
{
    if (count < 0)
        throw InvalidArgumentException("Maximum keep-alive requests must not be negative", std::to_string(count));
    _maxKeepAliveRequests = count;
}

namespace {

// Returns the timeout it checked, so that a setter can check and store in one statement; a throw
// then skips the store. Zero fails too: setTimeout() given 0 reports "Timeout must be positive"
// with "0 ms".
HTTPServerParams::Duration positive(HTTPServerParams::Duration timeout, const char* what)
{
    if (timeout.count() <= 0)
        throw InvalidArgumentException(std::string(what) + " must be positive", std::to_string(timeout.count()) + " ms");
    return timeout;
}

} // namespace

void HTTPServerParams::setKeepAliveTimeout(Duration timeout)
{
    _keepAliveTimeout = positive(timeout, "Keep-alive timeout");
}

void HTTPServerParams::setTimeout(Duration timeout)
{
    _timeout = positive(timeout, "Timeout");
}

void HTTPServerParams::setStopTimeout(Duration timeout)
{
    _stopTimeout = positive(timeout, "Stop timeout");
}

void HTTPServerParams::setMaxHeaderSize(std::size_t size)
{
    // The bound itself passes: 256 is stored, 255 throws.
    if (size < 256)
        throw InvalidArgumentException("Maximum header size must be at least 256", std::to_string(size));
    _maxHeaderSize = size;
}

} } // namespace Tarvo::Net
