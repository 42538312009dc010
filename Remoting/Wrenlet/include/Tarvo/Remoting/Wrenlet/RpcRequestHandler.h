#ifndef Tarvo_Wrenlet_RpcRequestHandler_INCLUDED
#define Tarvo_Wrenlet_RpcRequestHandler_INCLUDED

#include "Tarvo/Net/HTTPRequestHandler.h"
#include "Tarvo/Remoting/Wrenlet/Transport.h"

#include <memory>
#include <ostream>
#include <string>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

/// Serves one call: hands the request body to the ORB, which reads it, calls
/// the object and writes the reply with this handler's own serializer and
/// deserializer (held by a Transport that never connects, lent to the
/// handler for its lifetime by a cache of the thread's spare ones).
///
/// The request's Content-Type picks the reader (Transport::mediaType()): XML
/// for "text/xml" and none, Fast Infoset for "application/fastinfoset";
/// any other type is answered 415 with an Accept header of SERVER_ACCEPT
/// before its body is read, and its connection closes. The reply is Fast
/// Infoset (FASTINFOSET_CONTENT_TYPE) for a Fast Infoset request and for an
/// XML request whose Accept contains "application/fastinfoset"; such a reply
/// is complete in memory before its header, and a fault in it is always the
/// standard one, inside Body with status 500.
///
/// An XML reply has CONTENT_TYPE. By default every XML reply, faults included,
/// has status 200: an HTTP/1.0 client gets the reply with a Content-Length;
/// HTTP/1.1 gets it chunked, its header sent before the call runs. With
/// faultInBody (standard SOAP 1.1 faults) a fault has status 500, so every
/// reply is complete in memory before its header goes out, with a
/// Content-Length. No object for the request URI gives the fault (or
/// plain-mode exception document) of UnknownObjectException "Object not
/// found", a fault of the request (soap:Client).
///
/// The request body is read in full before any reply goes out, bounded by the
/// server's body-size limit (which the deserializer also gets), so a request
/// beyond the limit or a body that breaks off is answered with the server's
/// error status (413, 408, 400) instead of a fault after a 200 header.
class RpcRequestHandler: public Tarvo::Net::HTTPRequestHandler
{
public:
    RpcRequestHandler(bool soapMode, bool keepAlive, bool faultInBody = false);
    ~RpcRequestHandler() override;

    void handleRequest(Tarvo::Net::HTTPServerRequest& request, Tarvo::Net::HTTPServerResponse& response) override;

private:
    void writeUnknownObject(std::ostream& ostr, const std::string& uri);

    std::unique_ptr<Transport> _ptrTransport;
    bool                       _soapMode;
    bool                       _keepAlive;
    bool                       _faultInBody;
    bool                       _keep = true;  // whether the Transport can serve another request
};

} } } // namespace Tarvo::Remoting::Wrenlet

#endif
