#ifndef Tarvo_Net_HTTPServer_INCLUDED
#define Tarvo_Net_HTTPServer_INCLUDED

#include "Tarvo/Net/HTTPRequestHandlerFactory.h"
#include "Tarvo/Net/HTTPServerParams.h"
#include "Tarvo/Net/ServerSocket.h"

#include <memory>

namespace Tarvo {
namespace Net {

/// A multi-threaded HTTP/1.x server. One thread accepts connections, another
/// reads their request headers as they arrive and queues the connections
/// whose header is complete; at most maxThreads worker threads, started as
/// the load asks, each serve one connection at a time: create a handler
/// through the factory, let it read the body and write the response, and go
/// on with the next request while keep-alive allows. A kept connection whose
/// next request does not follow within a few milliseconds goes back to the
/// header reader, so idle clients hold no worker.
///
/// A connection beyond the queue limit is answered with 503 and closed. The
/// factory's null result gives 404; a handler's exception gives 500 (or a
/// closed connection when the response had started); a header beyond the
/// limit gives 431, a body beyond it 413, a malformed request 400.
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
    /// Accepted connections waiting for a worker.
    int queuedConnections() const;
    /// Connections accepted since start, refused ones included.
    int totalConnections() const;
    /// Connections answered with 503 because the queue was full.
    int refusedConnections() const;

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
