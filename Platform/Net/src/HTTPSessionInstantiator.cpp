/*
 * Creates plain HTTP client sessions and registers itself for "http" with the default factory,
 * which counts, so each registration needs its own removal.
 */
#include "Tarvo/Net/HTTPSessionInstantiator.h"

#include "Tarvo/Net/HTTPClientSession.h"
#include "Tarvo/Net/HTTPSessionFactory.h"
#include "Tarvo/URI.h"

namespace Tarvo {
namespace Net {

HTTPSessionInstantiator::HTTPSessionInstantiator() = default;

HTTPSessionInstantiator::~HTTPSessionInstantiator() = default;

HTTPClientSession* HTTPSessionInstantiator::createClientSession(const Tarvo::URI& uri)
{
    // Port 0 stands for none given and becomes HTTP_PORT.
    return new HTTPClientSession(uri.getHost(), uri.getPort() ? uri.getPort() : HTTPClientSession::HTTP_PORT);
}

void HTTPSessionInstantiator::registerInstantiator()
{
    // The factory takes over the new object, even if it keeps an earlier one instead.
    HTTPSessionFactory::defaultFactory().registerProtocol("http", new HTTPSessionInstantiator);
}

void HTTPSessionInstantiator::unregisterInstantiator()
{
    HTTPSessionFactory::defaultFactory().unregisterProtocol("http");
}

} } // namespace Tarvo::Net
