/*
 * Makes Wrenlet transports on request and enters their maker in the TransportManager under
 * Transport::ID. The four flags given at construction are stored and handed unchanged to each
 * Transport that create() makes.
 */
#include "Tarvo/Remoting/Wrenlet/TransportFactory.h"

#include "Tarvo/Net/HTTPSessionInstantiator.h"
#include "Tarvo/Remoting/TransportManager.h"
#include "Tarvo/Remoting/Wrenlet/Transport.h"

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

TransportFactory::TransportFactory(bool soapMode, bool keepAlive, bool reserved, bool faultInBody):
    _soapMode(soapMode),
    _keepAlive(keepAlive),
    _reservedFlag(reserved),
    _faultInBody(faultInBody)
{
}

TransportFactory::~TransportFactory() = default;

Tarvo::Remoting::Transport* TransportFactory::create()
{
    // No pointer to the new transport is kept here, so its lifetime is up to the caller.
    return new Transport(_soapMode, _keepAlive, _reservedFlag, _faultInBody);
}

void TransportFactory::registerFactory(bool soapMode, bool keepAlive)
{
    // Entered before the transport, because connect() has to get its client session from the HTTP
    // session factory.
    Tarvo::Net::HTTPSessionInstantiator::registerInstantiator();
    Tarvo::Remoting::TransportManager::instance().registerFactory(Transport::ID,
                                                                  new TransportFactory(soapMode, keepAlive, false));
}

void TransportFactory::unregisterFactory()
{
    Tarvo::Net::HTTPSessionInstantiator::unregisterInstantiator();
    Tarvo::Remoting::TransportManager::instance().unregisterFactory(Transport::ID);
}

} } } // namespace Tarvo::Remoting::Wrenlet
