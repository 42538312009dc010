#ifndef Tarvo_Net_HTTPRequest_INCLUDED
#define Tarvo_Net_HTTPRequest_INCLUDED

#include "Tarvo/Net/HTTPMessage.h"

namespace Tarvo {
namespace Net {

/// An HTTP request header: method, request target and the message fields.
class HTTPRequest: public HTTPMessage
{
public:
    static const std::string HTTP_GET;
    static const std::string HTTP_HEAD;
    static const std::string HTTP_PUT;
    static const std::string HTTP_POST;
    static const std::string HTTP_OPTIONS;
    static const std::string HTTP_DELETE;
    static const std::string HTTP_TRACE;
    static const std::string HTTP_CONNECT;
    static const std::string HTTP_PATCH;
    static const std::string HOST; // "Host"

    /// GET / HTTP/1.1.
    HTTPRequest();
    explicit HTTPRequest(const std::string& version);
    HTTPRequest(const std::string& method, const std::string& uri);
    HTTPRequest(const std::string& method, const std::string& uri, const std::string& version);
    ~HTTPRequest() override;

    HTTPRequest(const HTTPRequest&) = default;
    HTTPRequest& operator=(const HTTPRequest&) = default;

    void setMethod(const std::string& method);
    const std::string& getMethod() const noexcept { return _method; }

    /// The request target as sent: path, query and fragment, or an absolute URI.
    void setURI(const std::string& uri);
    const std::string& getURI() const noexcept { return _uri; }

    void setHost(const std::string& host);
    /// "host:port", or just the host for port 80.
    void setHost(const std::string& host, unsigned short port);
    /// The Host field; throws NotFoundException when none.
    const std::string& getHost() const;

private:
    std::string _method;
    std::string _uri;
};

} } // namespace Tarvo::Net

#endif
