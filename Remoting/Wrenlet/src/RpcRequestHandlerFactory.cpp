#include "Tarvo/Remoting/Wrenlet/RpcRequestHandlerFactory.h"

#include "Tarvo/Exception.h"
#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Net/HTTPServerRequest.h"
#include "Tarvo/Remoting/URIUtility.h"
#include "Tarvo/Remoting/Wrenlet/RpcRequestHandler.h"
#include "Tarvo/Remoting/Wrenlet/Transport.h"
#include "Tarvo/Remoting/Wrenlet/WSDLRequestHandler.h"
#include "Tarvo/URI.h"

#include <array>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

namespace {

// The characters of a plain path: letters, digits and "/-._~".
constexpr std::array<bool, 256> PLAIN_PATH_CHARS = [] {
    std::array<bool, 256> chars{};
    for (unsigned char c = '0'; c <= '9'; ++c)
        chars[c] = true;
    for (unsigned char c = 'a'; c <= 'z'; ++c)
        chars[c] = true;
    for (unsigned char c = 'A'; c <= 'Z'; ++c)
        chars[c] = true;
    for (unsigned char c: {'/', '-', '.', '_', '~'})
        chars[c] = true;
    return chars;
}();

// A target of plain path characters only ("/soap/Calculator/calc") is its
// own path: it has no scheme, authority, query, fragment or escape to take
// apart, so the general URI parse, costly per request, is skipped for it.
bool isPlainPath(const std::string& target)
{
    if (target.empty() || target[0] != '/' || target.compare(0, 2, "//") == 0)
        return false;
    for (const char c: target)
    {
        if (!PLAIN_PATH_CHARS[static_cast<unsigned char>(c)])
            return false;
    }
    return true;
}

} // namespace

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
    const bool plain = isPlainPath(target);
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
    if (path.compare(0, _prefix.size(), _prefix) != 0)
        return nullptr;
    if (request.getMethod() == Tarvo::Net::HTTPRequest::HTTP_POST || !_soapMode)
        return new RpcRequestHandler(_soapMode, _keepAlive, _faultInBody.load(std::memory_order_relaxed));
    return new WSDLRequestHandler(_wsdlDir);
}

void RpcRequestHandlerFactory::setFaultInBody(bool faultInBody)
{
    _faultInBody.store(faultInBody, std::memory_order_relaxed);
}

bool RpcRequestHandlerFactory::getFaultInBody() const
{
    return _faultInBody.load(std::memory_order_relaxed);
}

} } } // namespace Tarvo::Remoting::Wrenlet
