/*
 * Checks that the factory passes its flags on to the transports it creates, and that registration
 * reaches two process-wide registries: the transport manager under "soap" and the HTTP session
 * factory under "http". Registering and unregistering are tested together, since the second undoes
 * what the first left in that shared state.
 */
#include "Tarvo/Remoting/Wrenlet/TransportFactory.h"

#include "Tarvo/Net/HTTPSessionFactory.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/TransportManager.h"
#include "Tarvo/Remoting/Wrenlet/Transport.h"

#include <gtest/gtest.h>

#include <memory>

using Tarvo::Remoting::TransportManager;
using Tarvo::Remoting::Wrenlet::Transport;
using Tarvo::Remoting::Wrenlet::TransportFactory;

namespace {

TEST(TransportFactoryTest, CreatesTransportsWithItsFlags)
{
    for (bool soapMode: {false, true})
    {
        for (bool keepAlive: {false, true})
        {
            TransportFactory factory(soapMode, keepAlive, false);
            std::unique_ptr<Tarvo::Remoting::Transport> pTransport(factory.create());
            // The factory returns the base interface, while soapMode() and keepAlive() are read
            // from the concrete class, hence the cast.
            auto* pSoap = dynamic_cast<Transport*>(pTransport.get());
            ASSERT_NE(nullptr, pSoap);
            EXPECT_EQ(soapMode, pSoap->soapMode());
            EXPECT_EQ(keepAlive, pSoap->keepAlive());
            EXPECT_FALSE(pSoap->connected());
        }
    }
}

TEST(TransportFactoryTest, RegistersTheTransportAndTheHttpSessions)
{
    TransportFactory::registerFactory(true, true);
    EXPECT_TRUE(Tarvo::Net::HTTPSessionFactory::defaultFactory().supportsProtocol("http"));
    std::unique_ptr<Tarvo::Remoting::Transport> pTransport = TransportManager::instance().createTransport("soap");
    auto* pSoap = dynamic_cast<Transport*>(pTransport.get());
    ASSERT_NE(nullptr, pSoap);
    EXPECT_TRUE(pSoap->soapMode());
    EXPECT_TRUE(pSoap->keepAlive());

    TransportFactory::unregisterFactory();
    // Both registrations have to be gone, and asking for the protocol now throws instead of
    // returning a null pointer.
    EXPECT_FALSE(TransportManager::instance().hasFactory("soap"));
    EXPECT_FALSE(Tarvo::Net::HTTPSessionFactory::defaultFactory().supportsProtocol("http"));
    EXPECT_THROW(TransportManager::instance().createTransport("soap"), Tarvo::Remoting::UnknownTransportException);
}

} // namespace
