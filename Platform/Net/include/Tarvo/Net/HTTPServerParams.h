#ifndef Tarvo_Net_HTTPServerParams_INCLUDED
#define Tarvo_Net_HTTPServerParams_INCLUDED

#include "Tarvo/AutoPtr.h"
#include "Tarvo/RefCountedObject.h"
#include "Tarvo/Net/SocketAddress.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace Tarvo {
namespace Net {

/// The settings and limits of an HTTPServer. Set them before the server
/// starts; the server reads them while it runs.
///
/// Setters refuse values that cannot work (no threads, a zero timeout) with
/// InvalidArgumentException.
class HTTPServerParams: public Tarvo::RefCountedObject
{
public:
    using Ptr = Tarvo::AutoPtr<HTTPServerParams>;
    using Duration = std::chrono::milliseconds;

    static const int DEFAULT_MAX_QUEUED;                 // 4096
    static const int DEFAULT_MAX_THREADS;                // 16
    static const int DEFAULT_MAX_KEEP_ALIVE_REQUESTS;    // 0: no limit
    static const Duration DEFAULT_TIMEOUT;               // 60 s
    static const Duration DEFAULT_KEEP_ALIVE_TIMEOUT;    // 10 s
    static const Duration DEFAULT_STOP_TIMEOUT;          // 5 s
    static const std::size_t DEFAULT_MAX_HEADER_SIZE;    // 16 KiB
    static const std::uint64_t DEFAULT_MAX_BODY_SIZE;    // 16 MiB

    HTTPServerParams();

    /// Complete request headers that may wait for a free worker; beyond them
    /// a request is answered with 503 (with Retry-After) and its connection
    /// closed. A waiting request costs its socket and its header bytes, no
    /// thread. At least 0.
    void setMaxQueued(int count);
    int getMaxQueued() const noexcept { return _maxQueued; }

    /// Worker threads, each serving one request at a time. At least 1.
    void setMaxThreads(int count);
    int getMaxThreads() const noexcept { return _maxThreads; }

    /// Whether a connection may carry more than one request. On by default.
    void setKeepAlive(bool keepAlive) noexcept { _keepAlive = keepAlive; }
    bool getKeepAlive() const noexcept { return _keepAlive; }

    /// Requests on one connection before the server closes it; 0 is no limit.
    void setMaxKeepAliveRequests(int count);
    int getMaxKeepAliveRequests() const noexcept { return _maxKeepAliveRequests; }

    /// How long an open connection may sit idle between two requests.
    void setKeepAliveTimeout(Duration timeout);
    Duration getKeepAliveTimeout() const noexcept { return _keepAliveTimeout; }

    /// The time allowed for each read and write: the first request header of
    /// a connection, a piece of a body, a piece of the response.
    void setTimeout(Duration timeout);
    Duration getTimeout() const noexcept { return _timeout; }

    /// How long stop() lets running requests finish before it closes their
    /// connections.
    void setStopTimeout(Duration timeout);
    Duration getStopTimeout() const noexcept { return _stopTimeout; }

    /// Largest request line plus header fields in bytes; a larger header is
    /// answered with 431. At least 256.
    void setMaxHeaderSize(std::size_t size);
    std::size_t getMaxHeaderSize() const noexcept { return _maxHeaderSize; }

    /// Largest request body in bytes; a larger one ends the request with 413.
    void setMaxBodySize(std::uint64_t size) noexcept { _maxBodySize = size; }
    std::uint64_t getMaxBodySize() const noexcept { return _maxBodySize; }

    /// One request as the server answered it.
    struct AccessRecord
    {
        std::string               method;    // empty when the request line could not be read
        std::string               uri;
        int                       status = 0;
        std::uint64_t             bytesIn = 0;  // request body bytes read
        std::uint64_t             bytesOut = 0; // reply body bytes written
        std::chrono::microseconds duration{0};  // from the complete header to the end of the reply
        SocketAddress             client;
    };
    using AccessLog = std::function<void(const AccessRecord& record)>;
    /// client, and why its request was refused or its connection dropped.
    using ErrorLog = std::function<void(const SocketAddress& client, const std::string& reason)>;

    /// Called once for each request answered, the server's own refusals
    /// included. Not set by default: the server then takes no times.
    void setAccessLog(AccessLog log) { _accessLog = std::move(log); }
    const AccessLog& getAccessLog() const noexcept { return _accessLog; }

    /// Called once for each request the server refuses (400, 413, 431, 503,
    /// 500 for a handler's exception) and each connection it drops because
    /// of an error (a timeout, a lost peer, a handler failing mid-reply).
    void setErrorLog(ErrorLog log) { _errorLog = std::move(log); }
    const ErrorLog& getErrorLog() const noexcept { return _errorLog; }

    // Both logs are called from the server's threads, several at a time:
    // they must be safe to call concurrently, and should be quick. What
    // they throw is ignored.

protected:
    ~HTTPServerParams() override;

private:
    int           _maxQueued;
    int           _maxThreads;
    bool          _keepAlive;
    int           _maxKeepAliveRequests;
    Duration      _keepAliveTimeout;
    Duration      _timeout;
    Duration      _stopTimeout;
    std::size_t   _maxHeaderSize;
    std::uint64_t _maxBodySize;
    AccessLog     _accessLog;
    ErrorLog      _errorLog;
};

} } // namespace Tarvo::Net

#endif
