/*
 * Checks how a session factory maps URI schemes to instantiators and turns a URI into an HTTP
 * client session. The first two tests each use a factory of their own, so what they register there
 * does not reach other tests. The last one works on the shared default factory and therefore
 * compares its state before and after. The URIs need no listening server, since creating a session
 * is expected not to connect it.
 */
#include "Tarvo/Net/HTTPSessionFactory.h"

#include "TestSupport.h"
#include "Tarvo/Net/HTTPClientSession.h"
#include "Tarvo/Net/HTTPSessionInstantiator.h"
#include "Tarvo/URI.h"

#include <memory>

using namespace Tarvo::Net;
using namespace Tarvo::Net::Test;

// Sessions come from the instantiator of the URI's scheme, with its host and
// port (the scheme's default when the URI names none).
TEST(HTTPSessionFactoryTest, CreatesSessionsForRegisteredSchemes)
{
    HTTPSessionFactory factory;
    EXPECT_FALSE(factory.supportsProtocol("http"));
    expectThrowWithMessage<Tarvo::UnknownURISchemeException>(
        [&] { factory.createClientSession(Tarvo::URI("http://example.com/")); }, "http");
    factory.registerProtocol("http", new HTTPSessionInstantiator);
    EXPECT_TRUE(factory.supportsProtocol("http"));
    EXPECT_FALSE(factory.supportsProtocol("https"));

    std::unique_ptr<HTTPClientSession> ptrSession(factory.createClientSession(Tarvo::URI("http://example.com:8080/soap")));
    EXPECT_EQ("example.com", ptrSession->getHost());
    EXPECT_EQ(8080, ptrSession->getPort());
    // The upper-case scheme must find the instantiator registered as "http", and with no port in
    // the URI the session gets 80.
    ptrSession.reset(factory.createClientSession(Tarvo::URI("HTTP://example.com/")));
    EXPECT_EQ(80, ptrSession->getPort());
    EXPECT_FALSE(ptrSession->connected());
}

// Registrations are counted: a scheme stays until each one is undone.
TEST(HTTPSessionFactoryTest, RegistrationsAreCounted)
{
    HTTPSessionFactory factory;
    factory.registerProtocol("http", new HTTPSessionInstantiator);
    factory.registerProtocol("http", new HTTPSessionInstantiator);
    factory.unregisterProtocol("http");
    EXPECT_TRUE(factory.supportsProtocol("http"));
    factory.unregisterProtocol("http");
    EXPECT_FALSE(factory.supportsProtocol("http"));
    // The count is back at zero, so one more removal is an error rather than a no-op.
    expectThrowWithMessage<Tarvo::NotFoundException>([&] { factory.unregisterProtocol("http"); },
                                                     "No session instantiator registered for: http");
    EXPECT_THROW(factory.registerProtocol("http", nullptr), Tarvo::NullPointerException);
}

TEST(HTTPSessionFactoryTest, DefaultFactoryAndInstantiator)
{
    HTTPSessionFactory& factory = HTTPSessionFactory::defaultFactory();
    EXPECT_EQ(&factory, &HTTPSessionFactory::defaultFactory());
    // Another test in the same process may already have registered the scheme, so the end state is
    // compared with this value instead of with false.
    const bool before = factory.supportsProtocol("http");
    HTTPSessionInstantiator::registerInstantiator();
    EXPECT_TRUE(factory.supportsProtocol("http"));
    std::unique_ptr<HTTPClientSession> ptrSession(factory.createClientSession(Tarvo::URI("http://127.0.0.1:9/")));
    EXPECT_EQ(9, ptrSession->getPort());
    HTTPSessionInstantiator::unregisterInstantiator();
    EXPECT_EQ(before, factory.supportsProtocol("http"));
}
