/*
 * Publishes remote objects over HTTP by owning an HTTP server whose factory makes the request
 * handlers. Most constructors funnel into the two that take a socket and a parameter object, where
 * makeServer builds factory and server; the others adopt a ready server or take just an end point.
 * Starting, stopping and the fault setting are passed on to the server, and a listener without one
 * ignores them. Registering an object does nothing here, because the handler gives the request's
 * URI to the ORB.
 */
#include "Tarvo/Remoting/Wrenlet/Listener.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/Net/HTTPServer.h"
#include "Tarvo/Net/ServerSocket.h"
#include "Tarvo/NumberFormatter.h"
#include "Tarvo/Remoting/Wrenlet/RpcRequestHandlerFactory.h"
#include "Tarvo/Remoting/Wrenlet/Transport.h"

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

namespace {

// Used where a constructor opens the socket itself; a caller that passes in a socket has already
// set it up.
const int BACKLOG = 64;

// Reads the port from the socket, not from a constructor argument, so that the end point names the
// port in use even when port 0 let the system choose.
std::string portOf(const Tarvo::Net::ServerSocket& socket)
{
    return Tarvo::NumberFormatter::format(static_cast<unsigned>(socket.address().port()));
}

// Accepts null because the base class is initialised before the constructor body can reject a
// missing server; "0" only bridges that gap.
std::string portOf(const Tarvo::Net::HTTPServer* pServer)
{
    return pServer ? Tarvo::NumberFormatter::format(static_cast<unsigned>(pServer->port())) : std::string("0");
}

Tarvo::Net::HTTPServerParams::Ptr makeParams(int maxQueued, int maxThreads, bool keepAlive, int maxKeepAliveRequests)
{
    Tarvo::Net::HTTPServerParams::Ptr pParams(new Tarvo::Net::HTTPServerParams);
    pParams->setMaxQueued(maxQueued);
    pParams->setMaxThreads(maxThreads);
    pParams->setKeepAlive(keepAlive);
    // With keep-alive off, the limit is ignored and the parameter object keeps its own default.
    if (keepAlive)
        pParams->setMaxKeepAliveRequests(maxKeepAliveRequests);
    return pParams;
}

std::unique_ptr<Tarvo::Net::HTTPServer> makeServer(const Tarvo::Net::ServerSocket& socket, bool soapMode,
                                                   const std::string& wsdlDir,
                                                   Tarvo::Net::HTTPServerParams::Ptr pParams)
{
    // Must come first, since the keep-alive setting is read through this pointer just below.
    tarvo_check_ptr(pParams.get());
    Tarvo::Net::HTTPRequestHandlerFactory::Ptr pFactory(
        new RpcRequestHandlerFactory(soapMode, pParams->getKeepAlive(), wsdlDir));
    return std::unique_ptr<Tarvo::Net::HTTPServer>(new Tarvo::Net::HTTPServer(pFactory, socket, pParams));
}

} // namespace

Listener::Listener(const std::string& endPoint):
    Tarvo::Remoting::Listener(endPoint)
{
}

// Base classes are initialised before members, so portOf reads the port while pServer still owns
// the server; the move follows.
Listener::Listener(std::unique_ptr<Tarvo::Net::HTTPServer> pServer):
    Tarvo::Remoting::Listener(portOf(pServer.get())),
    _ptrServer(std::move(pServer))
{
    tarvo_check_ptr(_ptrServer.get());
}

Listener::Listener(unsigned short port, bool soapMode, Tarvo::Net::HTTPServerParams::Ptr pParams):
    Listener(Tarvo::Net::ServerSocket(port, BACKLOG), soapMode, pParams)
{
}

Listener::Listener(const Tarvo::Net::ServerSocket& socket, bool soapMode, Tarvo::Net::HTTPServerParams::Ptr pParams):
    Tarvo::Remoting::Listener(portOf(socket)),
    _ptrServer(makeServer(socket, soapMode, std::string(), pParams))
{
}

Listener::Listener(unsigned short port, bool soapMode, int maxQueued, int maxThreads, bool keepAlive,
                   int maxKeepAliveRequests):
    Listener(Tarvo::Net::ServerSocket(port, BACKLOG), soapMode, makeParams(maxQueued, maxThreads, keepAlive,
                                                                           maxKeepAliveRequests))
{
}

Listener::Listener(const Tarvo::Net::ServerSocket& socket, bool soapMode, int maxQueued, int maxThreads,
                   bool keepAlive, int maxKeepAliveRequests):
    Listener(socket, soapMode, makeParams(maxQueued, maxThreads, keepAlive, maxKeepAliveRequests))
{
}

Listener::Listener(const std::string& wsdlDir, unsigned short port, Tarvo::Net::HTTPServerParams::Ptr pParams):
    Listener(wsdlDir, Tarvo::Net::ServerSocket(port, BACKLOG), pParams)
{
}

// A WSDL directory implies SOAP mode, because the factory creates WSDL handlers in that mode only.
Listener::Listener(const std::string& wsdlDir, const Tarvo::Net::ServerSocket& socket,
                   Tarvo::Net::HTTPServerParams::Ptr pParams):
    Tarvo::Remoting::Listener(portOf(socket)),
    _ptrServer(makeServer(socket, true, wsdlDir, pParams))
{
}

Listener::Listener(const std::string& wsdlDir, unsigned short port, int maxQueued, int maxThreads, bool keepAlive,
                   int maxKeepAliveRequests):
    Listener(wsdlDir, Tarvo::Net::ServerSocket(port, BACKLOG),
             makeParams(maxQueued, maxThreads, keepAlive, maxKeepAliveRequests))
{
}

Listener::Listener(const std::string& wsdlDir, const Tarvo::Net::ServerSocket& socket, int maxQueued,
                   int maxThreads, bool keepAlive, int maxKeepAliveRequests):
    Listener(wsdlDir, socket, makeParams(maxQueued, maxThreads, keepAlive, maxKeepAliveRequests))
{
}

Listener::~Listener() = default;

void Listener::start()
{
    if (_ptrServer)
        _ptrServer->start();
}

void Listener::stop()
{
    if (_ptrServer)
        _ptrServer->stop();
}

const std::string& Listener::getTransportId() const
{
    return Transport::ID;
}

void Listener::registerObject(Tarvo::Remoting::RemoteObject::Ptr, Tarvo::Remoting::Skeleton::Ptr, const std::string&,
                              const std::string&, bool)
{
}

void Listener::unregisterObject(Tarvo::Remoting::RemoteObject::Ptr)
{
}

// Affects handlers created afterwards; one that is already serving a request keeps the value it
// was built with.
void Listener::setFaultInBody(bool faultInBody)
{
    if (!_ptrServer)
        return;
    // An adopted server may use another kind of factory; the cast then gives null and the setting
    // is dropped.
    auto* pFactory = dynamic_cast<RpcRequestHandlerFactory*>(_ptrServer->factory().get());
    if (pFactory)
        pFactory->setFaultInBody(faultInBody);
}

// False also stands for a missing server or another kind of factory, so a value set on such a
// listener does not read back.
bool Listener::getFaultInBody() const
{
    if (!_ptrServer)
        return false;
    auto* pFactory = dynamic_cast<RpcRequestHandlerFactory*>(_ptrServer->factory().get());
    return pFactory && pFactory->getFaultInBody();
}

} } } // namespace Tarvo::Remoting::Wrenlet
