/*
 * Chooses a handler for an HTTP request by path, method and mode. The target is reduced to its
 * path and compared with a prefix fixed at construction; a target outside it, or one that cannot
 * be parsed, gets null. The fault flag may change while requests are served, so it is atomic, and
 * an RPC handler receives its value on creation.
 */
#include "Tarvo/Remoting/Wrenlet/RpcRequestHandlerFactory.h"

#include "Tarvo/Exception.h"
#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Net/HTTPServerRequest.h"
#include "Tarvo/Remoting/URIUtility.h"
#include "Tarvo/Remoting/Wrenlet/RpcRequestHandler.h"
#include "Tarvo/Remoting/Wrenlet/Transport.h"
#include "Tarvo/Remoting/Wrenlet/WSDLRequestHandler.h"
#include "Tarvo/URI.h"


namespace Tarvo {
namespace Remoting {
namespace Wrenlet {


RpcRequestHandlerFactory::RpcRequestHandlerFactory(bool soapMode, bool keepAlive, const std::string& wsdlDir):
    _prefix(Tarvo::Remoting::URIUtility::SEPARATOR + Transport::ID + Tarvo::Remoting::URIUtility::SEPARATOR),
    _soapMode(soapMode),
    _keepAlive(keepAlive),
    _wsdlDir(wsdlDir),
    _faultInBody(false)
{
}

RpcRequestHandlerFactory::RpcRequestHandlerFactory(bool soapMode, bool keepAlive):
    RpcRequestHandlerFactory(soapMode, keepAlive, std::string())
{
}

RpcRequestHandlerFactory::~RpcRequestHandlerFactory() = default;

Tarvo::Net::HTTPRequestHandler* RpcRequestHandlerFactory::createRequestHandler(
    const Tarvo::Net::HTTPServerRequest& request)
{
    const std::string& target = request.getURI();
    // A plain path is its own path: it is compared in place.
    const bool plain = Tarvo::URI::isPlainPath(target);
    std::string parsed;
    if (!plain)
    {
        try
        {
            parsed = Tarvo::URI(target).getPath();
        }
        catch (const Tarvo::SyntaxException&)
        {
            return nullptr;  // a target that is no URI names nothing we serve
        }
    }
    const std::string& path = plain ? target : parsed;
    // A path shorter than the prefix simply compares unequal, and the prefix's closing separator
    // rejects a longer first segment that only begins with the ID.
    if (path.compare(0, _prefix.size(), _prefix) != 0)
        return nullptr;
    // Without SOAP, any method reaches the RPC handler; with it, a GET, for example, goes to the
    // WSDL handler.
    if (request.getMethod() == Tarvo::Net::HTTPRequest::HTTP_POST || !_soapMode)
        return new RpcRequestHandler(_soapMode, _keepAlive, _faultInBody.load(std::memory_order_relaxed));
    return new WSDLRequestHandler(_wsdlDir);
}

void RpcRequestHandlerFactory::setFaultInBody(bool faultInBody)
{
    // Relaxed order is enough because no other data is published through the flag.
    _faultInBody.store(faultInBody, std::memory_order_relaxed);
}

bool RpcRequestHandlerFactory::getFaultInBody() const
{
    return _faultInBody.load(std::memory_order_relaxed);
}

} } } // namespace Tarvo::Remoting::Wrenlet
