// One keep-alive request and reply through HTTPClientSession and HTTPServer
// over loopback, both in this process: the cost of the library's own path
// without an outside client.

#include "Tarvo/Net/HTTPClientSession.h"
#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Net/HTTPRequestHandler.h"
#include "Tarvo/Net/HTTPRequestHandlerFactory.h"
#include "Tarvo/Net/HTTPResponse.h"
#include "Tarvo/Net/HTTPServer.h"
#include "Tarvo/Net/HTTPServerRequest.h"
#include "Tarvo/Net/HTTPServerResponse.h"
#include "Tarvo/Net/ServerSocket.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace Tarvo::Net;

// Reads a body in blocks, as a real consumer would; a character iterator
// would cost more than the library does.
void readBody(std::istream& in, std::string& into)
{
    // The caller passes the same string on each iteration, so without this the replies would pile
    // up and the size check in roundTrip would fail.
    into.clear();
    char buffer[16384];
    // A short last block makes read() test false although bytes have arrived, so gcount() decides
    // whether they count. A body of 16400 bytes comes as 16384 and then 16; the next read yields 0
    // and ends the loop.
    while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0)
        into.append(buffer, static_cast<std::size_t>(in.gcount()));
}

class EchoHandler: public HTTPRequestHandler
{
public:
    void handleRequest(HTTPServerRequest& request, HTTPServerResponse& response) override
    {
        std::string body;
        readBody(request.stream(), body);
        // The reply uses the framing of the request, so each benchmark variant measures one
        // framing in both directions. The body has been read in full by now, which is why its
        // length is known.
        response.setChunkedTransferEncoding(request.getChunkedTransferEncoding());
        if (!request.getChunkedTransferEncoding())
            response.setContentLength(static_cast<std::streamsize>(body.size()));
        response.send() << body;
    }
};

class EchoFactory: public HTTPRequestHandlerFactory
{
public:
    HTTPRequestHandler* createRequestHandler(const HTTPServerRequest&) override { return new EchoHandler; }
};

void roundTrip(benchmark::State& state, bool chunked)
{
    // Port 0 lets the system pick a free port; the client learns it from server.port().
    HTTPServer server(HTTPRequestHandlerFactory::Ptr(new EchoFactory), ServerSocket(SocketAddress("127.0.0.1", 0)),
                      new HTTPServerParams);
    server.start();
    HTTPClientSession session("127.0.0.1", server.port());
    session.setKeepAlive(true);
    const std::string body(static_cast<std::size_t>(state.range(0)), 'x');
    std::string reply;
    for (auto _: state)
    {
        HTTPRequest request(HTTPRequest::HTTP_POST, "/echo", HTTPMessage::HTTP_1_1);
        if (chunked)
            request.setChunkedTransferEncoding(true);
        else
            request.setContentLength(static_cast<std::streamsize>(body.size()));
        session.sendRequest(request) << body;
        HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        // Reading the reply to its end leaves the kept-alive connection ready for the next
        // request.
        readBody(in, reply);
        if (reply.size() != body.size())
        {
            state.SkipWithError("reply differs from the request");
            break;
        }
    }
    // Each body travels out and back, hence the factor 2: 16384 bytes count as 32768 per
    // iteration.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0) * 2);
    server.stop();
}

} // namespace

// Real time is measured because the server works in other threads, whose CPU time the benchmark
// thread's own clock would miss.
BENCHMARK_CAPTURE(roundTrip, length, false)->Arg(16)->Arg(16384)->Arg(1 << 20)->UseRealTime();
BENCHMARK_CAPTURE(roundTrip, chunked, true)->Arg(16)->Arg(16384)->Arg(1 << 20)->UseRealTime();

BENCHMARK_MAIN();
