/*
 * Runs two loopback HTTP servers and a one-shot client for tests. exchange() sends a single
 * request and returns the complete response as plain data. CalculatorServer puts the calculator
 * object behind a listener registered with the ORB, which needs the listener's id before the
 * object can be registered and the start after both. RecordingServer shares one State, guarded by
 * its mutex, with the handlers its factory creates: they append what they receive and answer from
 * the reply fields that setReply() changes while the server runs.
 */
#include "HTTPTestSupport.h"

#include "CalculatorService.h"

#include "Tarvo/Net/HTTPClientSession.h"
#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Net/HTTPRequestHandler.h"
#include "Tarvo/Net/HTTPRequestHandlerFactory.h"
#include "Tarvo/Net/HTTPServer.h"
#include "Tarvo/Net/HTTPServerRequest.h"
#include "Tarvo/Net/HTTPServerResponse.h"
#include "Tarvo/Net/ServerSocket.h"
#include "Tarvo/Net/SocketAddress.h"
#include "Tarvo/Remoting/ORB.h"
#include "Tarvo/StreamCopier.h"

#include <sstream>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {
namespace Test {

namespace {

std::string readAll(std::istream& istr)
{
    std::ostringstream ostr;
    Tarvo::StreamCopier::copyStream(istr, ostr);
    return ostr.str();
}

} // namespace

Reply exchange(unsigned short port, const std::string& method, const std::string& target, const std::string& body,
               const std::string& version, const std::map<std::string, std::string>& fields, bool chunked)
{
    Tarvo::Net::HTTPClientSession session("127.0.0.1", port);
    // Bounds the wait on the socket, so a server that doesn't answer fails the test instead of
    // hanging it.
    session.setTimeout(std::chrono::seconds(10));
    Tarvo::Net::HTTPRequest request(method, target, version);
    for (const auto& field: fields)
        request.set(field.first, field.second);
    // Decided after the caller's fields are in place. With an empty body and chunked off nothing
    // is added, so a Content-Length passed in fields goes out as given.
    if (chunked)
        request.setChunkedTransferEncoding(true);
    else if (!body.empty())
        request.setContentLength(static_cast<std::streamsize>(body.size()));
    std::ostream& requestBody = session.sendRequest(request);
    requestBody.write(body.data(), static_cast<std::streamsize>(body.size()));
    Reply reply;
    // The body is read to its end while the session still exists, because the stream belongs to
    // the session; the returned Reply no longer depends on it.
    reply.body = readAll(session.receiveResponse(reply.header));
    return reply;
}

CalculatorServer::CalculatorServer(bool soapMode, const std::string& wsdlDir, Tarvo::Net::HTTPServerParams::Ptr pParams,
                                   bool faultInBody)
{
    CalculatorExample::Calculator::registerNameSpace();
    if (!pParams)
        pParams = new Tarvo::Net::HTTPServerParams;
    // Port 0 lets the system pick a free port, so the real number has to be read back from the
    // bound socket before url() can work.
    Tarvo::Net::ServerSocket socket(Tarvo::Net::SocketAddress("127.0.0.1", 0));
    _port = socket.address().port();
    // With a wsdlDir the soapMode argument has no effect.
    _pListener = wsdlDir.empty() ? new Listener(socket, soapMode, pParams) : new Listener(wsdlDir, socket, pParams);
    _pListener->setFaultInBody(faultInBody);
    Tarvo::Remoting::ORB& orb = Tarvo::Remoting::ORB::instance();
    _listenerId = orb.registerListener(_pListener);
    _objectURI = orb.registerObject(new CalculatorExample::CalculatorImpl,
                                    new CalculatorExample::CalculatorSkeleton, _listenerId);
    // Started last, once fault placement is set and the object is registered, so that the first
    // request already finds both.
    _pListener->start();
}

CalculatorServer::~CalculatorServer()
{
    // Stopped while the pointer is still valid: the registry owns the listener and unregistering
    // may release it.
    _pListener->stop();
    Tarvo::Remoting::ORB::instance().unregisterListener(_listenerId);
}

std::string CalculatorServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(_port) + "/soap/Calculator/calc";
}

struct RecordingServer::State
{
    mutable std::mutex mutex;
    std::vector<Request> requests;
    Tarvo::Net::HTTPResponse::HTTPStatus status = Tarvo::Net::HTTPResponse::HTTP_OK;
    std::string contentType;
    std::string body;
};

namespace {

class RecordingHandler: public Tarvo::Net::HTTPRequestHandler
{
public:
    explicit RecordingHandler(std::shared_ptr<RecordingServer::State> pState): _pState(std::move(pState)) {}

    void handleRequest(Tarvo::Net::HTTPServerRequest& request, Tarvo::Net::HTTPServerResponse& response) override
    {
        RecordingServer::Request recorded;
        recorded.method = request.getMethod();
        recorded.uri = request.getURI();
        recorded.version = request.getVersion();
        // Inserting into a multimap keeps repeated header fields as separate entries.
        for (const auto& field: request)
            recorded.fields.insert(field);
        recorded.body = readAll(request.stream());
        recorded.client = request.clientAddress().toString();
        std::string body;
        {
            std::lock_guard<std::mutex> lock(_pState->mutex);
            // Recorded before the reply is sent, so a client that has its answer will find its
            // request in requests().
            _pState->requests.push_back(recorded);
            response.setStatusAndReason(_pState->status);
            if (!_pState->contentType.empty())
                response.setContentType(_pState->contentType);
            // Copied under the lock and sent after it is released, so a slow client can't block
            // setReply() or requests().
            body = _pState->body;
        }
        response.sendBuffer(body.data(), body.size());
    }

private:
    std::shared_ptr<RecordingServer::State> _pState;
};

class RecordingFactory: public Tarvo::Net::HTTPRequestHandlerFactory
{
public:
    explicit RecordingFactory(std::shared_ptr<RecordingServer::State> pState): _pState(std::move(pState)) {}

    Tarvo::Net::HTTPRequestHandler* createRequestHandler(const Tarvo::Net::HTTPServerRequest&) override
    {
        return new RecordingHandler(_pState);
    }

private:
    std::shared_ptr<RecordingServer::State> _pState;
};

} // namespace

RecordingServer::RecordingServer():
    _pState(std::make_shared<State>())
{
    Tarvo::Net::ServerSocket socket(Tarvo::Net::SocketAddress("127.0.0.1", 0));
    _ptrServer.reset(new Tarvo::Net::HTTPServer(Tarvo::Net::HTTPRequestHandlerFactory::Ptr(new RecordingFactory(_pState)),
                                                socket, new Tarvo::Net::HTTPServerParams));
    _ptrServer->start();
}

RecordingServer::~RecordingServer()
{
    _ptrServer->stop();
}

unsigned short RecordingServer::port() const
{
    return _ptrServer->port();
}

std::string RecordingServer::url(const std::string& target) const
{
    return "http://127.0.0.1:" + std::to_string(port()) + target;
}

void RecordingServer::setReply(Tarvo::Net::HTTPResponse::HTTPStatus status, const std::string& contentType,
                               const std::string& body)
{
    // One lock covers all three fields, so a handler can't mix the old status with the new body.
    // The reply stays in force until the next call.
    std::lock_guard<std::mutex> lock(_pState->mutex);
    _pState->status = status;
    _pState->contentType = contentType;
    _pState->body = body;
}

std::vector<RecordingServer::Request> RecordingServer::requests() const
{
    // Returns a copy, which the caller can walk through while handlers go on appending.
    std::lock_guard<std::mutex> lock(_pState->mutex);
    return _pState->requests;
}

} } } } // namespace Tarvo::Remoting::Wrenlet::Test
