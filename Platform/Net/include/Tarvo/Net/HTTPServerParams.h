#ifndef Tarvo_Net_HTTPServerParams_INCLUDED
#define Tarvo_Net_HTTPServerParams_INCLUDED

#include "Tarvo/AutoPtr.h"
#include "Tarvo/RefCountedObject.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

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

    static const int DEFAULT_MAX_QUEUED;                 // 64
    static const int DEFAULT_MAX_THREADS;                // 16
    static const int DEFAULT_MAX_KEEP_ALIVE_REQUESTS;    // 0: no limit
    static const Duration DEFAULT_TIMEOUT;               // 60 s
    static const Duration DEFAULT_KEEP_ALIVE_TIMEOUT;    // 10 s
    static const Duration DEFAULT_STOP_TIMEOUT;          // 5 s
    static const std::size_t DEFAULT_MAX_HEADER_SIZE;    // 16 KiB
    static const std::uint64_t DEFAULT_MAX_BODY_SIZE;    // 16 MiB

    HTTPServerParams();

    /// Accepted connections that may wait for a free worker; beyond them a
    /// connection is answered with 503 and closed. At least 0.
    void setMaxQueued(int count);
    int getMaxQueued() const noexcept { return _maxQueued; }

    /// Worker threads, each serving one connection at a time. At least 1.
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
};

} } // namespace Tarvo::Net

#endif
