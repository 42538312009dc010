#ifndef Tarvo_Net_HTTPServer_INCLUDED
#define Tarvo_Net_HTTPServer_INCLUDED

#include "Tarvo/Net/HTTPRequestHandlerFactory.h"
#include "Tarvo/Net/HTTPServerParams.h"
#include "Tarvo/Net/ServerSocket.h"

#include <memory>

namespace Tarvo {
namespace Net {

/// A multi-threaded HTTP/1.x server. Its threads:
///
/// - the acceptor accepts connections and hands them to the event loops;
/// - the event loops (one thread for every four cores, one to four; Asio's
///   asynchronous operations) wait on new connections, and on kept ones
///   that idled a while, until their request header is complete, and then
///   queue them; they also answer 503 and keep each waiting connection's
///   timer. A connection there costs its socket, a timer and the header
///   bytes read so far, no thread;
/// - at most maxThreads workers, started as the load asks, each serve one
///   request at a time: create a handler through the factory, let it read
///   the body and write the reply. An idle worker waits (epoll, one-shot)
///   for a queued connection or for the next request of any kept one, which
///   then wakes it directly; while the pool has a free worker for each
///   connection it waits on and each queued one, a worker first waits a
///   moment on its own connection's next request;
/// - the watchdog sends a reply header that a handler flushed ahead of its
///   body once it has waited about a millisecond, hands kept connections
///   idle for some 20 ms to the event loops (one whose request is there
///   and waits for a worker stays, and counts against the queue limit),
///   and sleeps while there is neither.
///
/// A complete request beyond the free workers and the queue limit is
/// answered with 503 and Retry-After, and its connection closed. The
/// factory's null result gives 404; a handler's exception gives 500 (or a
/// closed connection when the response had started); a header beyond the
/// limit gives 431, a body beyond it 413, a malformed request 400. Each of
/// those but 404, and each connection dropped because of an error (a
/// timeout, a lost peer), goes to the parameters' error log;
/// refusedConnections() and droppedConnections() count them.
class HTTPServer
{
public:
    /// The server takes a copy of the socket (which shares it) and keeps the
    /// factory and parameters for its lifetime. Throws NullPointerException
    /// when the factory or the parameters are missing.
    HTTPServer(HTTPRequestHandlerFactory::Ptr pFactory, const ServerSocket& socket, HTTPServerParams::Ptr pParams);
    /// Listens on every IPv4 address at the port.
    HTTPServer(HTTPRequestHandlerFactory::Ptr pFactory, unsigned short port, HTTPServerParams::Ptr pParams);
    /// Stops the server when it runs.
    ~HTTPServer();

    HTTPServer(const HTTPServer&) = delete;
    HTTPServer& operator=(const HTTPServer&) = delete;

    /// Starts accepting. Throws InvalidAccessException when started twice.
    void start();

    /// Stops accepting and closes the socket, closes queued connections that
    /// no worker took yet and idle keep-alive connections, lets running
    /// requests finish (each ends its connection afterwards) for up to the
    /// stop timeout, then closes what is still open and joins every thread.
    /// A stopped server cannot start again. Does nothing when not running.
    void stop();

    /// Worker threads alive now.
    int currentThreads() const;
    int maxThreads() const;
    /// Complete requests waiting for a worker.
    int queuedConnections() const;
    /// Connections accepted since start, refused ones included.
    int totalConnections() const;
    /// Requests answered with 503 because no worker was free and the queue
    /// was full.
    int refusedConnections() const;
    /// Connections closed because of an error: a timeout, a peer lost in the
    /// middle of a request or reply, a request refused with 400, 413 or 431.
    int droppedConnections() const;

    /// The port the socket listens on.
    unsigned short port() const;
    const ServerSocket& socket() const;
    const HTTPServerParams& params() const;
    HTTPRequestHandlerFactory::Ptr factory() const;

private:
    class Impl;
    std::unique_ptr<Impl> _ptrImpl;
};

} } // namespace Tarvo::Net

#endif
