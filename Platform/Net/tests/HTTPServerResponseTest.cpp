/*
 * Lets handlers on a real test server answer through HTTPServerResponse and checks what arrives at
 * a client. The get() helper makes one request per session and returns header and body together.
 * The cases cover files, buffers, redirects, a second send and unusable field values. They share
 * one rule: until the header has gone out, a failed attempt can still be turned into a different
 * answer.
 */
#include "Tarvo/Net/HTTPServerResponse.h"

#include "TestSupport.h"
#include "Tarvo/Net/HTTPClientSession.h"
#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Net/HTTPResponse.h"

#include <iterator>

using namespace Tarvo::Net;
using namespace Tarvo::Net::Test;

namespace {

// Holds its own copy of the body, because the stream comes from a session that ends with get().
struct Reply
{
    HTTPResponse response;
    std::string body;
};

Reply get(unsigned short port, const std::string& uri)
{
    HTTPClientSession session("127.0.0.1", port);
    HTTPRequest request(HTTPRequest::HTTP_GET, uri);
    session.sendRequest(request);
    Reply reply;
    std::istream& in = session.receiveResponse(reply.response);
    // Stream buffer iterators copy the raw bytes. Formatted reading with >> would skip white space
    // and spoil the comparison of binary content.
    reply.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return reply;
}

} // namespace

// A file goes out whole with its size and the given type; a missing one
// throws before anything is sent, so the handler can still answer.
TEST(HTTPServerResponseTest, SendFile)
{
    TemporaryDirectory directory;
    // Since 7 and 256 have no common factor, i * 7 cut to a char runs through each byte value,
    // including NUL, CR and LF. Any text conversion on the way would therefore change the content.
    std::string content;
    for (int i = 0; i < 20000; ++i)
        content += static_cast<char>(i * 7);
    const std::string path = directory.writeFile("calc.wsdl", content);
    TestServer server([&](HTTPServerRequest& request, HTTPServerResponse& response) {
        try
        {
            // "/file" names the prepared file. Other paths are appended to the directory, so
            // "/missing.wsdl" leads to no file and "/" to the directory itself.
            response.sendFile(request.getURI() == "/file" ? path : directory.path() + request.getURI(), "text/xml");
        }
        catch (const Tarvo::FileNotFoundException& exc)
        {
            // The exception came before the header was sent, so status and body can still be
            // chosen here. Its message is the path, which the client then finds in the body.
            response.setStatusAndReason(HTTPResponse::HTTP_NOT_FOUND);
            response.sendBuffer(exc.message().data(), exc.message().size());
        }
    });
    Reply file = get(server.port(), "/file");
    EXPECT_EQ(HTTPResponse::HTTP_OK, file.response.getStatus());
    EXPECT_EQ("text/xml", file.response.getContentType());
    EXPECT_EQ(20000, file.response.getContentLength());
    // Compared with EXPECT_TRUE so that a mismatch does not print 20000 binary bytes.
    EXPECT_TRUE(file.body == content);

    Reply missing = get(server.port(), "/missing.wsdl");
    EXPECT_EQ(HTTPResponse::HTTP_NOT_FOUND, missing.response.getStatus());
    EXPECT_EQ(directory.path() + "/missing.wsdl", missing.body);

    // A directory is not a file to send.
    Reply directoryReply = get(server.port(), "/");
    EXPECT_EQ(HTTPResponse::HTTP_NOT_FOUND, directoryReply.response.getStatus());
}

TEST(HTTPServerResponseTest, SendBufferAndRedirect)
{
    TestServer server([](HTTPServerRequest& request, HTTPServerResponse& response) {
        if (request.getURI() == "/old")
            response.redirect("/new");
        else if (request.getURI() == "/moved")
            response.redirect("http://elsewhere/", HTTPResponse::HTTP_MOVED_PERMANENTLY);
        else
            response.sendBuffer("buffer\0bytes", 12);
    });
    Reply buffer = get(server.port(), "/new");
    // The explicit length of 12 counts "buffer", the NUL and "bytes". Without it the expected
    // string would end at the NUL.
    EXPECT_EQ(std::string("buffer\0bytes", 12), buffer.body);
    EXPECT_EQ(12, buffer.response.getContentLength());

    Reply found = get(server.port(), "/old");
    // A redirect without a status uses 302. The location is passed on as given, whether a path or
    // a full address.
    EXPECT_EQ(HTTPResponse::HTTP_FOUND, found.response.getStatus());
    EXPECT_EQ("/new", found.response.get("Location"));
    EXPECT_EQ("", found.body);

    Reply moved = get(server.port(), "/moved");
    EXPECT_EQ("301 Moved Permanently http://elsewhere/",
              std::to_string(moved.response.getStatus()) + " " + moved.response.getReason() + " "
                  + moved.response.get("Location"));
}

// The header goes out once; sent() tells whether it has.
TEST(HTTPServerResponseTest, SendTwiceIsRefused)
{
    // Collects what the handler sees in order: the state before the send, the state after it, then
    // the text of the exception from the second send.
    std::string events;
    TestServer server([&events](HTTPServerRequest&, HTTPServerResponse& response) {
        events += response.sent() ? "sent," : "unsent,";
        response.setContentLength(2);
        response.send() << "ok";
        events += response.sent() ? "sent," : "unsent,";
        try
        {
            // Throws without harming the reply under way; the client still gets "ok" as its body.
            response.send();
        }
        catch (const Tarvo::InvalidAccessException& exc)
        {
            events += exc.message();
        }
    });
    EXPECT_EQ("ok", get(server.port(), "/").body);
    EXPECT_EQ("unsent,sent,The response header was already sent", events);
}

// A field value that would start a header line of its own (a CR, an LF or
// a NUL anywhere in it) is refused; the client gets 500 instead of a forged
// header.
TEST(HTTPServerResponseTest, FieldWithLineBreakIsRefused)
{
    std::string value;
    std::string error;
    TestServer server([&value, &error](HTTPServerRequest&, HTTPServerResponse& response) {
        // set() takes the value without complaint, as it stands outside the try block. The check
        // is made by send(), before anything goes out, which is why a 500 reply is still possible.
        response.set("X-Echo", value);
        try
        {
            response.send();
        }
        catch (const Tarvo::InvalidArgumentException& exc)
        {
            error = exc.message();
            // Passing the exception on leaves the answer to the server, which replies with 500.
            throw;
        }
    });
    // The NUL case needs its length stated: 5 for "value", 1 for the NUL and 18 for the rest make
    // 24.
    for (const std::string& bad: {std::string("value\r\nSet-Cookie: forged"), std::string("value\nSet-Cookie: forged"),
                                  std::string("\rSet-Cookie: forged"), std::string("value\0Set-Cookie: forged", 24)})
    {
        SCOPED_TRACE(bad);
        value = bad;
        // Keeps the message of an earlier round from satisfying the check below.
        error.clear();
        Reply reply = get(server.port(), "/");
        EXPECT_EQ(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, reply.response.getStatus());
        EXPECT_FALSE(reply.response.has("Set-Cookie"));
        // The message names the field but does not repeat the bad value.
        EXPECT_EQ("Invalid header field value: X-Echo", error);
    }
}
