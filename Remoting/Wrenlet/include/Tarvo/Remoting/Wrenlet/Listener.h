#ifndef Tarvo_Wrenlet_Listener_INCLUDED
#define Tarvo_Wrenlet_Listener_INCLUDED

#include "Tarvo/Net/HTTPServerParams.h"
#include "Tarvo/Remoting/Listener.h"

#include <memory>
#include <string>

namespace Tarvo {
namespace Net {
class HTTPServer;
class ServerSocket;
} // namespace Net

namespace Remoting {
namespace Wrenlet {

/// The server side of the transport "soap": an HTTP server whose
/// RpcRequestHandlerFactory sends the calls under "/soap/" to the ORB and, in
/// SOAP mode, serves WSDL files for other methods.
///
/// The endpoint string is the port the server listens on ("8080"); given
/// port 0, it is the port the system chose. Register the listener with
/// ORB::registerListener(), then the objects through it, then start().
///
/// The constructors taking a WSDL directory are always in SOAP mode; the
/// others serve WSDL files from the current directory. The four numbers are
/// the server's queue length, worker threads, keep-alive and requests per
/// connection (used only with keep-alive). A port alone listens on every
/// IPv4 address, with a backlog of 64.
///
/// Owns its HTTP server; created stopped.
class Listener: public Tarvo::Remoting::Listener
{
public:
    /// A listener without a server, named by endPoint: start() and stop() do nothing.
    explicit Listener(const std::string& endPoint);
    /// Takes ownership of pServer, which must not be null: NullPointerException
    /// "_ptrServer.get()". Its factory decides the mode.
    explicit Listener(std::unique_ptr<Tarvo::Net::HTTPServer> pServer);

    Listener(unsigned short port, bool soapMode, Tarvo::Net::HTTPServerParams::Ptr pParams);
    Listener(const Tarvo::Net::ServerSocket& socket, bool soapMode, Tarvo::Net::HTTPServerParams::Ptr pParams);
    Listener(unsigned short port, bool soapMode, int maxQueued, int maxThreads, bool keepAlive,
             int maxKeepAliveRequests);
    Listener(const Tarvo::Net::ServerSocket& socket, bool soapMode, int maxQueued, int maxThreads, bool keepAlive,
             int maxKeepAliveRequests);

    Listener(const std::string& wsdlDir, unsigned short port, Tarvo::Net::HTTPServerParams::Ptr pParams);
    Listener(const std::string& wsdlDir, const Tarvo::Net::ServerSocket& socket,
             Tarvo::Net::HTTPServerParams::Ptr pParams);
    Listener(const std::string& wsdlDir, unsigned short port, int maxQueued, int maxThreads, bool keepAlive,
             int maxKeepAliveRequests);
    Listener(const std::string& wsdlDir, const Tarvo::Net::ServerSocket& socket, int maxQueued, int maxThreads,
             bool keepAlive, int maxKeepAliveRequests);

    ~Listener() override;

    /// Starts the HTTP server, when there is one.
    void start() override;
    /// Stops the HTTP server, when there is one, letting running calls finish.
    void stop() override;
    /// Transport::ID.
    const std::string& getTransportId() const override;
    /// Nothing: requests find their objects through the ORB.
    void registerObject(Tarvo::Remoting::RemoteObject::Ptr pObject, Tarvo::Remoting::Skeleton::Ptr pSkeleton,
                        const std::string& uri, const std::string& path, bool secure) override;
    void unregisterObject(Tarvo::Remoting::RemoteObject::Ptr pObject) override;

    /// Sends faults as SOAP 1.1 and every other SOAP stack expect them:
    /// inside Body, with status 500 and the code soap:Client for a request
    /// that cannot be read or called, soap:Server for an exception of the
    /// object. The default, which older peers of this transport expect, is
    /// the fault directly inside Envelope, code soap:Server, status 200.
    /// Applies to the calls that start afterwards; does nothing without a
    /// server of our own factory. Fast Infoset replies always carry the
    /// standard fault.
    void setFaultInBody(bool faultInBody);
    bool getFaultInBody() const;

    /// The HTTP server; null for the endpoint-only listener.
    Tarvo::Net::HTTPServer* server() const { return _ptrServer.get(); }

private:
    std::unique_ptr<Tarvo::Net::HTTPServer> _ptrServer;
};

} } } // namespace Tarvo::Remoting::Wrenlet

#endif
