/*
 * Checks how each way of building a Listener determines its endpoint name, server settings and
 * request handler factory. Most tests build a listener and then look through it at its
 * HTTPServer's parameters and, by way of factoryOf, at the factory that the server holds. Few
 * listeners are started, as the settings can be read without serving a request. The last two tests
 * cover a server handed over by the caller, including a null one, and a listener that has an
 * endpoint but no server.
 */
#include "Tarvo/Remoting/Wrenlet/Listener.h"

#include "Tarvo/Exception.h"
#include "Tarvo/Net/HTTPServer.h"
#include "Tarvo/Net/ServerSocket.h"
#include "Tarvo/Net/SocketAddress.h"
#include "Tarvo/Remoting/Wrenlet/RpcRequestHandlerFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Tarvo::Net::HTTPServerParams;
using Tarvo::Net::ServerSocket;
using Tarvo::Net::SocketAddress;
using Tarvo::Remoting::Wrenlet::Listener;
using Tarvo::Remoting::Wrenlet::RpcRequestHandlerFactory;

namespace {

// Needs a listener that has a server. A factory of another type throws, which gtest reports as a
// failure, instead of returning a reference made from null.
const RpcRequestHandlerFactory& factoryOf(const Listener& listener)
{
    auto* pFactory = dynamic_cast<RpcRequestHandlerFactory*>(listener.server()->factory().get());
    if (!pFactory)
        throw Tarvo::NullPointerException("not our factory");
    return *pFactory;
}

// For the constructor that takes a port number: the system picks one, so the test depends on no
// fixed port.
unsigned short freePort()
{
    ServerSocket probe(SocketAddress("127.0.0.1", 0));
    return probe.address().port();  // closed again when probe goes
}

TEST(ListenerTest, PortBuiltListenerNamesItsPort)
{
    const unsigned short port = freePort();
    Listener listener(port, true, new HTTPServerParams);
    EXPECT_EQ(std::to_string(port), listener.endPoint());
    EXPECT_EQ("soap", listener.getTransportId());
    EXPECT_EQ(port, listener.server()->port());
    EXPECT_TRUE(factoryOf(listener).soapMode());
    EXPECT_EQ("", factoryOf(listener).wsdlDir());
}

TEST(ListenerTest, PortZeroNamesThePortTheSystemChose)
{
    // "0" would name no reachable endpoint, and would make every such
    // listener's ORB id the same.
    Listener listener(0, false, 4, 2, true, 0);
    EXPECT_NE(0, listener.server()->port());
    EXPECT_EQ(std::to_string(listener.server()->port()), listener.endPoint());
}

TEST(ListenerTest, ConstructorsSetTheServerAndFactory)
{
    // The listeners below share this one bound socket, so all of them must report its port. None
    // of them is started.
    ServerSocket socket(SocketAddress("127.0.0.1", 0));
    const std::string port = std::to_string(socket.address().port());
    {
        Listener listener(socket, false, 8, 3, true, 10);
        EXPECT_EQ(port, listener.endPoint());
        const HTTPServerParams& params = listener.server()->params();
        // The numbers all differ, so arguments passed on in the wrong order would show.
        EXPECT_EQ(8, params.getMaxQueued());
        EXPECT_EQ(3, params.getMaxThreads());
        EXPECT_TRUE(params.getKeepAlive());
        EXPECT_EQ(10, params.getMaxKeepAliveRequests());
        EXPECT_FALSE(factoryOf(listener).soapMode());
        EXPECT_TRUE(factoryOf(listener).keepAlive());
    }
    {
        // Without keep-alive the request limit is left at its default.
        Listener listener(socket, true, 8, 3, false, 10);
        EXPECT_FALSE(listener.server()->params().getKeepAlive());
        EXPECT_EQ(HTTPServerParams::DEFAULT_MAX_KEEP_ALIVE_REQUESTS, listener.server()->params().getMaxKeepAliveRequests());
        EXPECT_FALSE(factoryOf(listener).keepAlive());
    }
    {
        Listener listener("/srv/wsdl", socket, 8, 3, true, 0);
        EXPECT_EQ(port, listener.endPoint());
        // This constructor has no soapMode argument; giving a WSDL directory implies SOAP.
        EXPECT_TRUE(factoryOf(listener).soapMode());
        EXPECT_EQ("/srv/wsdl", factoryOf(listener).wsdlDir());
    }
    {
        HTTPServerParams::Ptr pParams(new HTTPServerParams);
        pParams->setKeepAlive(false);
        Listener listener("wsdl", socket, pParams);
        // Keep-alive was switched off only in the params object, so the listener must have carried
        // it over to the factory.
        EXPECT_FALSE(factoryOf(listener).keepAlive());
        EXPECT_EQ("wsdl", factoryOf(listener).wsdlDir());
        EXPECT_FALSE(listener.getFaultInBody());
        listener.setFaultInBody(true);
        EXPECT_TRUE(listener.getFaultInBody());
        // The listener's setting has to reach the factory even though it is changed after
        // construction.
        EXPECT_TRUE(factoryOf(listener).getFaultInBody());
    }
}

TEST(ListenerTest, OwnedServerGivesItsPortAndMustExist)
{
    ServerSocket socket(SocketAddress("127.0.0.1", 0));
    std::unique_ptr<Tarvo::Net::HTTPServer> pServer(new Tarvo::Net::HTTPServer(
        Tarvo::Net::HTTPRequestHandlerFactory::Ptr(new RpcRequestHandlerFactory(true, true)), socket,
        new HTTPServerParams));
    // The listener takes over the server and reads the port from it, as no socket is passed in.
    Listener listener(std::move(pServer));
    EXPECT_EQ(std::to_string(socket.address().port()), listener.endPoint());
    listener.start();
    listener.stop();

    try
    {
        // Braces are needed: with parentheses this line would declare a function and construct
        // nothing.
        Listener none{std::unique_ptr<Tarvo::Net::HTTPServer>()};
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const Tarvo::NullPointerException& exc)
    {
        // Position 0 means the message begins with the checked expression; the file and line that
        // follow are left out of the comparison.
        EXPECT_EQ(0u, exc.message().find("_ptrServer.get() [in file ")) << exc.message();
    }
}

TEST(ListenerTest, EndpointOnlyListenerHasNoServer)
{
    Listener listener("example.com:8080");
    EXPECT_EQ("example.com:8080", listener.endPoint());
    EXPECT_EQ(nullptr, listener.server());
    // Without a server both calls must simply do nothing, and the fault setting below has no
    // factory to go to, so it still reads false.
    listener.start();
    listener.stop();
    listener.setFaultInBody(true);
    EXPECT_FALSE(listener.getFaultInBody());
}

} // namespace
