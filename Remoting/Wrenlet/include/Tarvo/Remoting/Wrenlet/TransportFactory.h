#ifndef Tarvo_Wrenlet_TransportFactory_INCLUDED
#define Tarvo_Wrenlet_TransportFactory_INCLUDED

#include "Tarvo/Config.h"
#include "Tarvo/Remoting/TransportFactory.h"
#include "Tarvo/Remoting/Wrenlet/Transport.h"

#include <chrono>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

/// Creates the transports "soap" for the framework's TransportManager; every
/// transport gets the factory's flags. An application makes the transport
/// known with registerFactory() before it creates proxies for "soap".
class TransportFactory: public Tarvo::Remoting::TransportFactory
{
public:
    /// The flags of Transport's constructor, passed unchanged to each transport.
    TransportFactory(bool soapMode, bool keepAlive, bool reserved, bool faultInBody = false);
    ~TransportFactory() override;

    /// A new Transport, owned by the caller.
    Tarvo::Remoting::Transport* create() override;

    /// The timeout of the transports created from now on (Transport::setTimeout()).
    void setTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds getTimeout() const { return _timeout; }

    /// The content negotiation of the transports created from now on
    /// (Transport::setContentNegotiation()); CN_NONE unless set.
    void setContentNegotiation(Transport::ContentNegotiation mode);
    Transport::ContentNegotiation getContentNegotiation() const { return _negotiation; }

    /// Registers the "http" session instantiator, then a factory with these
    /// flags under Transport::ID (the manager owns it). The session factory
    /// counts its registrations; the transport manager holds one factory per
    /// ID, so a second call replaces the first one's factory and flags.
    static void registerFactory(bool soapMode, bool keepAlive);
    /// As above, the transports with that timeout.
    static void registerFactory(bool soapMode, bool keepAlive, std::chrono::milliseconds timeout);
    /// As above, the transports also with that content negotiation.
    static void registerFactory(bool soapMode, bool keepAlive, std::chrono::milliseconds timeout,
                                Transport::ContentNegotiation mode);

    /// Undoes registerFactory(): unregisters the "http" instantiator once and
    /// removes the factory of Transport::ID, however often it was registered.
    static void unregisterFactory();

private:
    bool _soapMode;
    bool _keepAlive;
    bool _reservedFlag;
    bool _faultInBody;
    std::chrono::milliseconds _timeout;
    Transport::ContentNegotiation _negotiation;
};

} } } // namespace Tarvo::Remoting::Wrenlet

#endif
