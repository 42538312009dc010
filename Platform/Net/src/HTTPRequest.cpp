/*
 * Adds a method and a URI to the message, both stored as given, without checks. The host is not a
 * member: it lives in the inherited header map as the Host field, so clearing the headers removes
 * it too.
 */
#include "Tarvo/Net/HTTPRequest.h"

#include <string>

namespace Tarvo {
namespace Net {

const std::string HTTPRequest::HTTP_GET("GET");
const std::string HTTPRequest::HTTP_HEAD("HEAD");
const std::string HTTPRequest::HTTP_PUT("PUT");
const std::string HTTPRequest::HTTP_POST("POST");
const std::string HTTPRequest::HTTP_OPTIONS("OPTIONS");
const std::string HTTPRequest::HTTP_DELETE("DELETE");
const std::string HTTPRequest::HTTP_TRACE("TRACE");
const std::string HTTPRequest::HTTP_CONNECT("CONNECT");
const std::string HTTPRequest::HTTP_PATCH("PATCH");
const std::string HTTPRequest::HOST("Host");

HTTPRequest::HTTPRequest(): _method(HTTP_GET), _uri("/")
{
}

// A single string is the version, not the method.
HTTPRequest::HTTPRequest(const std::string& version): HTTPMessage(version), _method(HTTP_GET), _uri("/")
{
}

HTTPRequest::HTTPRequest(const std::string& method, const std::string& uri): _method(method), _uri(uri)
{
}

HTTPRequest::HTTPRequest(const std::string& method, const std::string& uri, const std::string& version):
    HTTPMessage(version), _method(method), _uri(uri)
{
}

HTTPRequest::~HTTPRequest() = default;

void HTTPRequest::setMethod(const std::string& method)
{
    _method = method;
}

void HTTPRequest::setURI(const std::string& uri)
{
    _uri = uri;
}

void HTTPRequest::setHost(const std::string& host)
{
    set(HOST, host);
}

// A colon marks an IPv6 address, which needs brackets to set it apart from the port: "::1" with
// 8080 gives "[::1]:8080". Port 80 is left out. Pass host without brackets or port.
void HTTPRequest::setHost(const std::string& host, unsigned short port)
{
    std::string value = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != 80)
        value.append(":").append(std::to_string(port));
    set(HOST, value);
}

// Throws NotFoundException when no Host field is set.
const std::string& HTTPRequest::getHost() const
{
    return get(HOST);
}

} } // namespace Tarvo::Net
