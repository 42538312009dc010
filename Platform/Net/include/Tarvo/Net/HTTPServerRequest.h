#ifndef Tarvo_Net_HTTPServerRequest_INCLUDED
#define Tarvo_Net_HTTPServerRequest_INCLUDED

#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Net/SocketAddress.h"

#include <istream>

namespace Tarvo {
namespace Net {

class HTTPServerParams;

/// A request as the server received it, handed to the factory and to the
/// handler. The header is read in full; the body is not: stream() reads it
/// from the connection as the handler consumes it.
class HTTPServerRequest: public HTTPRequest
{
public:
    ~HTTPServerRequest() override;

    /// The request body, decoded from chunked framing where used; at its end
    /// when the request has no body. A network error, a timeout or a body
    /// beyond the server's limit throws from the stream (its exception mask
    /// includes badbit).
    virtual std::istream& stream() = 0;

    virtual const SocketAddress& clientAddress() const = 0;
    virtual const SocketAddress& serverAddress() const = 0;
    virtual const HTTPServerParams& serverParams() const = 0;

    /// Whether the client waits for "100 Continue" before it sends the body;
    /// the server sends it when the handler first reads from stream().
    bool expectContinue() const;

protected:
    HTTPServerRequest();
};

} } // namespace Tarvo::Net

#endif
