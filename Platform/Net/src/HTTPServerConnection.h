#ifndef Tarvo_Net_HTTPServerConnection_INCLUDED
#define Tarvo_Net_HTTPServerConnection_INCLUDED

// Private to the library: one accepted connection, served on a worker thread.

#include "AcceptedSocket.h"

#include <atomic>
#include <memory>

namespace Tarvo {
namespace Net {

class HTTPRequestHandlerFactory;
class HTTPServerParams;

class HTTPServerConnection
{
public:
    /// Takes ownership of the accepted socket. stopping tells that the server
    /// stops, waiting how many connections wait for a worker.
    HTTPServerConnection(const AcceptedSocket& accepted, HTTPRequestHandlerFactory& factory,
                         const HTTPServerParams& params, const std::atomic<bool>& stopping,
                         const std::atomic<int>& waiting);
    ~HTTPServerConnection();

    HTTPServerConnection(const HTTPServerConnection&) = delete;
    HTTPServerConnection& operator=(const HTTPServerConnection&) = delete;

    /// Serves requests until the connection ends; throws nothing.
    void run() noexcept;

    /// From any thread: close the connection when it waits for a request.
    void closeIfIdle();
    /// From any thread: close it at its next wait, whatever it does.
    void abort();

    /// Answers 503 on a connection that cannot be served, and closes it.
    static void refuse(const AcceptedSocket& accepted) noexcept;

    class Impl;

private:
    std::unique_ptr<Impl> _ptrImpl;
};

} } // namespace Tarvo::Net

#endif
