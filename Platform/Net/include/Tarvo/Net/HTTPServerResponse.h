#ifndef Tarvo_Net_HTTPServerResponse_INCLUDED
#define Tarvo_Net_HTTPServerResponse_INCLUDED

#include "Tarvo/Net/HTTPResponse.h"

#include <cstddef>
#include <ostream>

namespace Tarvo {
namespace Net {

/// The response a handler fills in. The status is 200 until set; the
/// version follows the request's.
///
/// send() takes the header and returns the body stream, once. The body is
/// chunked when setChunkedTransferEncoding(true) was called, else it is
/// exactly the Content-Length given with setContentLength: writing more
/// throws, and a body left short closes the connection. Without either (and
/// for an HTTP/1.0 client, which cannot take chunks) the body ends when the
/// server closes the connection.
///
/// The header leaves with the first body bytes, when the stream is flushed,
/// or when the handler returns, so a small reply goes out in one write; until
/// then an exception from the handler still turns into a 500 reply. A flush
/// before any body byte commits the header: it leaves with the first body
/// bytes if they follow within about a millisecond, else on its own then.
class HTTPServerResponse: public HTTPResponse
{
public:
    ~HTTPServerResponse() override;

    /// Fixes the header; the returned stream takes the body and is valid
    /// until the handler returns. Throws InvalidAccessException when the
    /// header was already sent, InvalidArgumentException for a field that
    /// cannot be sent (a name that is not a token, a value with CR or LF).
    virtual std::ostream& send() = 0;

    /// Whether the header has gone out.
    virtual bool sent() const noexcept = 0;

    /// Sends a file as the body with the given content type and its size as
    /// Content-Length. Throws FileNotFoundException when the path is not a
    /// readable regular file (nothing is sent then).
    void sendFile(const std::string& path, const std::string& mediaType);

    /// Sends a memory block as the whole body with its size as Content-Length.
    void sendBuffer(const void* pBuffer, std::size_t length);

    /// Sends an empty response with a Location field (302 unless told otherwise).
    void redirect(const std::string& uri, HTTPStatus status = HTTP_FOUND);

protected:
    HTTPServerResponse();
};

} } // namespace Tarvo::Net

#endif
