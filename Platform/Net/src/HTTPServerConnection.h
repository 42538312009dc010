#ifndef Tarvo_Net_HTTPServerConnection_INCLUDED
#define Tarvo_Net_HTTPServerConnection_INCLUDED

// Private to the library: one accepted connection, served on a worker thread.

#include "AcceptedSocket.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace Tarvo {
namespace Net {

class HTTPRequestHandlerFactory;
class HTTPServerParams;

/// What a connection tells the pool of workers it runs in. A kept connection
/// holds its worker while its requests keep coming, so one ends after its
/// reply when another connection waits for a worker; but only for a waiting
/// connection that no worker will take already, or every reply would end its
/// connection while one waits, and each reconnecting client would queue
/// again. An idle kept connection goes back to the pool (keepIdle).
class WorkerPool
{
public:
    /// When a connection waits that no worker is bound to take, binds the
    /// caller's worker to it and returns true: the caller then ends after
    /// its reply. Cheap when nothing waits.
    virtual bool bindToWaiting() noexcept = 0;
    /// The caller ends unbound: its worker is free again soon.
    virtual void releasing() noexcept = 0;
    /// A reply header was handed over ahead of its body: the pool calls
    /// sendLateHeader() from time to time until it has left.
    virtual void headerHeld() noexcept = 0;
    /// Takes over a kept connection that waits for its next request, to read
    /// that request's header without a worker; the pool then owns it.
    virtual void keepIdle(const AcceptedSocket& accepted) noexcept = 0;

protected:
    ~WorkerPool() = default;
};

class HTTPServerConnection
{
public:
    /// Takes ownership of the accepted socket. stopping tells that the server
    /// stops; the pool learns when the connection ends, or is to end for a
    /// waiting one, before the client can see it close.
    HTTPServerConnection(const AcceptedSocket& accepted, HTTPRequestHandlerFactory& factory,
                         const HTTPServerParams& params, const std::atomic<bool>& stopping, WorkerPool& pool);
    ~HTTPServerConnection();

    HTTPServerConnection(const HTTPServerConnection&) = delete;
    HTTPServerConnection& operator=(const HTTPServerConnection&) = delete;

    /// Serves requests until the connection ends; throws nothing. Calls
    /// the pool's releasing() once unless bindToWaiting() bound it.
    void run() noexcept;

    /// From any thread: close the connection when it waits for a request.
    void closeIfIdle();
    /// From any thread: close it at its next wait, whatever it does.
    void abort();

    /// From the pool's thread, while the connection runs: sends a reply
    /// header held since before the bound on its own, without blocking.
    /// True while a header is still held.
    bool sendLateHeader(std::chrono::steady_clock::time_point bound) noexcept;

    /// Answers 503 on a connection that cannot be served, and closes it.
    static void refuse(const AcceptedSocket& accepted) noexcept;

    class Impl;

private:
    std::unique_ptr<Impl> _ptrImpl;
};

} } // namespace Tarvo::Net

#endif
