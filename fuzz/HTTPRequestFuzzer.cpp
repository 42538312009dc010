// Bytes sent as a request to a TarvoNet HTTPServer on a loopback connection,
// one connection per input: the server reads the header, picks a handler and
// lets it read the body and reply, for as many keep-alive requests as the
// input holds. The server must answer or close within its timeouts; a reply
// that takes longer than a few seconds is a hang.
//
// The handlers, chosen by path: /echo reads the body and returns it with a
// Content-Length, /chunked returns it in chunks, /throw fails after reading a
// little, /half sends the header and then fails; everything else gets 404
// from the factory's null result.

#include "LoopbackClient.h"

#include "Tarvo/Exception.h"
#include "Tarvo/Net/HTTPRequestHandler.h"
#include "Tarvo/Net/HTTPRequestHandlerFactory.h"
#include "Tarvo/Net/HTTPServer.h"
#include "Tarvo/Net/HTTPServerParams.h"
#include "Tarvo/Net/HTTPServerRequest.h"
#include "Tarvo/Net/HTTPServerResponse.h"
#include "Tarvo/Net/ServerSocket.h"
#include "Tarvo/Net/SocketAddress.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

using namespace Tarvo::Net;

namespace {

std::string readBody(HTTPServerRequest& request, std::size_t most)
{
    std::string body;
    char buffer[4096];
    std::istream& in = request.stream();
    while (body.size() < most && in.read(buffer, sizeof(buffer)).gcount() > 0)
        body.append(buffer, static_cast<std::size_t>(in.gcount()));
    return body;
}

class FuzzHandler: public HTTPRequestHandler
{
public:
    explicit FuzzHandler(int kind): _kind(kind) {}

    void handleRequest(HTTPServerRequest& request, HTTPServerResponse& response) override
    {
        // Every header field, so that what the parser stored is read.
        std::string seen = request.getMethod() + request.getURI() + request.getVersion();
        for (const auto& field : request)
            seen += field.first + field.second;
        switch (_kind)
        {
        case 0:
        {
            const std::string body = readBody(request, 1 << 20);
            response.setContentType("application/octet-stream");
            response.sendBuffer(body.data(), body.size());
            break;
        }
        case 1:
        {
            const std::string body = readBody(request, 1 << 20);
            response.setChunkedTransferEncoding(true);
            std::ostream& out = response.send();
            for (std::size_t i = 0; i < body.size(); i += 100)
                out << body.substr(i, 100) << std::flush;
            out << seen.size();
            break;
        }
        case 2:
            readBody(request, 10);
            throw Tarvo::RuntimeException("handler failed");
        default:
        {
            response.setContentLength(1000);
            response.send() << "partial" << std::flush;
            throw Tarvo::RuntimeException("handler failed after the header");
        }
        }
    }

private:
    int _kind;
};

class FuzzFactory: public HTTPRequestHandlerFactory
{
public:
    HTTPRequestHandler* createRequestHandler(const HTTPServerRequest& request) override
    {
        const std::string& uri = request.getURI();
        if (uri.rfind("/echo", 0) == 0) return new FuzzHandler(0);
        if (uri.rfind("/chunked", 0) == 0) return new FuzzHandler(1);
        if (uri.rfind("/throw", 0) == 0) return new FuzzHandler(2);
        if (uri.rfind("/half", 0) == 0) return new FuzzHandler(3);
        return nullptr;
    }
};

// Started at the first input and left running: stopping it at exit would
// only slow each run down.
HTTPServer& server()
{
    static HTTPServer* pServer = [] {
        HTTPServerParams::Ptr pParams(new HTTPServerParams);
        pParams->setMaxThreads(4);
        pParams->setMaxQueued(16);
        pParams->setTimeout(HTTPServerParams::Duration(500));
        pParams->setKeepAliveTimeout(HTTPServerParams::Duration(500));
        pParams->setStopTimeout(HTTPServerParams::Duration(500));
        pParams->setMaxHeaderSize(4096);
        pParams->setMaxBodySize(64 * 1024);
        ServerSocket socket(SocketAddress("127.0.0.1", 0));
        auto* p = new HTTPServer(HTTPRequestHandlerFactory::Ptr(new FuzzFactory), socket, pParams);
        p->start();
        return p;
    }();
    return *pServer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string request(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<Tarvo::Fuzz::LoopbackClient> ptrClient;
    for (int attempt = 0; !ptrClient; ++attempt)
    {
        try
        {
            ptrClient.reset(new Tarvo::Fuzz::LoopbackClient(server().port()));
        }
        catch (const Tarvo::IOException& e)
        {
            // Not the server's fault: this process may run out of local ports.
            if (attempt == 50)
            {
                std::cerr << "cannot connect to the server: " << e.displayText() << std::endl;
                std::abort();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    Tarvo::Fuzz::LoopbackClient& client = *ptrClient;
    // A server that stops reading (after an error reply) may leave part of
    // the input unsent; that is its right.
    client.send(request, Tarvo::Fuzz::LoopbackClient::Duration(2000));
    client.shutdownSend();
    std::string reply;
    if (!client.receiveAll(reply, Tarvo::Fuzz::LoopbackClient::Duration(5000)))
    {
        std::cerr << "the server neither answered nor closed the connection within 5 s" << std::endl;
        std::abort();
    }
    // A reset, not a close: the server closed first, and this spares it a
    // connection in TIME_WAIT for every input, which would use up the ports.
    client.close(true);
    return 0;
}
