#ifndef Tarvo_Net_HTTPRequestHandler_INCLUDED
#define Tarvo_Net_HTTPRequestHandler_INCLUDED

namespace Tarvo {
namespace Net {

class HTTPServerRequest;
class HTTPServerResponse;

/// Serves one request. The server creates a handler through its factory for
/// each request, calls handleRequest once from a worker thread and deletes it.
///
/// An exception from handleRequest becomes a 500 reply when the response
/// header has not been sent, else it closes the connection; either way the
/// worker goes on.
class HTTPRequestHandler
{
public:
    HTTPRequestHandler();
    virtual ~HTTPRequestHandler();

    HTTPRequestHandler(const HTTPRequestHandler&) = delete;
    HTTPRequestHandler& operator=(const HTTPRequestHandler&) = delete;

    virtual void handleRequest(HTTPServerRequest& request, HTTPServerResponse& response) = 0;
};

} } // namespace Tarvo::Net

#endif
