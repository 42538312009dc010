#ifndef Tarvo_Net_TestSupport_INCLUDED
#define Tarvo_Net_TestSupport_INCLUDED

#include "Tarvo/Net/HTTPRequestHandler.h"
#include "Tarvo/Net/HTTPRequestHandlerFactory.h"
#include "Tarvo/Net/HTTPServer.h"
#include "Tarvo/Net/HTTPServerParams.h"
#include "Tarvo/Net/HTTPServerRequest.h"
#include "Tarvo/Net/HTTPServerResponse.h"

#include "Foundation/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tarvo {
namespace Net {
namespace Test {

using namespace std::chrono_literals;

// Foundation's test helpers serve the tests of every platform library.
using ::Tarvo::Test::expectThrowWithMessage;
using ::Tarvo::Test::TemporaryDirectory;

/// The rest of a stream, read through its buffer: what the buffer throws
/// reaches the caller.
std::string readAll(std::istream& in);

using HandlerFunction = std::function<void(HTTPServerRequest&, HTTPServerResponse&)>;

/// A handler that runs a function.
class FunctionHandler: public HTTPRequestHandler
{
public:
    explicit FunctionHandler(HandlerFunction function): _function(std::move(function)) {}
    void handleRequest(HTTPServerRequest& request, HTTPServerResponse& response) override
    {
        _function(request, response);
    }

private:
    HandlerFunction _function;
};

/// A factory that asks a function for the handler (null for none).
class FunctionFactory: public HTTPRequestHandlerFactory
{
public:
    using Function = std::function<HTTPRequestHandler*(const HTTPServerRequest&)>;
    explicit FunctionFactory(Function function): _function(std::move(function)) {}
    HTTPRequestHandler* createRequestHandler(const HTTPServerRequest& request) override
    {
        return _function(request);
    }

private:
    Function _function;
};

/// A factory that serves every request with the same function.
HTTPRequestHandlerFactory::Ptr handlerFactory(HandlerFunction function);

/// Parameters with short timeouts, so that tests about them end quickly.
HTTPServerParams::Ptr quickParams();

/// An HTTPServer on 127.0.0.1 at a free port, running until destroyed.
class TestServer
{
public:
    explicit TestServer(HTTPRequestHandlerFactory::Ptr pFactory, HTTPServerParams::Ptr pParams = quickParams());
    explicit TestServer(HandlerFunction function, HTTPServerParams::Ptr pParams = quickParams());
    ~TestServer();

    unsigned short port() const { return _ptrServer->port(); }
    HTTPServer& server() { return *_ptrServer; }

private:
    std::unique_ptr<HTTPServer> _ptrServer;
};

/// A plain TCP connection to 127.0.0.1, for bytes that no client would send
/// and for watching what the server sends back.
class RawConnection
{
public:
    explicit RawConnection(unsigned short port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    void send(const std::string& bytes);
    /// Everything until the server closes; fails the test at the deadline.
    std::string receiveAll(std::chrono::milliseconds deadline = 5000ms);
    /// Reads until text has arrived (returns all read so far) or the
    /// connection closes or the deadline passes.
    std::string receiveUntil(const std::string& text, std::chrono::milliseconds deadline = 5000ms);
    /// Whether the server closes the connection before the deadline.
    bool closedByPeer(std::chrono::milliseconds deadline = 5000ms);

private:
    int         _fd;
    std::string _received;
};

/// A TCP server on 127.0.0.1 that answers the connections it accepts, in
/// order, with the given bytes once a request header has arrived, and then
/// closes them: a peer that says what no HTTPServer would.
class RawServer
{
public:
    explicit RawServer(std::vector<std::string> replies);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    unsigned short port() const { return _port; }
    /// Waits until count connections have been answered and closed.
    bool waitClosed(int count, std::chrono::milliseconds deadline = 5000ms);

private:
    void serve();

    std::vector<std::string> _replies;
    int                      _fd;
    unsigned short           _port = 0;
    std::thread              _thread;
    std::mutex               _mutex;
    std::condition_variable  _changed;
    int                      _closed = 0;
};

/// Lets handlers wait until the test opens it, and lets the test wait until
/// a number of handlers have arrived.
class Gate
{
public:
    /// Called by a handler: counts it and waits for open() (at most 10 s).
    void pass();
    void open();
    /// Waits until count handlers have arrived; false at the deadline.
    bool waitArrived(int count, std::chrono::milliseconds deadline = 5000ms);

private:
    std::mutex              _mutex;
    std::condition_variable _changed;
    int                     _arrived = 0;
    bool                    _open = false;
};

/// Polls cond until it holds or the deadline passes; returns cond().
bool waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds deadline = 5000ms);

/// Status line and fields of a raw response text, e.g. "HTTP/1.1 200 OK".
std::string statusLine(const std::string& response);
/// The body of a raw response text (what follows the blank line).
std::string rawBody(const std::string& response);

} } } // namespace Tarvo::Net::Test

#endif
