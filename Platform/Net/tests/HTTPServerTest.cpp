#include "Tarvo/Net/HTTPServer.h"

#include "TestSupport.h"
#include "Tarvo/Net/HTTPClientSession.h"
#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Net/HTTPResponse.h"
#include "Tarvo/Net/NetException.h"
#include "Tarvo/Net/ServerSocket.h"

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Tarvo::Net;
using namespace Tarvo::Net::Test;

namespace {

// A body larger than every buffer on the way, with a pattern that shows a
// lost or repeated piece.
std::string largeBody(std::size_t size)
{
    std::string body;
    body.reserve(size);
    for (std::size_t i = 0; body.size() < size; ++i)
        body.append(std::to_string(i)).append(",");
    body.resize(size);
    return body;
}

// Echoes the request body with the framing the request's "X-Reply" field asks for.
void echo(HTTPServerRequest& request, HTTPServerResponse& response)
{
    const std::string body = readAll(request.stream());
    response.setContentType("text/plain");
    if (request.get("X-Reply", "") == "chunked")
    {
        response.setChunkedTransferEncoding(true);
        response.send() << body;
    }
    else
    {
        response.sendBuffer(body.data(), body.size());
    }
}

} // namespace

struct Exchange
{
    const char* name;
    const char* method;
    bool requestChunked;
    bool replyChunked;
    std::size_t size;
};

// A case prints as its name, in failure messages and in ctest names.
void PrintTo(const Exchange& c, std::ostream* os)
{
    *os << c.name;
}

class HTTPServerExchangeTest: public testing::TestWithParam<Exchange> {};

// Bodies go both ways intact with either framing, and the reply says the
// framing the handler chose.
TEST_P(HTTPServerExchangeTest, BodyArrivesIntactBothWays)
{
    const Exchange& c = GetParam();
    TestServer server(echo);
    HTTPClientSession session("127.0.0.1", server.port());
    const std::string body = largeBody(c.size);
    HTTPRequest request(c.method, "/echo?x=1", HTTPMessage::HTTP_1_1);
    request.set("X-Reply", c.replyChunked ? "chunked" : "length");
    if (c.requestChunked)
        request.setChunkedTransferEncoding(true);
    else
        request.setContentLength(static_cast<std::streamsize>(body.size()));
    session.sendRequest(request) << body;
    HTTPResponse response;
    std::istream& in = session.receiveResponse(response);
    EXPECT_EQ(HTTPResponse::HTTP_OK, response.getStatus());
    EXPECT_EQ("OK", response.getReason());
    EXPECT_EQ("text/plain", response.getContentType());
    EXPECT_EQ(c.replyChunked, response.getChunkedTransferEncoding());
    EXPECT_EQ(c.replyChunked ? HTTPMessage::UNKNOWN_CONTENT_LENGTH : static_cast<std::streamsize>(body.size()),
              response.getContentLength());
    EXPECT_EQ(body, readAll(in));
}

INSTANTIATE_TEST_SUITE_P(Framings, HTTPServerExchangeTest, testing::Values(
    Exchange{"GetEmpty", "GET", false, false, 0},
    Exchange{"GetEmptyChunkedReply", "GET", false, true, 0},
    Exchange{"PostLengthLength", "POST", false, false, 200000},
    Exchange{"PostLengthChunked", "POST", false, true, 200000},
    Exchange{"PostChunkedLength", "POST", true, false, 200000},
    Exchange{"PostChunkedChunked", "POST", true, true, 200000},
    Exchange{"PutSmallChunked", "PUT", true, true, 5}),
    [](const testing::TestParamInfo<Exchange>& i) { return std::string(i.param.name); });

// The handler sees the request as sent: method, target, version, fields,
// and the client's address.
TEST(HTTPServerTest, HandlerSeesTheRequest)
{
    std::string seen;
    TestServer server([&seen](HTTPServerRequest& request, HTTPServerResponse& response) {
        seen = request.getMethod() + " " + request.getURI() + " " + request.getVersion() + " "
            + request.get("x-custom") + " " + request.getHost() + " " + request.clientAddress().host() + " "
            + request.serverAddress().toString();
        response.sendBuffer("ok", 2);
    });
    HTTPClientSession session("127.0.0.1", server.port());
    HTTPRequest request(HTTPRequest::HTTP_DELETE, "/a/b%20c?q=1&r", HTTPMessage::HTTP_1_1);
    request.set("X-Custom", "value with spaces");
    session.sendRequest(request);
    HTTPResponse response;
    EXPECT_EQ("ok", readAll(session.receiveResponse(response)));
    const std::string port = std::to_string(server.port());
    EXPECT_EQ("DELETE /a/b%20c?q=1&r HTTP/1.1 value with spaces 127.0.0.1:" + port + " 127.0.0.1 127.0.0.1:" + port, seen);
}

// An HTTP/1.0 client cannot take chunks: a handler asking for them sends a
// body ended by closing the connection.
TEST(HTTPServerTest, HTTP10RequestGetsANonChunkedReply)
{
    TestServer server([](HTTPServerRequest& request, HTTPServerResponse& response) {
        const std::string body = readAll(request.stream());
        response.setChunkedTransferEncoding(true);
        response.send() << "echo:" << body;
    });
    RawConnection connection(server.port());
    connection.send("POST /x HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc");
    const std::string reply = connection.receiveAll();
    EXPECT_EQ("HTTP/1.0 200 OK", statusLine(reply));
    EXPECT_EQ(std::string::npos, reply.find("chunked")) << reply;
    EXPECT_EQ("echo:abc", rawBody(reply));
}

// A handler that sends nothing gives an empty 200 with Content-Length 0.
TEST(HTTPServerTest, SilentHandlerGivesEmptyOK)
{
    TestServer server([](HTTPServerRequest&, HTTPServerResponse&) {});
    HTTPClientSession session("127.0.0.1", server.port());
    HTTPRequest request;
    session.sendRequest(request);
    HTTPResponse response;
    EXPECT_EQ("", readAll(session.receiveResponse(response)));
    EXPECT_EQ(HTTPResponse::HTTP_OK, response.getStatus());
    EXPECT_EQ(0, response.getContentLength());
}

// One connection carries requests up to the limit; the last of them is told
// the connection closes, and the client opens a new one for the next.
TEST(HTTPServerTest, KeepAliveReusesTheConnectionUpToTheLimit)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxKeepAliveRequests(3);
    std::vector<unsigned short> ports;
    TestServer server([&ports](HTTPServerRequest& request, HTTPServerResponse& response) {
        ports.push_back(request.clientAddress().port());
        response.sendBuffer("x", 1);
    }, pParams);
    HTTPClientSession session("127.0.0.1", server.port());
    session.setKeepAlive(true);
    std::vector<bool> keepAlive;
    for (int i = 0; i < 5; ++i)
    {
        HTTPRequest request;
        session.sendRequest(request);
        HTTPResponse response;
        EXPECT_EQ("x", readAll(session.receiveResponse(response)));
        keepAlive.push_back(response.getKeepAlive());
    }
    ASSERT_EQ(5u, ports.size());
    EXPECT_EQ(ports[0], ports[1]);
    EXPECT_EQ(ports[0], ports[2]);
    EXPECT_NE(ports[2], ports[3]);
    EXPECT_EQ(ports[3], ports[4]);
    EXPECT_EQ((std::vector<bool>{true, true, false, true, true}), keepAlive);
}

// Fields of every size, few or many, come through intact in both directions
// on one kept connection, request after request: small headers after large
// ones and the other way round.
TEST(HTTPServerTest, HeaderFieldsOfAnySizeComeThroughOnAKeptConnection)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxHeaderSize(64 * 1024);
    TestServer server([](HTTPServerRequest& request, HTTPServerResponse& response) {
        for (const auto& field: request)
        {
            if (field.first.compare(0, 2, "X-") == 0)
                response.add("Echo-" + field.first.substr(2), field.second);
        }
        response.sendBuffer("x", 1);
    }, pParams);
    HTTPClientSession session("127.0.0.1", server.port());
    session.setKeepAlive(true);
    const std::size_t counts[] = {1, 200, 2, 1, 60, 0, 3};
    const std::size_t lengths[] = {5, 40, 9000, 1, 300, 0, 20};
    for (std::size_t round = 0; round < 7; ++round)
    {
        HTTPRequest request;
        std::map<std::string, std::string> sent;
        for (std::size_t i = 0; i < counts[round]; ++i)
        {
            const std::string name = "X-F" + std::to_string(round) + "-" + std::to_string(i);
            sent[name] = largeBody(lengths[round] + i);
            request.set(name, sent[name]);
        }
        session.sendRequest(request);
        HTTPResponse response;
        EXPECT_EQ("x", readAll(session.receiveResponse(response)));
        std::map<std::string, std::string> echoed;
        for (const auto& field: response)
        {
            if (field.first.compare(0, 5, "Echo-") == 0)
                echoed["X-" + field.first.substr(5)] = field.second;
        }
        EXPECT_TRUE(sent == echoed) << "round " << round;
    }
}

// Each request on a kept connection starts with a new response: what the
// handler set for the one before (status, reason, fields) is gone, and the
// request shows only its own start line and fields, as sent (a method
// Beast does not know, fields of one name in their order, the value
// without its surrounding spaces).
TEST(HTTPServerTest, KeptConnectionStartsEachExchangeAfresh)
{
    TestServer server([](HTTPServerRequest& request, HTTPServerResponse& response) {
        if (request.getURI() == "/first")
        {
            response.setStatusAndReason(HTTPResponse::HTTP_NOT_FOUND, "Gone Fishing");
            response.set("X-Once", "1");
        }
        std::string seen = request.getMethod() + " " + request.getURI() + " " + request.getVersion();
        for (const auto& field: request)
            seen += " " + field.first + "=" + field.second;
        response.sendBuffer(seen.data(), seen.size());
    });
    RawConnection connection(server.port());
    connection.send("POST /first HTTP/1.1\r\nHost: a\r\nX-Old: " + std::string(400, 'o')
                    + "\r\nContent-Length: 0\r\n\r\n"
                      "GET /second HTTP/1.1\r\nHost: b\r\n\r\n"
                      "PURGE /third?q HTTP/1.0\r\nX-A: 1\r\nHost: c\r\nx-a:  2 \r\n\r\n");
    const std::string reply = connection.receiveAll();
    const std::size_t second = reply.find("HTTP/1.1 200");
    ASSERT_NE(std::string::npos, second) << reply;
    EXPECT_EQ("HTTP/1.1 404 Gone Fishing", statusLine(reply));
    EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Length: 27\r\n\r\n"
              "GET /second HTTP/1.1 Host=b"
              "HTTP/1.0 200 OK\r\nContent-Length: 42\r\n\r\n"
              "PURGE /third?q HTTP/1.0 Host=c X-A=1 x-a=2",
              reply.substr(second));
}

// Between requests a connection may idle for the keep-alive timeout, not
// the (longer) read timeout.
TEST(HTTPServerTest, IdleKeepAliveConnectionClosesAfterItsTimeout)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setTimeout(std::chrono::seconds(60));
    pParams->setKeepAliveTimeout(std::chrono::milliseconds(100));
    TestServer server([](HTTPServerRequest&, HTTPServerResponse& response) { response.sendBuffer("x", 1); }, pParams);
    RawConnection connection(server.port());
    connection.send("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_EQ("x", rawBody(connection.receiveUntil("\r\n\r\nx")));
    EXPECT_TRUE(connection.closedByPeer());
}

// Keep-alive off in the parameters: every reply closes its connection.
TEST(HTTPServerTest, KeepAliveOffClosesAfterEachRequest)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setKeepAlive(false);
    TestServer server([](HTTPServerRequest&, HTTPServerResponse& response) { response.sendBuffer("x", 1); }, pParams);
    RawConnection connection(server.port());
    connection.send("GET / HTTP/1.1\r\nHost: a\r\n\r\nGET / HTTP/1.1\r\nHost: a\r\n\r\n");
    const std::string reply = connection.receiveAll();
    EXPECT_EQ("HTTP/1.1 200 OK", statusLine(reply));
    EXPECT_NE(std::string::npos, reply.find("Connection: close")) << reply;
    EXPECT_EQ("x", rawBody(reply)); // the second request is not served
}

// A body the handler leaves unread is skipped, and the connection goes on.
TEST(HTTPServerTest, UnreadBodyIsSkippedForTheNextRequest)
{
    std::vector<std::string> uris;
    TestServer server([&uris](HTTPServerRequest& request, HTTPServerResponse& response) {
        uris.push_back(request.getURI());
        response.sendBuffer("x", 1);
    });
    RawConnection connection(server.port());
    connection.send("POST /first HTTP/1.1\r\nHost: a\r\nContent-Length: 10\r\n\r\n0123456789"
                    "POST /second HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"
                    "GET /third HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    const std::string replies = connection.receiveAll();
    EXPECT_EQ((std::vector<std::string>{"/first", "/second", "/third"}), uris);
    EXPECT_EQ("HTTP/1.1 200 OK", statusLine(replies.substr(replies.rfind("HTTP/1.1"))));
}

struct Failure
{
    const char* name;
    std::function<void(HTTPServerRequest&, HTTPServerResponse&)> handler;
};

// A case prints as its name, in failure messages and in ctest names.
void PrintTo(const Failure& c, std::ostream* os)
{
    *os << c.name;
}

class HTTPServerHandlerFailureTest: public testing::TestWithParam<Failure> {};

// A handler that throws before any byte of its response went out gives 500,
// and the same worker serves the next request on the same connection.
TEST_P(HTTPServerHandlerFailureTest, Gives500AndServesOn)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxThreads(1);
    auto handler = GetParam().handler;
    TestServer server([handler](HTTPServerRequest& request, HTTPServerResponse& response) {
        if (request.getURI() == "/fail")
            handler(request, response);
        else
            response.sendBuffer("fine", 4);
    }, pParams);
    HTTPClientSession session("127.0.0.1", server.port());
    session.setKeepAlive(true);
    for (const char* uri: {"/fail", "/ok", "/fail", "/ok"})
    {
        SCOPED_TRACE(uri);
        HTTPRequest request(HTTPRequest::HTTP_GET, uri);
        session.sendRequest(request);
        HTTPResponse response;
        const std::string body = readAll(session.receiveResponse(response));
        if (std::string(uri) == "/fail")
        {
            EXPECT_EQ(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, response.getStatus());
            EXPECT_EQ("500 Internal Server Error\n", body);
        }
        else
        {
            EXPECT_EQ(HTTPResponse::HTTP_OK, response.getStatus());
            EXPECT_EQ("fine", body);
        }
    }
    EXPECT_EQ(1, server.server().currentThreads());
}

INSTANTIATE_TEST_SUITE_P(Handlers, HTTPServerHandlerFailureTest, testing::Values(
    Failure{"TarvoException", [](HTTPServerRequest&, HTTPServerResponse&) { throw Tarvo::DataException("bad"); }},
    Failure{"StdException", [](HTTPServerRequest&, HTTPServerResponse&) { throw std::runtime_error("bad"); }},
    Failure{"NotAnException", [](HTTPServerRequest&, HTTPServerResponse&) { throw 42; }},
    Failure{"AfterSendBeforeAnyByte", [](HTTPServerRequest&, HTTPServerResponse& response) {
        response.setChunkedTransferEncoding(true);
        response.send() << "partial";
        throw std::runtime_error("bad");
    }},
    Failure{"BodyBeyondContentLength", [](HTTPServerRequest&, HTTPServerResponse& response) {
        response.setContentLength(3);
        response.send() << "more than three";
    }}),
    [](const testing::TestParamInfo<Failure>& i) { return std::string(i.param.name); });

// Once part of the response is on the wire, a handler's exception can only
// end the connection; the server goes on with the next one.
TEST(HTTPServerTest, HandlerThrowingAfterBytesWentOutClosesTheConnection)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxThreads(1);
    TestServer server([](HTTPServerRequest& request, HTTPServerResponse& response) {
        response.setChunkedTransferEncoding(true);
        std::ostream& out = response.send();
        out << "partial";
        out.flush();
        if (request.getURI() == "/fail")
            throw std::runtime_error("bad");
    }, pParams);
    RawConnection connection(server.port());
    connection.send("GET /fail HTTP/1.1\r\nHost: a\r\n\r\n");
    const std::string reply = connection.receiveAll();
    EXPECT_EQ("HTTP/1.1 200 OK", statusLine(reply));
    EXPECT_EQ("7\r\npartial\r\n", rawBody(reply)); // no last chunk: the client sees the failure

    HTTPClientSession session("127.0.0.1", server.port());
    HTTPRequest request(HTTPRequest::HTTP_GET, "/ok");
    session.sendRequest(request);
    HTTPResponse response;
    EXPECT_EQ("partial", readAll(session.receiveResponse(response)));
}

// A chunked reply on the wire: one chunk per flush or full buffer, sizes in
// lower-case hex, never an empty chunk before the last, and the header once,
// whether it was flushed ahead of the body or not.
TEST(HTTPServerTest, ChunkedReplyBytesOnTheWire)
{
    const std::string block(8192, 'b');
    TestServer server([&block](HTTPServerRequest& request, HTTPServerResponse& response) {
        response.setChunkedTransferEncoding(true);
        std::ostream& out = response.send();
        const std::string& uri = request.getURI();
        if (uri == "/flushed")
        {
            out.flush();
            out << "abc";
            out.flush();
            out.flush();
            out << std::string(26, 'x');
        }
        else if (uri == "/large")
        {
            out << block << "tail";
        }
        else if (uri == "/flushed-empty")
        {
            out.flush();
        }
    });
    const std::string header = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"GET /flushed", header + "3\r\nabc\r\n1a\r\n" + std::string(26, 'x') + "\r\n0\r\n\r\n"},
        {"GET /large", header + "2000\r\n" + block + "\r\n4\r\ntail\r\n0\r\n\r\n"},
        {"GET /empty", header + "0\r\n\r\n"},
        {"GET /flushed-empty", header + "0\r\n\r\n"},
        {"HEAD /flushed", header},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.first);
        RawConnection connection(server.port());
        connection.send(c.first + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(c.second, connection.receiveAll());
    }
}

// A flush before any body byte commits the header: a slow body lets it out
// on its own, soon; a quick one takes it along. Either way the client gets
// the same reply, and a handler failing after the flush ends the connection.
TEST(HTTPServerTest, HeaderFlushedAheadOfTheBodyLeavesSoon)
{
    Gate gate;
    TestServer server([&gate](HTTPServerRequest& request, HTTPServerResponse& response) {
        response.setChunkedTransferEncoding(true);
        std::ostream& out = response.send();
        out.flush();
        if (request.getURI() == "/slow")
            gate.pass();
        if (request.getURI() == "/fail")
            throw std::runtime_error("bad");
        out << request.getURI();
    });
    RawConnection slow(server.port());
    slow.send("GET /slow HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    // Here while the handler still waits at the gate.
    const std::string header = slow.receiveUntil("\r\n\r\n");
    EXPECT_EQ("HTTP/1.1 200 OK", statusLine(header));
    gate.open();
    EXPECT_EQ("5\r\n/slow\r\n0\r\n\r\n", slow.receiveAll());

    RawConnection quick(server.port());
    quick.send("GET /quick HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    EXPECT_EQ("6\r\n/quick\r\n0\r\n\r\n", rawBody(quick.receiveAll()));

    RawConnection failing(server.port());
    failing.send("GET /fail HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_TRUE(failing.closedByPeer());
}

// No handler for the request: 404, and the connection serves on.
TEST(HTTPServerTest, NullHandlerGives404)
{
    TestServer server(HTTPRequestHandlerFactory::Ptr(new FunctionFactory([](const HTTPServerRequest& request) -> HTTPRequestHandler* {
        if (request.getURI() != "/known")
            return nullptr;
        return new FunctionHandler([](HTTPServerRequest&, HTTPServerResponse& response) { response.sendBuffer("known", 5); });
    })));
    HTTPClientSession session("127.0.0.1", server.port());
    session.setKeepAlive(true);
    HTTPRequest unknown(HTTPRequest::HTTP_POST, "/unknown");
    unknown.setContentLength(4);
    session.sendRequest(unknown) << "body";
    HTTPResponse response;
    EXPECT_EQ("404 Not Found\n", readAll(session.receiveResponse(response)));
    EXPECT_EQ(HTTPResponse::HTTP_NOT_FOUND, response.getStatus());
    EXPECT_EQ("Not Found", response.getReason());
    EXPECT_TRUE(response.getKeepAlive());
    HTTPRequest known(HTTPRequest::HTTP_GET, "/known");
    session.sendRequest(known);
    EXPECT_EQ("known", readAll(session.receiveResponse(response)));
}

// A body beyond the limit ends the request with 413, whether its length is
// announced (refused before the handler runs) or found while it streams.
TEST(HTTPServerTest, BodyBeyondTheLimitGives413)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxBodySize(1000);
    std::atomic<int> handled{0};
    std::atomic<std::size_t> read{0};
    TestServer server([&](HTTPServerRequest& request, HTTPServerResponse& response) {
        ++handled;
        std::string body;
        char buffer[100];
        while (request.stream().read(buffer, sizeof(buffer)) || request.stream().gcount() > 0)
        {
            body.append(buffer, static_cast<std::size_t>(request.stream().gcount()));
            read = body.size();
        }
        response.sendBuffer("read", 4);
    }, pParams);
    for (bool chunked: {false, true})
    {
        SCOPED_TRACE(chunked ? "chunked" : "content-length");
        HTTPClientSession session("127.0.0.1", server.port());
        HTTPRequest request(HTTPRequest::HTTP_POST, "/upload");
        if (chunked)
            request.setChunkedTransferEncoding(true);
        else
            request.setContentLength(1001);
        session.sendRequest(request) << std::string(1001, 'a');
        HTTPResponse response;
        EXPECT_EQ("413 Request Entity Too Large\n", readAll(session.receiveResponse(response)));
        EXPECT_EQ(HTTPResponse::HTTP_REQUEST_ENTITY_TOO_LARGE, response.getStatus());
        EXPECT_FALSE(response.getKeepAlive());
    }
    EXPECT_EQ(1, handled.load());            // only the chunked request reached the handler
    EXPECT_LE(read.load(), 1000u);           // and it never saw more than the limit

    // Exactly at the limit is fine.
    HTTPClientSession session("127.0.0.1", server.port());
    HTTPRequest request(HTTPRequest::HTTP_POST, "/upload");
    request.setContentLength(1000);
    session.sendRequest(request) << std::string(1000, 'a');
    HTTPResponse response;
    EXPECT_EQ("read", readAll(session.receiveResponse(response)));
    EXPECT_EQ(1000u, read.load());
}

struct BadRequest
{
    const char* name;
    std::string bytes;
    const char* statusLine;
};

// A case prints as its name, in failure messages and in ctest names.
void PrintTo(const BadRequest& c, std::ostream* os)
{
    *os << c.name;
}

class HTTPServerBadRequestTest: public testing::TestWithParam<BadRequest> {};

// Requests the server cannot serve get their status and a closed
// connection; the handler never runs.
TEST_P(HTTPServerBadRequestTest, IsAnsweredAndClosed)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxHeaderSize(1024);
    bool handled = false;
    TestServer server([&handled](HTTPServerRequest&, HTTPServerResponse&) { handled = true; }, pParams);
    RawConnection connection(server.port());
    connection.send(GetParam().bytes);
    const std::string reply = connection.receiveAll();
    EXPECT_EQ(GetParam().statusLine, statusLine(reply));
    EXPECT_NE(std::string::npos, reply.find("Connection: close")) << reply;
    EXPECT_FALSE(handled);
}

INSTANTIATE_TEST_SUITE_P(Requests, HTTPServerBadRequestTest, testing::Values(
    BadRequest{"HeaderBeyondLimit", "GET / HTTP/1.1\r\nHost: a\r\nX-Big: " + std::string(2000, 'b') + "\r\n\r\n",
               "HTTP/1.1 431 Request Header Fields Too Large"},
    BadRequest{"RequestLineBeyondLimit", "GET /" + std::string(2000, 'p') + " HTTP/1.1\r\n\r\n",
               "HTTP/1.1 431 Request Header Fields Too Large"},
    BadRequest{"NotHTTP", "HELLO THERE\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    BadRequest{"BadContentLength", "POST / HTTP/1.1\r\nContent-Length: 12x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    BadRequest{"TwoContentLengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
               "HTTP/1.1 400 Bad Request"},
    BadRequest{"FieldWithoutColon", "GET / HTTP/1.1\r\nHost a\r\n\r\n", "HTTP/1.1 400 Bad Request"}),
    [](const testing::TestParamInfo<BadRequest>& i) { return std::string(i.param.name); });

// A client that connects and sends nothing holds no worker, and is dropped
// after the read timeout.
TEST(HTTPServerTest, IdleClientIsDroppedAfterTheTimeout)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxThreads(1);
    pParams->setTimeout(std::chrono::milliseconds(200));
    TestServer server([](HTTPServerRequest&, HTTPServerResponse& response) { response.sendBuffer("x", 1); }, pParams);
    RawConnection idle(server.port());
    ASSERT_TRUE(waitUntil([&server] { return server.server().totalConnections() == 1; }));

    HTTPClientSession session("127.0.0.1", server.port());
    HTTPRequest request;
    session.sendRequest(request);
    HTTPResponse response;
    EXPECT_EQ("x", readAll(session.receiveResponse(response)));
    EXPECT_TRUE(idle.closedByPeer());
    EXPECT_EQ(1, server.server().currentThreads());
}

// Clients sending their headers slowly hold no worker and no queue place:
// with the default parameters and far more of them than both, a normal
// request is still served at once, and a slow header, once complete, too.
TEST(HTTPServerTest, SlowHeadersDoNotStopTheServer)
{
    TestServer server([](HTTPServerRequest& request, HTTPServerResponse& response) {
        response.sendBuffer(request.getURI().data(), request.getURI().size());
    }, new HTTPServerParams);
    const int slowCount = 200;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < slowCount; ++i)
    {
        slow.emplace_back(new RawConnection(server.port()));
        slow.back()->send("GET /slow HTTP/1.1\r\nHo");
    }
    ASSERT_TRUE(waitUntil([&server, slowCount] { return server.server().totalConnections() == slowCount; }));
    for (auto& connection: slow)
        connection->send("s");

    HTTPClientSession session("127.0.0.1", server.port());
    session.setTimeout(std::chrono::seconds(2));
    HTTPRequest request(HTTPRequest::HTTP_GET, "/normal");
    session.sendRequest(request);
    HTTPResponse response;
    EXPECT_EQ("/normal", readAll(session.receiveResponse(response)));
    EXPECT_EQ(0, server.server().refusedConnections());

    slow.front()->send("t: a\r\nConnection: close\r\n\r\n");
    EXPECT_EQ("/slow", rawBody(slow.front()->receiveAll()));
}

// Kept connections that idle between requests hold no worker: with far more
// of them than workers, each having done one request, a fresh client is
// served at once, and every idle one is still answered when it sends again.
TEST(HTTPServerTest, IdleKeptConnectionsDoNotStopTheServer)
{
    HTTPServerParams::Ptr pParams(new HTTPServerParams);
    pParams->setMaxThreads(4);
    TestServer server([](HTTPServerRequest& request, HTTPServerResponse& response) {
        response.sendBuffer(request.getURI().data(), request.getURI().size());
    }, pParams);
    const int idleCount = 64;
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < idleCount; ++i)
    {
        idle.emplace_back(new RawConnection(server.port()));
        idle.back()->send("GET /first HTTP/1.1\r\nHost: a\r\n\r\n");
        EXPECT_EQ("HTTP/1.1 200 OK", statusLine(idle.back()->receiveUntil("/first")));
    }

    HTTPClientSession session("127.0.0.1", server.port());
    session.setTimeout(std::chrono::seconds(2));
    HTTPRequest request(HTTPRequest::HTTP_GET, "/fresh");
    session.sendRequest(request);
    HTTPResponse response;
    EXPECT_EQ("/fresh", readAll(session.receiveResponse(response)));

    for (auto& connection: idle)
        connection->send("GET /again HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    for (auto& connection: idle)
        EXPECT_EQ("/again", rawBody(connection->receiveAll()));
    EXPECT_EQ(0, server.server().refusedConnections());
}

// A client that stops sending in the middle of a body makes the handler's
// read fail with a timeout, and the connection closes.
TEST(HTTPServerTest, StalledBodyTimesOut)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setTimeout(std::chrono::milliseconds(200));
    std::promise<std::string> error;
    TestServer server([&error](HTTPServerRequest& request, HTTPServerResponse&) {
        try
        {
            readAll(request.stream());
            error.set_value("nothing thrown");
        }
        catch (const Tarvo::Exception& exc)
        {
            error.set_value(exc.displayText());
            throw;
        }
    }, pParams);
    RawConnection connection(server.port());
    connection.send("POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 10\r\n\r\n01234");
    EXPECT_EQ("", connection.receiveAll());
    auto reported = error.get_future();
    ASSERT_EQ(std::future_status::ready, reported.wait_for(std::chrono::seconds(5)));
    EXPECT_EQ("Timeout: Timeout reading the request body", reported.get());
}

// A client waiting for "100 Continue" gets it when the handler reads the body.
TEST(HTTPServerTest, ExpectContinueIsAnsweredWhenTheBodyIsRead)
{
    TestServer server(echo);
    RawConnection connection(server.port());
    connection.send("POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\nExpect: 100-continue\r\n\r\n");
    EXPECT_EQ("HTTP/1.1 100 Continue\r\n\r\n", connection.receiveUntil("\r\n\r\n"));
    connection.send("abc");
    const std::string reply = connection.receiveUntil("abc");
    EXPECT_EQ("HTTP/1.1 200 OK", statusLine(reply));
    EXPECT_EQ("abc", rawBody(reply));
}

// A reply to HEAD carries the header the handler made, without the body.
TEST(HTTPServerTest, HeadReplyHasNoBody)
{
    TestServer server([](HTTPServerRequest&, HTTPServerResponse& response) { response.sendBuffer("hello", 5); });
    RawConnection connection(server.port());
    connection.send("HEAD / HTTP/1.1\r\nHost: a\r\n\r\nGET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    const std::string reply = connection.receiveAll();
    const std::size_t second = reply.find("HTTP/1.1 200 OK", 1);
    ASSERT_NE(std::string::npos, second) << reply;
    EXPECT_NE(std::string::npos, reply.substr(0, second).find("Content-Length: 5\r\n"));
    EXPECT_EQ("", rawBody(reply.substr(0, second)));
    EXPECT_EQ("hello", rawBody(reply.substr(second)));
}

// Requests beyond the free workers and the queue are answered with 503 and
// Retry-After; queued ones are served once a worker is free. A connection
// that asked nothing yet waits without a place in the queue.
TEST(HTTPServerTest, RequestsBeyondTheQueueAreRefused)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxThreads(1);
    pParams->setMaxQueued(1);
    Gate gate;
    TestServer server([&gate](HTTPServerRequest&, HTTPServerResponse& response) {
        gate.pass();
        response.sendBuffer("served", 6);
    }, pParams);
    RawConnection busy(server.port());
    busy.send("GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(gate.waitArrived(1));
    RawConnection queued(server.port());
    queued.send("GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(waitUntil([&server] { return server.server().queuedConnections() == 1; }));
    RawConnection silent(server.port());
    RawConnection refused(server.port());
    refused.send("POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\nabc");
    const std::string refusal = refused.receiveAll();
    EXPECT_EQ("HTTP/1.1 503 Service Unavailable", statusLine(refusal));
    EXPECT_NE(std::string::npos, refusal.find("\r\nRetry-After: 1\r\n")) << refusal;
    EXPECT_NE(std::string::npos, refusal.find("\r\nConnection: close\r\n")) << refusal;
    EXPECT_EQ("503 Service Unavailable\n", rawBody(refusal));
    gate.open();
    EXPECT_EQ("served", rawBody(busy.receiveAll()));
    EXPECT_EQ("served", rawBody(queued.receiveAll()));
    silent.send("GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    EXPECT_EQ("served", rawBody(silent.receiveAll()));
    EXPECT_EQ(1, server.server().refusedConnections());
    EXPECT_EQ(4, server.server().totalConnections());
    EXPECT_EQ(1, server.server().currentThreads());
}

// A header that arrives in one piece larger than the event loop's reads is
// read to its end, on a new connection and on a kept one.
TEST(HTTPServerTest, HeaderLargerThanOneReadIsServed)
{
    TestServer server([](HTTPServerRequest& request, HTTPServerResponse& response) {
        const std::string size = std::to_string(request.get("X-Large").size());
        response.sendBuffer(size.data(), size.size());
    }, new HTTPServerParams);
    const std::string request = "GET / HTTP/1.1\r\nHost: a\r\nX-Large: " + std::string(12000, 'v') + "\r\n\r\n";
    RawConnection connection(server.port());
    connection.send(request);
    EXPECT_EQ("12000", rawBody(connection.receiveUntil("12000")));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the connection idles on the loop
    connection.send(request);
    EXPECT_EQ("12000", rawBody(connection.receiveUntil("12000")));
}

// A kept connection keeps its connection while others wait for a worker:
// its reply stays keep-alive, the waiting one is served after it, and the
// kept one goes on with its next request.
TEST(HTTPServerTest, WaitingRequestDoesNotEndKeepAlive)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxThreads(1);
    pParams->setKeepAliveTimeout(std::chrono::seconds(60));
    Gate gate;
    TestServer server([&gate](HTTPServerRequest& request, HTTPServerResponse& response) {
        if (request.getURI() == "/hold")
            gate.pass();
        response.sendBuffer(request.getURI().data(), request.getURI().size());
    }, pParams);
    HTTPClientSession kept("127.0.0.1", server.port());
    kept.setKeepAlive(true);
    HTTPResponse response;
    HTTPRequest hold(HTTPRequest::HTTP_GET, "/hold");
    kept.sendRequest(hold).flush();
    ASSERT_TRUE(gate.waitArrived(1));
    RawConnection waiting(server.port());
    waiting.send("GET /waiting HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(waitUntil([&server] { return server.server().queuedConnections() == 1; }));
    gate.open();
    EXPECT_EQ("/hold", readAll(kept.receiveResponse(response)));
    EXPECT_TRUE(response.getKeepAlive());
    EXPECT_EQ("/waiting", rawBody(waiting.receiveAll()));
    HTTPRequest next(HTTPRequest::HTTP_GET, "/next");
    EXPECT_EQ("/next", readAll((kept.sendRequest(next), kept.receiveResponse(response))));
    EXPECT_TRUE(response.getKeepAlive());
    EXPECT_EQ(0, server.server().refusedConnections());
    EXPECT_EQ(2, server.server().totalConnections());
}

// Far more kept connections than workers, all calling at once: every reply
// is right, none is refused, and no connection is closed on its client.
TEST(HTTPServerTest, MoreKeptConnectionsThanWorkersAreAllServed)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxThreads(4);
    pParams->setKeepAliveTimeout(std::chrono::seconds(60));
    TestServer server([](HTTPServerRequest& request, HTTPServerResponse& response) {
        response.sendBuffer(request.getURI().data(), request.getURI().size());
    }, pParams);
    const int connectionCount = 64;
    const int requestCount = 20;
    const unsigned short port = server.port();
    std::vector<std::future<int>> clients;
    for (int c = 0; c < connectionCount; ++c)
    {
        clients.push_back(std::async(std::launch::async, [port, c, requestCount] {
            HTTPClientSession session("127.0.0.1", port);
            session.setKeepAlive(true);
            session.setTimeout(std::chrono::seconds(10));
            int right = 0;
            for (int r = 0; r < requestCount; ++r)
            {
                const std::string uri = "/" + std::to_string(c) + "/" + std::to_string(r);
                HTTPRequest request(HTTPRequest::HTTP_GET, uri);
                session.sendRequest(request);
                HTTPResponse response;
                const std::string body = readAll(session.receiveResponse(response));
                if (response.getStatus() == HTTPResponse::HTTP_OK && body == uri && response.getKeepAlive())
                    ++right;
            }
            return right;
        }));
    }
    for (auto& client: clients)
        EXPECT_EQ(requestCount, client.get());
    EXPECT_EQ(connectionCount, server.server().totalConnections());
    EXPECT_EQ(0, server.server().refusedConnections());
    EXPECT_EQ(0, server.server().droppedConnections());
    EXPECT_LE(server.server().currentThreads(), 4);
}

// Every worker busy with a kept connection that calls again at once: a new
// connection's request, queued for a worker, is still served soon, and each
// caller goes on.
TEST(HTTPServerTest, QueuedRequestIsServedWhileEveryWorkerHasACaller)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxThreads(2);
    pParams->setKeepAliveTimeout(std::chrono::seconds(60));
    TestServer server([](HTTPServerRequest& request, HTTPServerResponse& response) {
        response.sendBuffer(request.getURI().data(), request.getURI().size());
    }, pParams);
    const unsigned short port = server.port();
    std::atomic<bool> done{false};
    std::atomic<int> calling{0};
    std::vector<std::future<int>> callers;
    for (int c = 0; c < 2; ++c)
    {
        callers.push_back(std::async(std::launch::async, [port, c, &done, &calling] {
            HTTPClientSession session("127.0.0.1", port);
            session.setKeepAlive(true);
            session.setTimeout(std::chrono::seconds(10));
            const std::string uri = "/caller" + std::to_string(c);
            int wrong = 0;
            for (int r = 0; !done || r < 50; ++r)
            {
                HTTPRequest request(HTTPRequest::HTTP_GET, uri);
                HTTPResponse response;
                if (readAll((session.sendRequest(request), session.receiveResponse(response))) != uri)
                    ++wrong;
                if (r == 50)
                    ++calling;
            }
            return wrong;
        }));
    }
    ASSERT_TRUE(waitUntil([&calling] { return calling.load() == 2; }));
    RawConnection newcomer(server.port());
    newcomer.send("GET /newcomer HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    EXPECT_EQ("/newcomer", rawBody(newcomer.receiveAll(std::chrono::milliseconds(2000))));
    done = true;
    for (auto& caller: callers)
        EXPECT_EQ(0, caller.get());
    EXPECT_EQ(0, server.server().refusedConnections());
    EXPECT_LE(server.server().currentThreads(), 2);
}

// A kept connection whose next request comes while no worker is free waits
// for one where it is, however long, out of the queue; it still counts
// against the queue limit, and is served once a worker is free.
TEST(HTTPServerTest, KeptRequestWaitingForAWorkerStaysOutOfTheQueue)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxThreads(1);
    pParams->setMaxQueued(1);
    Gate gate;
    TestServer server([&gate](HTTPServerRequest& request, HTTPServerResponse& response) {
        if (request.getURI() == "/hold")
            gate.pass();
        response.sendBuffer(request.getURI().data(), request.getURI().size());
    }, pParams);
    RawConnection kept(server.port());
    kept.send("GET /first HTTP/1.1\r\nHost: a\r\n\r\n");
    kept.receiveUntil("/first");
    const auto replied = std::chrono::steady_clock::now();
    RawConnection busy(server.port());
    busy.send("GET /hold HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(gate.waitArrived(1));
    kept.send("GET /second HTTP/1.1\r\nHost: a\r\n\r\n");
    // The kept connection idles among the workers' connections for some
    // 20 ms before it goes to an event loop, which would queue its request.
    if (std::chrono::steady_clock::now() - replied > std::chrono::milliseconds(14))
    {
        gate.open();
        GTEST_SKIP() << "the next request came too late to find the connection among the workers'";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(0, server.server().queuedConnections());
    RawConnection refused(server.port());
    refused.send("GET /refused HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    EXPECT_EQ("HTTP/1.1 503 Service Unavailable", statusLine(refused.receiveAll()));
    gate.open();
    EXPECT_EQ("/hold", rawBody(busy.receiveAll()));
    EXPECT_EQ("HTTP/1.1 200 OK", statusLine(kept.receiveUntil("/second")));
    EXPECT_EQ(1, server.server().refusedConnections());
}

// As many callers as the workers allowed, all starting at once: a worker
// starts for each, however their first requests met the workers, so that
// each caller can keep one.
TEST(HTTPServerTest, AWorkerStartsForEachCallerUpToTheMaximum)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxThreads(8);
    pParams->setKeepAliveTimeout(std::chrono::seconds(60));
    TestServer server([](HTTPServerRequest& request, HTTPServerResponse& response) {
        response.sendBuffer(request.getURI().data(), request.getURI().size());
    }, pParams);
    const unsigned short port = server.port();
    std::vector<std::future<int>> callers;
    for (int c = 0; c < 8; ++c)
    {
        callers.push_back(std::async(std::launch::async, [port, c] {
            HTTPClientSession session("127.0.0.1", port);
            session.setKeepAlive(true);
            session.setTimeout(std::chrono::seconds(10));
            const std::string uri = "/" + std::to_string(c);
            int right = 0;
            for (int r = 0; r < 200; ++r)
            {
                HTTPRequest request(HTTPRequest::HTTP_GET, uri);
                HTTPResponse response;
                if (readAll((session.sendRequest(request), session.receiveResponse(response))) == uri)
                    ++right;
            }
            return right;
        }));
    }
    for (auto& caller: callers)
        EXPECT_EQ(200, caller.get());
    EXPECT_EQ(8, server.server().currentThreads());
    EXPECT_EQ(0, server.server().refusedConnections());
}

// An idle kept connection is closed when its keep-alive timeout passes,
// while another connection goes on calling.
TEST(HTTPServerTest, IdleConnectionTimesOutWhileOthersGoOn)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxThreads(1);
    pParams->setKeepAliveTimeout(std::chrono::milliseconds(200));
    TestServer server([](HTTPServerRequest& request, HTTPServerResponse& response) {
        response.sendBuffer(request.getURI().data(), request.getURI().size());
    }, pParams);
    RawConnection idle(server.port());
    idle.send("GET /idle HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_EQ("HTTP/1.1 200 OK", statusLine(idle.receiveUntil("/idle")));
    const auto start = std::chrono::steady_clock::now();
    HTTPClientSession busy("127.0.0.1", server.port());
    busy.setKeepAlive(true);
    int served = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(600))
    {
        HTTPRequest request(HTTPRequest::HTTP_GET, "/busy");
        HTTPResponse response;
        ASSERT_EQ("/busy", readAll((busy.sendRequest(request), busy.receiveResponse(response))));
        ASSERT_TRUE(response.getKeepAlive());
        ++served;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(idle.closedByPeer(std::chrono::milliseconds(100)));
    EXPECT_GT(served, 10);
    EXPECT_EQ(0, server.server().droppedConnections()); // idling out is no error
}

// The logs see every request answered and every error with its reason, and
// a dropped connection is counted.
TEST(HTTPServerTest, LogsTellRequestsAndErrors)
{
    HTTPServerParams::Ptr pParams = quickParams();
    std::mutex mutex;
    std::vector<HTTPServerParams::AccessRecord> records;
    std::vector<std::string> errors;
    pParams->setAccessLog([&](const HTTPServerParams::AccessRecord& record) {
        std::lock_guard<std::mutex> lock(mutex);
        records.push_back(record);
    });
    pParams->setErrorLog([&](const SocketAddress& client, const std::string& reason) {
        std::lock_guard<std::mutex> lock(mutex);
        errors.push_back(client.host() + " " + reason);
    });
    pParams->setTimeout(std::chrono::milliseconds(300));
    TestServer server(echo, pParams);

    RawConnection good(server.port());
    good.send("POST /echo HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    EXPECT_EQ("hello", rawBody(good.receiveAll()));
    RawConnection bad(server.port());
    bad.send("GET / HTTP/1.1\r\nBad Field\r\n\r\n");
    EXPECT_EQ("HTTP/1.1 400 Bad Request", statusLine(bad.receiveAll()));
    RawConnection stalled(server.port());
    stalled.send("GET / HT");
    EXPECT_TRUE(stalled.closedByPeer());

    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return records.size() == 2 && errors.size() == 2;
    }));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ("POST", records[0].method);
    EXPECT_EQ("/echo", records[0].uri);
    EXPECT_EQ(200, records[0].status);
    EXPECT_EQ(5u, records[0].bytesIn);
    EXPECT_EQ(5u, records[0].bytesOut);
    EXPECT_EQ("127.0.0.1", records[0].client.host());
    EXPECT_EQ(400, records[1].status);
    EXPECT_EQ("GET", records[1].method);
    EXPECT_EQ(0u, errors[0].find("127.0.0.1 400 Bad Request: malformed request header: ")) << errors[0];
    EXPECT_EQ("127.0.0.1 timeout reading the request header", errors[1]);
    EXPECT_EQ(2, server.server().droppedConnections());
}

// Workers start as connections need them, up to the maximum.
TEST(HTTPServerTest, WorkersStartUpToTheMaximum)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxThreads(3);
    Gate gate;
    TestServer server([&gate](HTTPServerRequest&, HTTPServerResponse& response) {
        gate.pass();
        response.sendBuffer("x", 1);
    }, pParams);
    EXPECT_EQ(0, server.server().currentThreads());
    EXPECT_EQ(3, server.server().maxThreads());
    std::vector<std::unique_ptr<RawConnection>> connections;
    for (int i = 0; i < 4; ++i)
    {
        connections.emplace_back(new RawConnection(server.port()));
        connections.back()->send("GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    }
    ASSERT_TRUE(gate.waitArrived(3));
    ASSERT_TRUE(waitUntil([&server] { return server.server().queuedConnections() == 1; }));
    EXPECT_EQ(3, server.server().currentThreads());
    gate.open();
    for (auto& connection: connections)
        EXPECT_EQ("x", rawBody(connection->receiveAll()));
}

// stop() refuses new connections at once, lets the running request finish
// (its reply says the connection closes) and joins every thread.
TEST(HTTPServerTest, StopLetsRunningRequestsFinish)
{
    Gate gate;
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setStopTimeout(std::chrono::seconds(10)); // far beyond what the request needs
    TestServer server([&gate](HTTPServerRequest&, HTTPServerResponse& response) {
        gate.pass();
        response.sendBuffer("finished", 8);
    }, pParams);
    const unsigned short port = server.port();
    auto inFlight = std::async(std::launch::async, [port] {
        HTTPClientSession session("127.0.0.1", port);
        session.setKeepAlive(true);
        HTTPRequest request;
        session.sendRequest(request);
        HTTPResponse response;
        const std::string body = readAll(session.receiveResponse(response));
        return body + (response.getKeepAlive() ? " keep-alive" : " close");
    });
    ASSERT_TRUE(gate.waitArrived(1));
    auto stopped = std::async(std::launch::async, [&server] { server.server().stop(); });
    EXPECT_TRUE(waitUntil([port] {
        try
        {
            HTTPClientSession session("127.0.0.1", port);
            HTTPRequest request;
            session.sendRequest(request);
            return false;
        }
        catch (const ConnectionRefusedException&)
        {
            return true;
        }
        catch (const ConnectionResetException&)
        {
            return false; // caught the listener as it closed; try again
        }
    }));
    EXPECT_EQ(std::future_status::timeout, stopped.wait_for(std::chrono::milliseconds(0)));
    gate.open();
    EXPECT_EQ("finished close", inFlight.get());
    ASSERT_EQ(std::future_status::ready, stopped.wait_for(std::chrono::seconds(5)));
    EXPECT_EQ(0, server.server().currentThreads());
}

// Connections still waiting for a worker when stop() begins are closed
// unanswered; the running request finishes.
TEST(HTTPServerTest, StopClosesQueuedConnections)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxThreads(1);
    pParams->setStopTimeout(std::chrono::seconds(10));
    Gate gate;
    TestServer server([&gate](HTTPServerRequest&, HTTPServerResponse& response) {
        gate.pass();
        response.sendBuffer("served", 6);
    }, pParams);
    RawConnection busy(server.port());
    busy.send("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_TRUE(gate.waitArrived(1));
    RawConnection queued(server.port());
    queued.send("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_TRUE(waitUntil([&server] { return server.server().queuedConnections() == 1; }));
    auto stopped = std::async(std::launch::async, [&server] { server.server().stop(); });
    EXPECT_EQ("", queued.receiveAll());
    EXPECT_EQ(0, server.server().queuedConnections());
    gate.open();
    const std::string reply = busy.receiveAll();
    EXPECT_EQ("served", rawBody(reply));
    EXPECT_NE(std::string::npos, reply.find("Connection: close")) << reply;
    ASSERT_EQ(std::future_status::ready, stopped.wait_for(std::chrono::seconds(5)));
}

// stop() does not wait for idle keep-alive connections, and closes requests
// that outlive the stop timeout.
TEST(HTTPServerTest, StopClosesIdleAndOverdueConnections)
{
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setKeepAliveTimeout(std::chrono::seconds(60));
    pParams->setTimeout(std::chrono::seconds(60));
    pParams->setStopTimeout(std::chrono::milliseconds(100));
    std::string error;
    Gate gate;
    TestServer server([&](HTTPServerRequest& request, HTTPServerResponse& response) {
        if (request.getURI() == "/stall")
        {
            gate.pass();
            try
            {
                readAll(request.stream());
            }
            catch (const Tarvo::Exception& exc)
            {
                error = exc.name();
                throw;
            }
        }
        response.sendBuffer("x", 1);
    }, pParams);
    HTTPClientSession idle("127.0.0.1", server.port());
    idle.setKeepAlive(true);
    HTTPRequest request;
    idle.sendRequest(request);
    HTTPResponse response;
    EXPECT_EQ("x", readAll(idle.receiveResponse(response)));
    RawConnection stalled(server.port());
    stalled.send("POST /stall HTTP/1.1\r\nHost: a\r\nContent-Length: 10\r\n\r\n01234");
    ASSERT_TRUE(gate.waitArrived(1));
    gate.open();

    auto stopped = std::async(std::launch::async, [&server] { server.server().stop(); });
    ASSERT_EQ(std::future_status::ready, stopped.wait_for(std::chrono::seconds(5)));
    EXPECT_TRUE(stalled.closedByPeer());
    EXPECT_EQ("Connection reset by peer", error);
}

// The server refuses to start twice, and stop() is safe to repeat.
TEST(HTTPServerTest, StartTwiceIsRefused)
{
    TestServer server([](HTTPServerRequest&, HTTPServerResponse&) {});
    expectThrowWithMessage<Tarvo::InvalidAccessException>([&server] { server.server().start(); },
                                                          "The server was started already");
    server.server().stop();
    server.server().stop();
}

// A server needs a factory and parameters.
TEST(HTTPServerTest, MissingFactoryIsRefused)
{
    EXPECT_THROW(HTTPServer(HTTPRequestHandlerFactory::Ptr(), ServerSocket(SocketAddress("127.0.0.1", 0)), quickParams()),
                 Tarvo::NullPointerException);
    EXPECT_THROW(HTTPServer(handlerFactory([](HTTPServerRequest&, HTTPServerResponse&) {}),
                            ServerSocket(SocketAddress("127.0.0.1", 0)), HTTPServerParams::Ptr()),
                 Tarvo::NullPointerException);
}

// The accessors report what the server was built with.
TEST(HTTPServerTest, ReportsItsSocketFactoryAndParameters)
{
    HTTPRequestHandlerFactory::Ptr pFactory = handlerFactory([](HTTPServerRequest&, HTTPServerResponse&) {});
    HTTPServerParams::Ptr pParams = quickParams();
    pParams->setMaxThreads(7);
    ServerSocket socket(SocketAddress("127.0.0.1", 0));
    HTTPServer server(pFactory, socket, pParams);
    EXPECT_EQ(socket.address().port(), server.port());
    EXPECT_EQ(pFactory.get(), server.factory().get());
    EXPECT_EQ(7, server.params().getMaxThreads());
    EXPECT_EQ(7, server.maxThreads());
}
