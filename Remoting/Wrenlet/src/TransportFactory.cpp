/*
 * Builds HTTP transports that carry one fixed set of options, and puts such a factory into the
 * process-wide TransportManager. The shorter registerFactory overloads add the default timeout and
 * CN_NONE and pass on to the longest one, which does the work. The stored timeout and negotiation
 * reach a transport only inside create(), so a setter called later leaves earlier transports as
 * they were.
 */
#include "Tarvo/Remoting/Wrenlet/TransportFactory.h"

#include "Tarvo/Net/HTTPClientSession.h"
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
    _faultInBody(faultInBody),
    _timeout(Tarvo::Net::HTTPClientSession::DEFAULT_TIMEOUT),
    _negotiation(Transport::CN_NONE)
{
}

TransportFactory::~TransportFactory() = default;

// Returns a new object on each call and keeps no pointer to it, so releasing it falls to the
// caller.
Tarvo::Remoting::Transport* TransportFactory::create()
{
    Transport* pTransport = new Transport(_soapMode, _keepAlive, _reservedFlag, _faultInBody);
    pTransport->setTimeout(_timeout);
    pTransport->setContentNegotiation(_negotiation);
    return pTransport;
}

void TransportFactory::setContentNegotiation(Transport::ContentNegotiation mode)
{
    _negotiation = mode;
}

void TransportFactory::setTimeout(std::chrono::milliseconds timeout)
{
    _timeout = timeout;
}

void TransportFactory::registerFactory(bool soapMode, bool keepAlive)
{
    registerFactory(soapMode, keepAlive, Tarvo::Net::HTTPClientSession::DEFAULT_TIMEOUT);
}

void TransportFactory::registerFactory(bool soapMode, bool keepAlive, std::chrono::milliseconds timeout)
{
    registerFactory(soapMode, keepAlive, timeout, Transport::CN_NONE);
}

void TransportFactory::registerFactory(bool soapMode, bool keepAlive, std::chrono::milliseconds timeout,
                                       Transport::ContentNegotiation mode)
{
    // Done before the factory is registered, so that sessions can be made by the time the manager
    // hands it out.
    Tarvo::Net::HTTPSessionInstantiator::registerInstantiator();
    // The reserved flag is fixed at false, and faultInBody is left to its default argument.
    TransportFactory* pFactory = new TransportFactory(soapMode, keepAlive, false);
    pFactory->setTimeout(timeout);
    pFactory->setContentNegotiation(mode);
    Tarvo::Remoting::TransportManager::instance().registerFactory(Transport::ID, pFactory);
}

void TransportFactory::unregisterFactory()
{
    Tarvo::Net::HTTPSessionInstantiator::unregisterInstantiator();
    Tarvo::Remoting::TransportManager::instance().unregisterFactory(Transport::ID);
}

} } } // namespace Tarvo::Remoting::Wrenlet
