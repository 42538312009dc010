#ifndef Tarvo_Net_HTTPServerConnection_INCLUDED
#define Tarvo_Net_HTTPServerConnection_INCLUDED

// Private to the library: a worker's side of the connections it serves, one
// at a time, each from a complete request header until its next request is
// not at hand.

#include "AcceptedSocket.h"
#include "Tarvo/Net/HTTPServerParams.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace Tarvo {
namespace Net {

class HTTPRequestHandlerFactory;

/// What a worker's connection tells the server it runs in.
class WorkerPool
{
public:
    /// Whether a worker may wait a moment for its kept connection's next
    /// request: the pool has a free worker for each connection it waits on
    /// and each one queued. Cheap.
    virtual bool mayWaitOnOne() const noexcept = 0;
    /// A reply header was handed over ahead of its body: the pool calls
    /// sendLateHeader() from time to time until it has left.
    virtual void headerHeld() noexcept = 0;
    /// Takes over a kept connection whose next request is not at hand yet:
    /// the pool waits for it without a thread, and then owns it. The
    /// calling worker counts as free from then on.
    virtual void keepIdle(AcceptedSocket& accepted) noexcept = 0;
    /// A request refused or a connection dropped because of an error;
    /// dropped tells that the connection closes for it.
    virtual void reportError(const SocketAddress& client, const std::string& reason, bool dropped) noexcept = 0;
    /// A request answered, for the access log when one is set.
    virtual void logAccess(const HTTPServerParams::AccessRecord& record) noexcept = 0;

protected:
    ~WorkerPool() = default;
};

class HTTPServerConnection
{
public:
    /// stopping tells that the server stops.
    HTTPServerConnection(HTTPRequestHandlerFactory& factory, const HTTPServerParams& params,
                         const std::atomic<bool>& stopping, WorkerPool& pool);
    ~HTTPServerConnection();

    HTTPServerConnection(const HTTPServerConnection&) = delete;
    HTTPServerConnection& operator=(const HTTPServerConnection&) = delete;

    /// Takes ownership of the accepted socket, whose head holds at least one
    /// complete request header (or bytes that cannot become one), and serves
    /// requests until the connection ends or idles: it is then closed, or
    /// handed to the pool's keepIdle(), and then true. Throws nothing.
    bool serve(AcceptedSocket& accepted) noexcept;

    /// From any thread, while serve() runs: close the connection when it
    /// waits for a request.
    void closeIfIdle();
    /// From any thread, while serve() runs: close it at its next wait,
    /// whatever it does.
    void abort();

    /// From the pool's thread: sends a reply header held since before the
    /// bound on its own, without blocking. True while a header is still held.
    bool sendLateHeader(std::chrono::steady_clock::time_point bound) noexcept;

    /// The bytes of the 503 reply to a request no worker can take.
    static std::string refusal();

    class Impl;

private:
    std::unique_ptr<Impl> _ptrImpl;
};

} } // namespace Tarvo::Net

#endif
