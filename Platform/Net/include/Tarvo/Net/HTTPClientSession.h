#ifndef Tarvo_Net_HTTPClientSession_INCLUDED
#define Tarvo_Net_HTTPClientSession_INCLUDED

#include <chrono>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace Tarvo {
namespace Net {

class HTTPRequest;
class HTTPResponse;

/// An HTTP/1.x client connection to one server, for one exchange at a time:
/// sendRequest() writes a request header and returns the stream for its body,
/// receiveResponse() reads the response header and returns the stream of its
/// body.
///
/// The connection opens on the first request. With keep-alive on it is kept
/// for the next request when the response allows; a connection that the
/// server closed meanwhile, or whose last response body was not read to its
/// end, is replaced by a new one before the next request goes out.
///
/// Errors are NetException subclasses: ConnectionRefusedException,
/// HostNotFoundException, MessageException for a malformed reply,
/// NoMessageException when the server closes without replying, and the
/// foundation's TimeoutException. The body streams throw them too (their
/// exception masks include badbit).
class HTTPClientSession
{
public:
    using Duration = std::chrono::milliseconds;

    static const unsigned short HTTP_PORT;   // 80
    static const Duration DEFAULT_TIMEOUT;   // 60 s

    HTTPClientSession();
    explicit HTTPClientSession(const std::string& host, unsigned short port = HTTP_PORT);
    virtual ~HTTPClientSession();

    HTTPClientSession(const HTTPClientSession&) = delete;
    HTTPClientSession& operator=(const HTTPClientSession&) = delete;

    /// Changing host or port closes an open connection.
    void setHost(const std::string& host);
    const std::string& getHost() const noexcept;
    void setPort(unsigned short port);
    unsigned short getPort() const noexcept;

    /// The time allowed for connecting and for each read and write.
    void setTimeout(Duration timeout);
    Duration getTimeout() const noexcept;

    /// Whether requests ask to keep the connection (off by default).
    void setKeepAlive(bool keepAlive) noexcept;
    bool getKeepAlive() const noexcept;

    /// Starts the request, adding Host and the Connection field from the
    /// keep-alive setting, and returns the stream for its body. The header
    /// leaves with the first body bytes, on flush, or in receiveResponse(), so
    /// a small request goes out in one write. The body is chunked when the
    /// request says so, else exactly its content length (none when it has
    /// none); writing more throws. The stream stays valid until the next
    /// request.
    virtual std::ostream& sendRequest(HTTPRequest& request);

    /// Ends the request body, then reads the response header (skipping
    /// "100 Continue") into response. The body is chunked, content-length or
    /// read-to-close framed as the response says; the stream is at its end
    /// when the body is.
    virtual std::istream& receiveResponse(HTTPResponse& response);

    /// Whether a connection is open.
    bool connected() const noexcept;
    /// Closes the connection.
    void reset();

private:
    class Impl;
    std::unique_ptr<Impl> _ptrImpl;
};

} } // namespace Tarvo::Net

#endif
