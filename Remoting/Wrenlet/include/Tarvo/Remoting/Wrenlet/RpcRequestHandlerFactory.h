#ifndef Tarvo_Wrenlet_RpcRequestHandlerFactory_INCLUDED
#define Tarvo_Wrenlet_RpcRequestHandlerFactory_INCLUDED

#include "Tarvo/Net/HTTPRequestHandlerFactory.h"

#include <atomic>
#include <string>

namespace Tarvo {
namespace Net {
class HTTPRequestHandler;
class HTTPServerRequest;
} // namespace Net

namespace Remoting {
namespace Wrenlet {

/// Routes the requests of the Listener's HTTP server. Requests whose path
/// begins with "/soap/" are calls (POST, or any method in plain mode) for an
/// RpcRequestHandler, or, for other methods in SOAP mode, WSDL requests for a
/// WSDLRequestHandler; every other request gets no handler.
///
/// The flags are fixed after construction, apart from the fault placement,
/// which may change at any time and applies to the handlers created after it.
/// Worker threads call createRequestHandler() concurrently.
class RpcRequestHandlerFactory: public Tarvo::Net::HTTPRequestHandlerFactory
{
public:
    /// wsdlDir is the directory of the WSDL files; "" is the current directory.
    RpcRequestHandlerFactory(bool soapMode, bool keepAlive, const std::string& wsdlDir);
    RpcRequestHandlerFactory(bool soapMode, bool keepAlive);
    ~RpcRequestHandlerFactory() override;

    /// A new handler owned by the server, or null for a request outside the
    /// path prefix.
    Tarvo::Net::HTTPRequestHandler* createRequestHandler(const Tarvo::Net::HTTPServerRequest& request) override;

    bool soapMode() const { return _soapMode; }
    bool keepAlive() const { return _keepAlive; }
    const std::string& wsdlDir() const { return _wsdlDir; }

    /// Standard SOAP 1.1 faults (inside Body, status 500, code soap:Client or
    /// soap:Server) instead of the default form. See Listener.
    void setFaultInBody(bool faultInBody);
    bool getFaultInBody() const;

private:
    std::string       _prefix;
    bool              _soapMode;
    bool              _keepAlive;
    std::string       _wsdlDir;
    std::atomic<bool> _faultInBody;
};

} } } // namespace Tarvo::Remoting::Wrenlet

#endif
