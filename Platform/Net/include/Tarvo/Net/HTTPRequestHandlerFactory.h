#ifndef Tarvo_Net_HTTPRequestHandlerFactory_INCLUDED
#define Tarvo_Net_HTTPRequestHandlerFactory_INCLUDED

#include "Tarvo/SharedPtr.h"

namespace Tarvo {
namespace Net {

class HTTPRequestHandler;
class HTTPServerRequest;

/// Chooses the handler for a request. Worker threads call it concurrently,
/// so an implementation keeps no unguarded mutable state.
class HTTPRequestHandlerFactory
{
public:
    using Ptr = Tarvo::SharedPtr<HTTPRequestHandlerFactory>;

    HTTPRequestHandlerFactory();
    virtual ~HTTPRequestHandlerFactory();

    HTTPRequestHandlerFactory(const HTTPRequestHandlerFactory&) = delete;
    HTTPRequestHandlerFactory& operator=(const HTTPRequestHandlerFactory&) = delete;

    /// A new handler, which the server owns and deletes after the request, or
    /// null when none serves this request (the server answers 404). The
    /// request's header is complete; its body has not been read.
    virtual HTTPRequestHandler* createRequestHandler(const HTTPServerRequest& request) = 0;
};

} } // namespace Tarvo::Net

#endif
