/*
 * Runs an HTTP client session against servers on the loopback address and checks what it sends,
 * what it reads back and which exception ends a failed exchange. RawServer supplies canned bytes,
 * for replies that a proper server would not produce, while TestServer runs a handler that can
 * look at the request. The usual order is sendRequest(), then receiveResponse(), then reading the
 * returned stream to its end. Several tests depend on that last step, because it decides whether a
 * kept connection can carry the next request.
 */
#include "Tarvo/Net/HTTPClientSession.h"

#include "TestSupport.h"
#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Net/HTTPResponse.h"
#include "Tarvo/Net/NetException.h"
#include "Tarvo/Net/ServerSocket.h"

#include <set>

using namespace Tarvo::Net;
using namespace Tarvo::Net::Test;

namespace {

// Does one full round trip. The body is read to its end before returning, which leaves a
// keep-alive connection free for the next call on the same session.
std::string exchange(HTTPClientSession& session, HTTPRequest& request, HTTPResponse& response)
{
    session.sendRequest(request);
    return readAll(session.receiveResponse(response));
}

} // namespace

// The three ways a response body can be framed all read to their end.
TEST(HTTPClientSessionTest, ReadsEveryBodyFraming)
{
    struct Case { const char* name; std::string reply; const char* body; };
    // In the chunked reply, size 3 gives "hel" and size 2 gives "lo", with ";ext=1" ignored. Size
    // 0 then ends the body, and the trailer field after it must not show up in the text. In the
    // last case the 100 reply is skipped, so the body is that of the 201 reply.
    const Case cases[] = {
        {"ContentLength", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello"},
        {"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n2;ext=1\r\nlo\r\n0\r\nX-Trailer: t\r\n\r\n", "hello"},
        {"ReadToClose", "HTTP/1.0 200 OK\r\n\r\nhello until close", "hello until close"},
        {"AfterContinue", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok", "ok"},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        RawServer server({c.reply});
        HTTPClientSession session("127.0.0.1", server.port());
        HTTPRequest request;
        HTTPResponse response;
        EXPECT_EQ(c.body, exchange(session, request, response));
    }
}

// The response header is reported as received.
TEST(HTTPClientSessionTest, ReportsTheResponseHeader)
{
    RawServer server({"HTTP/1.0 418 I'm a teapot\r\nX-A: 1\r\nx-a: 2\r\nContent-Length: 0\r\n\r\n"});
    HTTPClientSession session("127.0.0.1", server.port());
    HTTPRequest request;
    HTTPResponse response;
    exchange(session, request, response);
    EXPECT_EQ(418, response.getStatus());
    EXPECT_EQ("I'm a teapot", response.getReason());
    EXPECT_EQ("HTTP/1.0", response.getVersion());
    std::string fields;
    for (const auto& field: response)
        fields += field.first + "=" + field.second + ";";
    // Iteration goes by field name, not by arrival, so Content-Length comes first although it was
    // sent last. The two names that differ only in case stay separate fields, keep their spelling
    // and remain in the order received.
    EXPECT_EQ("Content-Length=0;X-A=1;x-a=2;", fields);
}

// Replies that are not HTTP, or stop early, end in the documented exceptions.
TEST(HTTPClientSessionTest, BadRepliesThrow)
{
    {
        RawServer server({"SSH-2.0-OpenSSH\r\n\r\n"});
        HTTPClientSession session("127.0.0.1", server.port());
        HTTPRequest request;
        session.sendRequest(request);
        HTTPResponse response;
        EXPECT_THROW(session.receiveResponse(response), MessageException);
        // After a reply that cannot be parsed, the session drops the connection, since the
        // position of a next response in the stream is unknown.
        EXPECT_FALSE(session.connected());
    }
    {
        RawServer server({""});
        HTTPClientSession session("127.0.0.1", server.port());
        HTTPRequest request;
        session.sendRequest(request);
        HTTPResponse response;
        expectThrowWithMessage<NoMessageException>([&] { session.receiveResponse(response); },
                                                   "The server closed the connection without a response");
    }
    {
        // The header is complete, so receiveResponse() succeeds. The fault shows only while
        // reading, when the connection ends after 5 of the 10 announced bytes. It must surface as
        // an exception, or a truncated body would look like a whole one.
        RawServer server({"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort"});
        HTTPClientSession session("127.0.0.1", server.port());
        HTTPRequest request;
        session.sendRequest(request);
        HTTPResponse response;
        std::istream& body = session.receiveResponse(response);
        EXPECT_THROW(readAll(body), ConnectionResetException);
    }
    {
        // "ZZ" is no hexadecimal chunk size. As above, the header is good and the error comes out
        // of the body stream.
        RawServer server({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\nxx\r\n"});
        HTTPClientSession session("127.0.0.1", server.port());
        HTTPRequest request;
        session.sendRequest(request);
        HTTPResponse response;
        std::istream& body = session.receiveResponse(response);
        EXPECT_THROW(readAll(body), MessageException);
    }
}

TEST(HTTPClientSessionTest, ConnectionRefused)
{
    unsigned short port;
    {
        // Port 0 lets the system pick a free port. The inner scope closes the listening socket
        // again, so the port number is known but nothing accepts connections on it.
        ServerSocket socket(SocketAddress("127.0.0.1", 0));
        port = socket.address().port();
    }
    HTTPClientSession session("127.0.0.1", port);
    HTTPRequest request;
    expectThrowWithMessage<ConnectionRefusedException>([&] { session.sendRequest(request); },
                                                       "127.0.0.1:" + std::to_string(port));
    EXPECT_FALSE(session.connected());
}

// A server that does not answer in time gives TimeoutException.
TEST(HTTPClientSessionTest, SlowServerTimesOut)
{
    // The handler waits at the gate, so no response can arrive within the 100 ms. The gate is
    // declared before the server and is therefore destroyed after it, which keeps the handler's
    // reference valid.
    Gate gate;
    TestServer server([&gate](HTTPServerRequest&, HTTPServerResponse&) { gate.pass(); });
    HTTPClientSession session("127.0.0.1", server.port());
    session.setTimeout(std::chrono::milliseconds(100));
    EXPECT_EQ(std::chrono::milliseconds(100), session.getTimeout());
    HTTPRequest request;
    // Sending succeeds even though the handler is stuck; the timeout strikes while waiting for the
    // response.
    session.sendRequest(request);
    HTTPResponse response;
    expectThrowWithMessage<Tarvo::TimeoutException>([&] { session.receiveResponse(response); },
                                                    "Timeout receiving the response: 127.0.0.1:" + std::to_string(server.port()));
    // Lets the waiting handler return before the server is destroyed.
    gate.open();
    EXPECT_THROW(session.setTimeout(std::chrono::milliseconds(0)), Tarvo::InvalidArgumentException);
}

// With keep-alive one connection carries the requests; without, each
// request has its own and says so.
TEST(HTTPClientSessionTest, KeepAliveReusesTheConnection)
{
    std::vector<std::string> seen;
    TestServer server([&seen](HTTPServerRequest& request, HTTPServerResponse& response) {
        // Each entry is the client's port and its Connection field, such as "50000 Keep-Alive".
        // The port identifies the connection. The entry is stored before the response is sent, so
        // it is there once the client has its reply.
        seen.push_back(std::to_string(request.clientAddress().port()) + " " + request.get("Connection", "-"));
        response.sendBuffer("x", 1);
    });
    for (bool keepAlive: {true, false})
    {
        SCOPED_TRACE(keepAlive);
        seen.clear();
        HTTPClientSession session("127.0.0.1", server.port());
        session.setKeepAlive(keepAlive);
        EXPECT_EQ(keepAlive, session.getKeepAlive());
        for (int i = 0; i < 3; ++i)
        {
            HTTPRequest request;
            HTTPResponse response;
            EXPECT_EQ("x", exchange(session, request, response));
        }
        ASSERT_EQ(3u, seen.size());
        // Three requests over one connection give three equal entries, which the set reduces to 1.
        // Separate connections have different client ports and give 3.
        EXPECT_EQ(keepAlive ? 1u : 3u, std::set<std::string>(seen.begin(), seen.end()).size());
        // The text from the space onwards is compared, so the expected values begin with a space.
        EXPECT_EQ(keepAlive ? " Keep-Alive" : " Close", seen[0].substr(seen[0].find(' ')));
    }
}

// A connection the server closed while idle is replaced before the next
// request goes out.
TEST(HTTPClientSessionTest, ReconnectsWhenTheServerClosedTheIdleConnection)
{
    // The first reply carries no Connection field, so by HTTP/1.1 rules the session may expect to
    // reuse the connection. Nothing in the header warns it that the server will close.
    RawServer server({"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst",
                      "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecond"});
    HTTPClientSession session("127.0.0.1", server.port());
    session.setKeepAlive(true);
    HTTPRequest first;
    HTTPResponse response;
    EXPECT_EQ("first", exchange(session, first, response));
    EXPECT_TRUE(response.getKeepAlive());
    // Waits until the first connection is really closed. Without this the second request could go
    // out while the connection still looked usable, and the test would depend on timing.
    ASSERT_TRUE(server.waitClosed(1));
    HTTPRequest second;
    EXPECT_EQ("second", exchange(session, second, response));
}

// A body left unread is not mistaken for the next response: the session
// opens a new connection.
TEST(HTTPClientSessionTest, UnreadBodyForcesANewConnection)
{
    std::vector<unsigned short> ports;
    TestServer server([&ports](HTTPServerRequest& request, HTTPServerResponse& response) {
        ports.push_back(request.clientAddress().port());
        // The body is large so that plenty is still outstanding when the client stops after one
        // byte.
        const std::string body(100000, 'b');
        response.sendBuffer(body.data(), body.size());
    });
    HTTPClientSession session("127.0.0.1", server.port());
    session.setKeepAlive(true);
    HTTPRequest request;
    session.sendRequest(request);
    HTTPResponse response;
    // Takes a single byte and leaves 99999 unread. On the same connection those would come ahead
    // of the next response's status line.
    EXPECT_EQ('b', session.receiveResponse(response).get());
    HTTPRequest next;
    EXPECT_EQ(100000u, exchange(session, next, response).size());
    // Two requests reached the handler, and the differing client ports prove that they came over
    // two connections.
    ASSERT_EQ(2u, ports.size());
    EXPECT_NE(ports[0], ports[1]);
}

// The request body must match what the header announced.
TEST(HTTPClientSessionTest, RequestBodyMustMatchItsFraming)
{
    // Echoes the request body, so the last exchange can show that the server received exactly what
    // was written.
    TestServer server([](HTTPServerRequest& request, HTTPServerResponse& response) {
        const std::string body = readAll(request.stream());
        response.sendBuffer(body.data(), body.size());
    });
    HTTPClientSession session("127.0.0.1", server.port());
    {
        HTTPRequest request(HTTPRequest::HTTP_POST, "/");
        request.setContentLength(3);
        // Writes 4 bytes where 3 were announced. The mismatch is reported by receiveResponse(),
        // not by the write, so callers must not take a quiet write as success.
        session.sendRequest(request) << "four";
        HTTPResponse response;
        expectThrowWithMessage<MessageException>([&] { session.receiveResponse(response); },
                                                 "Request body exceeds its Content-Length");
    }
    {
        HTTPRequest request(HTTPRequest::HTTP_POST, "/");
        request.setContentLength(3);
        // Only 2 of the 3 announced bytes are written. That cannot be known until the caller turns
        // to the response, which marks the end of the request body.
        session.sendRequest(request) << "tw";
        HTTPResponse response;
        expectThrowWithMessage<MessageException>([&] { session.receiveResponse(response); },
                                                 "Request body shorter than its Content-Length");
    }
    {
        HTTPRequest request(HTTPRequest::HTTP_POST, "/", HTTPMessage::HTTP_1_0);
        request.setChunkedTransferEncoding(true);
        // HTTP/1.0 has no chunked coding, so this combination is refused by sendRequest() itself.
        expectThrowWithMessage<Tarvo::InvalidArgumentException>([&] { session.sendRequest(request); },
                                                                "Chunked transfer encoding needs HTTP/1.1");
    }
    {
        // The refused request above does not count as sent, so there is no response to wait for.
        HTTPResponse response;
        expectThrowWithMessage<Tarvo::InvalidAccessException>([&] { session.receiveResponse(response); },
                                                              "No request was sent");
    }
    // The session is still usable.
    HTTPRequest request(HTTPRequest::HTTP_POST, "/");
    request.setContentLength(2);
    session.sendRequest(request) << "ok";
    HTTPResponse response;
    EXPECT_EQ("ok", readAll(session.receiveResponse(response)));
}

// A reply to HEAD has no body, whatever its Content-Length says, and the
// connection goes on.
TEST(HTTPClientSessionTest, HeadReplyHasNoBody)
{
    // The handler answers HEAD and GET alike and offers 5 bytes both times.
    TestServer server([](HTTPServerRequest&, HTTPServerResponse& response) { response.sendBuffer("hello", 5); });
    HTTPClientSession session("127.0.0.1", server.port());
    session.setKeepAlive(true);
    HTTPRequest head(HTTPRequest::HTTP_HEAD, "/");
    HTTPResponse response;
    EXPECT_EQ("", exchange(session, head, response));
    // The announced length stays readable although no body follows. A client that waited for those
    // 5 bytes would hang or swallow the start of the next response.
    EXPECT_EQ(5, response.getContentLength());
    HTTPRequest get;
    EXPECT_EQ("hello", exchange(session, get, response));
}

TEST(HTTPClientSessionTest, HostAndPort)
{
    // A session built without arguments does not connect, so host and port can still be set
    // afterwards. The port defaults to 80, keep-alive is off and the timeout is one minute.
    HTTPClientSession session;
    EXPECT_EQ("", session.getHost());
    EXPECT_EQ(80, session.getPort());
    session.setHost("example.com");
    session.setPort(8080);
    EXPECT_EQ("example.com:8080", session.getHost() + ":" + std::to_string(session.getPort()));
    EXPECT_FALSE(session.connected());
    EXPECT_FALSE(session.getKeepAlive());
    EXPECT_EQ(std::chrono::milliseconds(60000), session.getTimeout());
}
