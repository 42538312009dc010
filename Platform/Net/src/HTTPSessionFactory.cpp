/*
 * Maps URI schemes to the instantiators that create client sessions for them, and counts the
 * registrations of each scheme. Registering and unregistering must pair up, as an entry goes only
 * with its last registration. The methods that use the map all hold the same mutex.
 */
#include "Tarvo/Net/HTTPSessionFactory.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/Exception.h"
#include "Tarvo/Net/HTTPClientSession.h"
#include "Tarvo/Net/HTTPSessionInstantiator.h"
#include "Tarvo/URI.h"

namespace Tarvo {
namespace Net {

HTTPSessionFactory::HTTPSessionFactory() = default;

HTTPSessionFactory::~HTTPSessionFactory() = default;

void HTTPSessionFactory::registerProtocol(const std::string& protocol, HTTPSessionInstantiator* pInstantiator)
{
    // Owned from the start, so it is freed when the protocol has an entry already: the first
    // instantiator stays and only its count grows.
    std::unique_ptr<HTTPSessionInstantiator> ptrInstantiator(pInstantiator);
    tarvo_check_ptr(pInstantiator);
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _instantiators.find(protocol);
    if (it == _instantiators.end())
        _instantiators.emplace(protocol, Registration{std::move(ptrInstantiator), 1});
    else
        ++it->second.count;
}

void HTTPSessionFactory::unregisterProtocol(const std::string& protocol)
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _instantiators.find(protocol);
    if (it == _instantiators.end())
        throw NotFoundException("No session instantiator registered for", protocol);
    // After two registrations the first call leaves a count of 1, and the second reaches 0 and
    // erases the entry.
    if (--it->second.count == 0)
        _instantiators.erase(it);
}

bool HTTPSessionFactory::supportsProtocol(const std::string& protocol) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _instantiators.find(protocol) != _instantiators.end();
}

HTTPClientSession* HTTPSessionFactory::createClientSession(const Tarvo::URI& uri)
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _instantiators.find(uri.getScheme());
    if (it == _instantiators.end())
        throw UnknownURISchemeException(uri.getScheme());
    // Called under the lock, so no other thread can erase the instantiator meanwhile. An
    // instantiator must not call back into this factory, which would lock the mutex twice.
    return it->second.ptrInstantiator->createClientSession(uri);
}

HTTPSessionFactory& HTTPSessionFactory::defaultFactory()
{
    static HTTPSessionFactory factory;
    return factory;
}

} } // namespace Tarvo::Net
