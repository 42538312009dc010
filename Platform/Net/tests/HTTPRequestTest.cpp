/*
 * Checks the request line values of an HTTP request, as built and as changed later, and how the
 * Host field is put together from host and port.
 */
#include "Tarvo/Net/HTTPRequest.h"

#include "TestSupport.h"

using namespace Tarvo::Net;
using namespace Tarvo::Net::Test;

TEST(HTTPRequestTest, DefaultsAndConstructors)
{
    HTTPRequest plain;
    EXPECT_EQ("GET", plain.getMethod());
    EXPECT_EQ("/", plain.getURI());
    EXPECT_EQ("HTTP/1.1", plain.getVersion());

    HTTPRequest post(HTTPRequest::HTTP_POST, "/soap/x?y", HTTPMessage::HTTP_1_0);
    EXPECT_EQ("POST", post.getMethod());
    EXPECT_EQ("/soap/x?y", post.getURI());
    EXPECT_EQ("HTTP/1.0", post.getVersion());
    post.setMethod(HTTPRequest::HTTP_PUT);
    post.setURI("/other");
    EXPECT_EQ("PUT /other", post.getMethod() + " " + post.getURI());
}

// The Host field leaves out the default port and brackets an IPv6 address.
TEST(HTTPRequestTest, HostField)
{
    HTTPRequest request;
    // A new request has no Host field, and asking for it throws instead of returning an empty
    // name.
    expectThrowWithMessage<Tarvo::NotFoundException>([&] { request.getHost(); }, "Host");
    struct Case { const char* host; unsigned short port; const char* field; };
    // The brackets separate the colons of an IPv6 address from the one before the port: "::1" with
    // 8080 becomes "[::1]:8080". Each round replaces the field of the previous one.
    for (const Case& c: {Case{"example.com", 80, "example.com"}, Case{"example.com", 8080, "example.com:8080"},
                         Case{"::1", 8080, "[::1]:8080"}, Case{"::1", 80, "[::1]"}})
    {
        request.setHost(c.host, c.port);
        EXPECT_EQ(c.field, request.getHost());
    }
    request.setHost("plain");
    EXPECT_EQ("plain", request.get("host"));
}
