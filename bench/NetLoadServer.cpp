// The load-test server for bench/net-wrk: an HTTPServer on 127.0.0.1 with a
// trivial handler, driven from outside by wrk.
//
//     NetLoadServer [port [threads]]
//
// Prints "listening on http://127.0.0.1:PORT/" once it accepts connections,
// and stops cleanly on SIGINT or SIGTERM.

#include "Tarvo/Net/HTTPRequestHandler.h"
#include "Tarvo/Net/HTTPRequestHandlerFactory.h"
#include "Tarvo/Net/HTTPServer.h"
#include "Tarvo/Net/HTTPServerRequest.h"
#include "Tarvo/Net/HTTPServerResponse.h"
#include "Tarvo/Net/ServerSocket.h"

#include <csignal>
#include <cstdlib>
#include <iostream>

#include <pthread.h>

namespace {

using namespace Tarvo::Net;

class HelloHandler: public HTTPRequestHandler
{
public:
    void handleRequest(HTTPServerRequest&, HTTPServerResponse& response) override
    {
        static const char body[] = "Hello, world\n";
        response.setContentType("text/plain");
        response.sendBuffer(body, sizeof(body) - 1);
    }
};

class HelloFactory: public HTTPRequestHandlerFactory
{
public:
    HTTPRequestHandler* createRequestHandler(const HTTPServerRequest&) override { return new HelloHandler; }
};

} // namespace

int main(int argc, char** argv)
{
    const unsigned short port = argc > 1 ? static_cast<unsigned short>(std::atoi(argv[1])) : 0;
    const int threads = argc > 2 ? std::atoi(argv[2]) : HTTPServerParams::DEFAULT_MAX_THREADS;

    // Block the stop signals before any thread starts, so that only sigwait
    // below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try
    {
        HTTPServerParams::Ptr pParams(new HTTPServerParams);
        pParams->setMaxThreads(threads);
        HTTPServer server(HTTPRequestHandlerFactory::Ptr(new HelloFactory),
                          ServerSocket(SocketAddress("127.0.0.1", port), 256), pParams);
        server.start();
        std::cout << "listening on http://127.0.0.1:" << server.port() << "/" << std::endl;
        int received = 0;
        sigwait(&signals, &received);
        server.stop();
    }
    catch (const Tarvo::Exception& exc)
    {
        std::cerr << "NetLoadServer: " << exc.displayText() << std::endl;
        return 1;
    }
    return 0;
}
