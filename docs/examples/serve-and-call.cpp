// Serving an object over SOAP with the Listener, and calling it through a
// proxy: the interface, the names its calls travel under, the object, the
// server's skeleton and the client's proxy.
#include "Tarvo/Exception.h"
#include "Tarvo/Net/HTTPServerParams.h"
#include "Tarvo/Net/ServerSocket.h"
#include "Tarvo/Net/SocketAddress.h"
#include "Tarvo/Remoting/MethodSignature.h"
#include "Tarvo/Remoting/ORB.h"
#include "Tarvo/Remoting/Proxy.h"
#include "Tarvo/Remoting/RemoteObject.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/Skeleton.h"
#include "Tarvo/Remoting/Wrenlet/Listener.h"
#include "Tarvo/Remoting/Wrenlet/TransportFactory.h"

#include <iostream>
#include <string>

namespace {

/// The interface: objects of type "Greeter".
class Greeter: public Tarvo::Remoting::RemoteObject
{
public:
    explicit Greeter(const std::string& objectId): RemoteObject("Greeter", objectId) {}
    virtual std::string greet(const std::string& name, int times) = 0;
};

/// The call's name and its parameters' names, as both ends send them.
const Tarvo::Remoting::MethodSignature& greetSignature()
{
    static const Tarvo::Remoting::MethodSignature signature{"greet", {"name", "times"}};
    return signature;
}

/// What the server runs; an exception becomes a SOAP fault.
class GreeterImpl: public Greeter
{
public:
    using Greeter::Greeter;

    std::string greet(const std::string& name, int times) override
    {
        if (times < 1) throw Tarvo::InvalidArgumentException("times must be at least 1");
        std::string text;
        for (int i = 0; i < times; ++i) text += (i ? " " : "") + std::string("hello, ") + name;
        return text;
    }
};

/// Calls on the server reach the object through its skeleton.
class GreeterSkeleton: public Tarvo::Remoting::Skeleton
{
public:
    GreeterSkeleton() { addMethod(greetSignature(), &Greeter::greet); }
};

/// The client's stand-in for the remote object.
class GreeterProxy: public Tarvo::Remoting::Proxy
{
public:
    explicit GreeterProxy(const std::string& uri): Proxy(uri, "soap", "Greeter") {}
    std::string greet(const std::string& name, int times)
    {
        return invoke<std::string>(greetSignature(), name, times);
    }
};

} // namespace

int main()
{
    using namespace Tarvo;

    // The server: a listener on a free loopback port, registered with the
    // ORB, then the object through it.
    Net::ServerSocket socket(Net::SocketAddress("127.0.0.1", 0), 64);
    auto* pListener = new Remoting::Wrenlet::Listener(socket, true, new Net::HTTPServerParams);
    Remoting::ORB& orb = Remoting::ORB::instance();
    const std::string listenerId = orb.registerListener(pListener);
    orb.registerObject(new GreeterImpl("greeter"), new GreeterSkeleton, listenerId);
    pListener->start();

    // The client: the "soap" transport, then a proxy for the object's URL.
    Remoting::Wrenlet::TransportFactory::registerFactory(true, true);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(socket.address().port()) + "/soap/Greeter/greeter";
    int status = 0;
    {
        GreeterProxy greeter(url);
        const std::string text = greeter.greet("world", 2);
        std::cout << text << "\n";
        if (text != "hello, world hello, world") status = 1;
        try
        {
            greeter.greet("nobody", 0);
            status = 1;
        }
        catch (const Remoting::RemoteException& exc)
        {
            std::cout << "fault: " << exc.message() << "\n";
        }
    }
    Remoting::Wrenlet::TransportFactory::unregisterFactory();
    pListener->stop();
    orb.unregisterListener(listenerId);
    return status;
}
