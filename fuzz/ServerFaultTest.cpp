// A TarvoNet HTTPServer on loopback against clients that misbehave: slow
// headers, bodies beyond the limit, disconnects in the middle of a request
// or of a chunked reply, broken framing and garbage. After each, the server
// must still serve a normal request, and it must stop cleanly at the end.

#include "HostileDocuments.h"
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

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Tarvo::Net;
using Tarvo::Fuzz::LoopbackClient;
using Duration = LoopbackClient::Duration;

namespace {

// What the handlers saw, for the tests to wait on.
struct Observations
{
    std::mutex              mutex;
    std::condition_variable changed;
    int                     brokenReplies = 0; // chunked replies that failed to write

    void noteBrokenReply()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++brokenReplies;
        changed.notify_all();
    }

    bool waitForBrokenReply(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return brokenReplies > 0; });
    }
};

// /echo returns the body; /stream writes a long chunked reply; /throw fails.
class FaultHandler: public HTTPRequestHandler
{
public:
    FaultHandler(const std::string& uri, Observations& observations): _uri(uri), _observations(observations) {}

    void handleRequest(HTTPServerRequest& request, HTTPServerResponse& response) override
    {
        if (_uri == "/stream")
        {
            response.setChunkedTransferEncoding(true);
            std::ostream& out = response.send();
            const std::string piece(16 * 1024, 'x');
            try
            {
                // Far more than the socket buffers hold: the client that
                // vanishes is noticed while this still writes.
                for (int i = 0; i < 64 * 1024; ++i)
                    out << piece << std::flush;
            }
            catch (...)
            {
                _observations.noteBrokenReply();
                throw;
            }
            return;
        }
        if (_uri == "/throw")
            throw Tarvo::RuntimeException("handler failed");
        std::string body;
        char buffer[4096];
        std::istream& in = request.stream();
        while (in.read(buffer, sizeof(buffer)).gcount() > 0)
            body.append(buffer, static_cast<std::size_t>(in.gcount()));
        response.setContentType("text/plain");
        response.sendBuffer(body.data(), body.size());
    }

private:
    std::string   _uri;
    Observations& _observations;
};

class FaultFactory: public HTTPRequestHandlerFactory
{
public:
    explicit FaultFactory(Observations& observations): _observations(observations) {}

    HTTPRequestHandler* createRequestHandler(const HTTPServerRequest& request) override
    {
        const std::string& uri = request.getURI();
        if (uri == "/echo" || uri == "/stream" || uri == "/throw")
            return new FaultHandler(uri, _observations);
        return nullptr;
    }

private:
    Observations& _observations;
};

// Short timeouts, so that a client that stalls is dropped quickly (yet long
// enough for a loaded ThreadSanitizer build, where the first request of a
// fresh server took up to a second); limits small enough to reach with
// little data.
HTTPServerParams::Ptr faultParams(Duration timeout)
{
    HTTPServerParams::Ptr p(new HTTPServerParams);
    p->setMaxThreads(64);
    p->setMaxQueued(256);
    p->setTimeout(timeout);
    p->setKeepAliveTimeout(timeout);
    p->setStopTimeout(Duration(1000));
    p->setMaxHeaderSize(16 * 1024);
    p->setMaxBodySize(64 * 1024);
    return p;
}

class ServerFaultTest: public testing::Test
{
protected:
    void SetUp() override { startServer(Duration(5000)); }

    void startServer(Duration timeout) { startServer(faultParams(timeout)); }

    void startServer(HTTPServerParams::Ptr pParams)
    {
        if (_ptrServer)
            _ptrServer->stop();
        _ptrServer.reset(new HTTPServer(HTTPRequestHandlerFactory::Ptr(new FaultFactory(_observations)),
                                        ServerSocket(SocketAddress("127.0.0.1", 0)), pParams));
        _ptrServer->start();
    }

    void TearDown() override
    {
        // Every test ends with the server still answering, then stopping cleanly.
        expectServes();
        const auto start = std::chrono::steady_clock::now();
        _ptrServer->stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(0, _ptrServer->currentThreads());
        _ptrServer.reset();
    }

    unsigned short port() const { return _ptrServer->port(); }

    /// One request on a fresh connection; the whole reply, up to the close.
    std::string exchange(const std::string& request, Duration timeout = Duration(5000))
    {
        LoopbackClient client(port());
        client.send(request);
        client.shutdownSend();
        std::string reply;
        EXPECT_TRUE(client.receiveAll(reply, timeout)) << "no end of the reply within " << timeout.count() << " ms";
        return reply;
    }

    /// A normal request gets its answer.
    void expectServes(Duration timeout = Duration(5000))
    {
        const std::string reply = exchange("POST /echo HTTP/1.1\r\nHost: h\r\nConnection: close\r\n"
                                           "Content-Length: 5\r\n\r\nhello", timeout);
        EXPECT_EQ(0u, reply.find("HTTP/1.1 200 OK\r\n")) << reply;
        EXPECT_EQ(reply.size() - 5, reply.find("hello")) << reply;
    }

    static std::string statusLine(const std::string& reply)
    {
        return reply.substr(0, reply.find("\r\n"));
    }

    Observations                _observations;
    std::unique_ptr<HTTPServer> _ptrServer;
};

} // namespace

// 200 connections that send their header a byte at a time hold no worker:
// with the server's ordinary parameters (16 workers, a 60 s read timeout)
// a normal request is still answered within 2 s while they drip on, and
// they are neither served nor dropped before their header is complete.
// (The bytes come every 100 ms, not every second: the fault, slow clients
// holding the workers, shows all the same.)
TEST_F(ServerFaultTest, SlowHeaderClientsDoNotStopANormalRequest)
{
    startServer(HTTPServerParams::Ptr(new HTTPServerParams));
    const int SLOW = 200;
    const std::string header = "GET /echo HTTP/1.1\r\nHost: slow\r\nX-Pad: aaaaaaaaaaaaaaaaaaaa\r\n\r\n";
    std::vector<std::unique_ptr<LoopbackClient>> slow;
    for (int i = 0; i < SLOW; ++i)
    {
        slow.emplace_back(new LoopbackClient(port()));
        slow.back()->send(header.substr(0, 1));
    }
    std::atomic<bool> done(false);
    std::thread dripper([&] {
        // One more byte per connection every 100 ms, for as long as the test runs.
        for (std::size_t sent = 1; sent < header.size() - 1 && !done; ++sent)
        {
            for (int waited = 0; waited < 10 && !done; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (auto& c : slow)
                c->send(header.substr(sent, 1), Duration(10));
        }
    });

    const auto start = std::chrono::steady_clock::now();
    expectServes(Duration(2000));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(2));
    done = true;
    dripper.join();
    EXPECT_EQ(0, _ptrServer->refusedConnections());
    // Still waiting for the rest of their header: nothing came back yet.
    int open = 0;
    for (auto& c : slow)
        open += c->closedByPeer(Duration(0)) ? 0 : 1;
    EXPECT_EQ(SLOW, open);
}

// 200 kept connections that went quiet after one request hold no worker
// either: a normal request is answered within 2 s, and each quiet one is
// answered when it sends again.
TEST_F(ServerFaultTest, IdleKeptConnectionsDoNotStopANormalRequest)
{
    startServer(HTTPServerParams::Ptr(new HTTPServerParams));
    const int IDLE = 200;
    const std::string request = "POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\n\r\nidle";
    std::vector<std::unique_ptr<LoopbackClient>> idle;
    for (int i = 0; i < IDLE; ++i)
    {
        idle.emplace_back(new LoopbackClient(port()));
        std::string reply;
        ASSERT_TRUE(idle.back()->send(request));
        ASSERT_TRUE(idle.back()->receiveUntil(reply, "\r\n\r\nidle", Duration(5000))) << "connection " << i;
    }

    const auto start = std::chrono::steady_clock::now();
    expectServes(Duration(2000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    for (auto& c : idle)
    {
        std::string reply;
        ASSERT_TRUE(c->send(request));
        EXPECT_TRUE(c->receiveUntil(reply, "\r\n\r\nidle", Duration(5000)));
        EXPECT_EQ(0u, reply.find("HTTP/1.1 200 OK\r\n")) << reply;
    }
    EXPECT_EQ(0, _ptrServer->refusedConnections());
}

// 200 clients that send the start of a header and all go away at once leave
// nothing to answer: none of them may take a worker or a place in the queue
// from the next client.
TEST_F(ServerFaultTest, ClientsLeavingMidHeaderTakeNoPlace)
{
    // One worker and one place in the queue, so that any that were handed on show.
    HTTPServerParams::Ptr pParams(new HTTPServerParams);
    pParams->setMaxThreads(1);
    pParams->setMaxQueued(1);
    startServer(pParams);
    const int LEAVING = 200;
    std::vector<std::unique_ptr<LoopbackClient>> leaving;
    for (int i = 0; i < LEAVING; ++i)
    {
        leaving.emplace_back(new LoopbackClient(port()));
        ASSERT_TRUE(leaving.back()->send("GET /echo HT"));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (_ptrServer->totalConnections() < LEAVING && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(LEAVING, _ptrServer->totalConnections());
    leaving.clear();
    expectServes();
    EXPECT_EQ(0, _ptrServer->refusedConnections());
}

TEST_F(ServerFaultTest, BodyOverTheLimitGets413WhileTheClientStillSends)
{
    // Announced: refused from the header, before any body byte is read.
    EXPECT_EQ("HTTP/1.1 413 Request Entity Too Large",
              statusLine(exchange("POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 1073741824\r\n\r\nabc")));

    // Streamed in chunks: refused once the limit is passed; the server reads
    // on only briefly and does not take the rest.
    LoopbackClient client(port());
    ASSERT_TRUE(client.send("POST /echo HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"));
    const std::string chunk = "4000\r\n" + std::string(0x4000, 'b') + "\r\n";
    std::string reply;
    std::size_t sent = 0;
    const std::size_t MOST = 64u << 20;
    while (sent < MOST && reply.empty() && client.send(chunk, Duration(2000)))
    {
        sent += chunk.size();
        client.receiveUntil(reply, "\r\n", Duration(0));
    }
    client.receiveUntil(reply, "\r\n\r\n", Duration(3000));
    EXPECT_EQ("HTTP/1.1 413 Request Entity Too Large", statusLine(reply));
    EXPECT_LT(sent, 8u << 20) << "the server took " << sent << " bytes before refusing";
    EXPECT_TRUE(client.closedByPeer(Duration(3000)));
}

TEST_F(ServerFaultTest, DisconnectInTheMiddleOfARequest)
{
    for (bool reset : {false, true})
    {
        LoopbackClient client(port());
        client.send("POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 1000\r\n\r\nonly ten b");
        client.close(reset);
        expectServes();
    }
    // A header cut off in its middle.
    LoopbackClient client(port());
    client.send("GET /echo HTTP/1.1\r\nHo");
    client.close(true);
    expectServes();
}

TEST_F(ServerFaultTest, DisconnectInTheMiddleOfAChunkedReply)
{
    {
        LoopbackClient client(port());
        client.send("GET /stream HTTP/1.1\r\nHost: h\r\n\r\n");
        std::string reply;
        ASSERT_TRUE(client.receiveUntil(reply, "\r\n\r\n", Duration(5000)));
        EXPECT_EQ("HTTP/1.1 200 OK", statusLine(reply));
        EXPECT_NE(std::string::npos, reply.find("Transfer-Encoding: chunked"));
        client.close(true);
    }
    EXPECT_TRUE(_observations.waitForBrokenReply(std::chrono::seconds(5)))
        << "the handler went on writing to a closed connection";
    expectServes();
}

// The HTTP requests of the hostile table, each with the answer it must get;
// the connection is closed after each refusal.
TEST_F(ServerFaultTest, BrokenFramingIsRefusedAndTheConnectionClosed)
{
    const struct
    {
        const char* name;
        const char* status;
    } EXPECTED[] = {
        {"http-header-line-64k", "HTTP/1.1 431 Request Header Fields Too Large"},
        {"http-headers-10000", "HTTP/1.1 431 Request Header Fields Too Large"},
        {"http-garbage", "HTTP/1.1 400 Bad Request"},
        {"http-content-length-huge", "HTTP/1.1 400 Bad Request"},
        {"http-content-length-twice", "HTTP/1.1 400 Bad Request"},
        {"http-chunked-and-length", "HTTP/1.1 400 Bad Request"},
        {"http-chunk-size-64-hex-digits", "HTTP/1.1 400 Bad Request"},
    };
    for (const auto& e : EXPECTED)
    {
        SCOPED_TRACE(e.name);
        // The client keeps its side open: the server must close on its own.
        LoopbackClient client(port());
        const auto start = std::chrono::steady_clock::now();
        client.send(Tarvo::Fuzz::hostileDocument(e.name).bytes, Duration(2000));
        std::string reply;
        EXPECT_TRUE(client.receiveAll(reply, Duration(3000))) << "the connection stayed open";
        EXPECT_EQ(e.status, statusLine(reply)) << "after " << std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start).count() << " ms";
        EXPECT_EQ(std::string::npos, reply.find("HTTP/1.1 200")) << "a part of the request was served";
    }
}

// A handler that fails ends its request with 500; the request pipelined
// behind it on the same connection is still answered.
TEST_F(ServerFaultTest, RequestBehindAFailedOneIsServed)
{
    const std::string reply = exchange(Tarvo::Fuzz::hostileDocument("http-pipelined-after-error").bytes);
    EXPECT_EQ("HTTP/1.1 500 Internal Server Error", statusLine(reply));
    EXPECT_NE(std::string::npos, reply.find("HTTP/1.1 200 OK", 10)) << reply;
}
