#ifndef Tarvo_Wrenlet_HTTPTestSupport_INCLUDED
#define Tarvo_Wrenlet_HTTPTestSupport_INCLUDED

// Real servers on 127.0.0.1 for the tests of the transport and the listener.

#include "Tarvo/Net/HTTPMessage.h"
#include "Tarvo/Net/HTTPResponse.h"
#include "Tarvo/Net/HTTPServerParams.h"
#include "Tarvo/Remoting/Wrenlet/Listener.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Tarvo {
namespace Net {
class HTTPServer;
} // namespace Net

namespace Remoting {
namespace Wrenlet {
namespace Test {

/// A response as a client received it.
struct Reply
{
    Tarvo::Net::HTTPResponse header;
    std::string body;
};

/// One request on a fresh connection to 127.0.0.1:port. A body goes chunked
/// when chunked is set, else with a Content-Length; none without a body.
Reply exchange(unsigned short port, const std::string& method, const std::string& target,
               const std::string& body = std::string(),
               const std::string& version = Tarvo::Net::HTTPMessage::HTTP_1_1,
               const std::map<std::string, std::string>& fields = {}, bool chunked = false);

/// The calculator test service behind a started Listener on 127.0.0.1, port
/// chosen by the system, registered with the ORB; all undone on destruction.
class CalculatorServer
{
public:
    /// An empty wsdlDir gives the SOAP or plain listener without a WSDL
    /// directory; a non-empty one the WSDL listener (always SOAP mode).
    explicit CalculatorServer(bool soapMode, const std::string& wsdlDir = std::string(),
                              Tarvo::Net::HTTPServerParams::Ptr pParams = nullptr, bool faultInBody = false);
    ~CalculatorServer();

    unsigned short port() const { return _port; }
    /// "http://127.0.0.1:<port>/soap/Calculator/calc".
    std::string url() const;
    const std::string& objectURI() const { return _objectURI; }
    Listener& listener() { return *_pListener; }

private:
    Listener*      _pListener;  // owned by the ORB's registry
    std::string    _listenerId;
    std::string    _objectURI;
    unsigned short _port;
};

/// An HTTP server on 127.0.0.1 that records every request and answers each
/// with the reply set last (200, empty body, until set).
class RecordingServer
{
public:
    struct Request
    {
        std::string method;
        std::string uri;
        std::string version;
        std::multimap<std::string, std::string, Tarvo::Net::CaseInsensitiveLess> fields;
        std::string body;
        std::string client;  ///< the client's address and port: shows connection reuse
    };

    RecordingServer();
    ~RecordingServer();

    unsigned short port() const;
    /// "http://127.0.0.1:<port>" + target.
    std::string url(const std::string& target) const;
    void setReply(Tarvo::Net::HTTPResponse::HTTPStatus status, const std::string& contentType, const std::string& body);
    std::vector<Request> requests() const;

    struct State;

private:
    std::shared_ptr<State>                  _pState;
    std::unique_ptr<Tarvo::Net::HTTPServer> _ptrServer;
};

} } } } // namespace Tarvo::Remoting::Wrenlet::Test

#endif
