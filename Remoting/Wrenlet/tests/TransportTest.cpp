// The client transport against a real HTTP server on 127.0.0.1 that records
// what arrives and answers with a reply set by the test.

#include "Tarvo/Remoting/Wrenlet/Transport.h"
#include "Tarvo/Remoting/Wrenlet/TransportFactory.h"

#include "HTTPTestSupport.h"
#include "TestSupport.h"

#include "Tarvo/Net/HTTPSessionInstantiator.h"
#include "Tarvo/Remoting/NameSpaceManager.h"
#include "Tarvo/Remoting/RemotingException.h"

#include "Tarvo/Exception.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Tarvo::Net::HTTPResponse;
using Tarvo::Remoting::Wrenlet::Transport;
using Tarvo::Remoting::Wrenlet::Test::RecordingServer;
using Tarvo::Remoting::Wrenlet::Test::expectThrowWithMessage;
using Tarvo::Remoting::Wrenlet::Test::toFastInfoset;

namespace {

// Gives each test its own recording server, so the list of requests starts empty, and keeps the
// HTTP session registration in place while the test runs. The tests drive the transport through
// call() or step by step, then compare what the server recorded with what was sent, or what came
// back with the reply they had set.
class TransportTest: public testing::Test
{
protected:
    // SetUp and TearDown form a pair on state outside the fixture: without the second, the
    // registration would still be there when the next test registers again.
    void SetUp() override { Tarvo::Net::HTTPSessionInstantiator::registerInstantiator(); }
    void TearDown() override { Tarvo::Net::HTTPSessionInstantiator::unregisterInstantiator(); }

    /// One call through the transport's operations, as a proxy makes it;
    /// returns the reply body.
    std::string call(Transport& transport, const std::string& typeId, const std::string& method,
                     const std::string& request)
    {
        // The request goes straight into the stream returned here, so it has to be written before
        // doExecute. A refused connection already fails in this step, an unexpected status later
        // in endExecute.
        std::ostream& out = transport.prepareExecute(transport.endPoint(), typeId, method);
        out << request;
        transport.doExecute(transport.endPoint(), typeId, method);
        std::istream& in = transport.endExecute(transport.endPoint(), typeId, method);
        std::ostringstream reply;
        // Reads the reply to its end. When the body is empty, inserting the buffer sets failbit on
        // reply, but str() still works and the result is an empty string.
        reply << in.rdbuf();
        return reply.str();
    }

    RecordingServer _server;
};

TEST_F(TransportTest, PostsChunkedWithTheSoapActionUnquoted)
{
    Tarvo::Remoting::NameSpaceManager& names = Tarvo::Remoting::NameSpaceManager::instance();
    names.registerNameSpace("WithoutSlash", "http://example.com/calculator");
    names.registerNameSpace("WithSlash", "urn:example:calc/");
    // Exactly one slash separates namespace and method name: calculator plus add becomes
    // calculator/add, while calc/ already ends in one and becomes calc/add.
    const struct { const char* typeId; const char* action; } cases[] = {
        {"WithoutSlash", "http://example.com/calculator/add"},
        {"WithSlash", "urn:example:calc/add"},
        {"Unregistered", "/add"},  // no namespace: the separator alone
    };
    _server.setReply(HTTPResponse::HTTP_OK, Transport::CONTENT_TYPE, "<reply/>");
    Transport transport(true, false, false);
    transport.connect(_server.url("/soap/Calculator/calc?x=1"));
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.typeId);
        EXPECT_EQ("<reply/>", call(transport, c.typeId, "add", "<request/>"));
    }
    const auto requests = _server.requests();
    // Stops the test on any other count, because the loop below uses the index of a request to
    // find its case. The two line up since a call waits for its reply before the next one starts.
    ASSERT_EQ(3u, requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i)
    {
        const RecordingServer::Request& r = requests[i];
        EXPECT_EQ("POST", r.method);
        EXPECT_EQ("/soap/Calculator/calc?x=1", r.uri);
        EXPECT_EQ("HTTP/1.1", r.version);
        EXPECT_EQ("chunked", r.fields.find("Transfer-Encoding")->second);
        // A chunked body marks its own end, so HTTP allows no length beside it, and the request
        // can be sent while its size is still unknown.
        EXPECT_EQ(0u, r.fields.count("Content-Length"));
        EXPECT_EQ("text/xml; charset=utf-8", r.fields.find("Content-Type")->second);
        // Must hold before the next line dereferences the result of find(), which would be end()
        // for a missing field.
        ASSERT_EQ(1u, r.fields.count("SOAPAction"));
        EXPECT_EQ(cases[i].action, r.fields.find("SOAPAction")->second);
        EXPECT_EQ("<request/>", r.body);
    }
    // The manager is a singleton, so the two entries are taken out again; otherwise later tests in
    // this process would find them registered.
    names.unregisterNameSpace("WithoutSlash");
    names.unregisterNameSpace("WithSlash");
}

TEST_F(TransportTest, PlainModeSendsNoSoapAction)
{
    // The first argument turns SOAP mode off. An unregistered type alone would not explain a
    // missing header: in SOAP mode it still gets a slash and the method name, as the Unregistered
    // case above shows.
    Transport transport(false, false, false);
    transport.connect(_server.url("/soap/Calculator/calc"));
    call(transport, "Calculator", "add", "<add/>");
    const auto requests = _server.requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(0u, requests[0].fields.count("SOAPAction"));
    EXPECT_EQ("<add/>", requests[0].body);
}

TEST_F(TransportTest, ConnectKeepsTheFirstEndpointAndDisconnectClears)
{
    Transport transport(true, true, false);
    EXPECT_FALSE(transport.connected());
    EXPECT_EQ("", transport.endPoint());

    // The framework's own scheme is HTTP on the wire.
    const std::string first = "remoting://127.0.0.1:" + std::to_string(_server.port()) + "/soap/Calculator/first";
    transport.connect(first);
    // A second connect neither throws nor changes anything while the first endpoint is set. The
    // path recorded by the server below proves that the request really went to the first one.
    transport.connect(_server.url("/soap/Calculator/second"));
    EXPECT_TRUE(transport.connected());
    // The endpoint is reported exactly as given, not rewritten to an http address.
    EXPECT_EQ(first, transport.endPoint());
    call(transport, "Calculator", "add", "x");
    ASSERT_EQ(1u, _server.requests().size());
    EXPECT_EQ("/soap/Calculator/first", _server.requests()[0].uri);

    transport.disconnect();
    EXPECT_FALSE(transport.connected());
    EXPECT_EQ("", transport.endPoint());
    // Disconnecting twice must be harmless and leave the same empty state.
    transport.disconnect();
    EXPECT_FALSE(transport.connected());
    EXPECT_EQ("", transport.endPoint());

    // After a disconnect the endpoint is free again, so the address ignored above is now accepted.
    transport.connect(_server.url("/soap/Calculator/second"));
    call(transport, "Calculator", "add", "x");
    EXPECT_EQ("/soap/Calculator/second", _server.requests().back().uri);
}

TEST_F(TransportTest, OneWayCallLeavesTheConnectionReadyForTheNext)
{
    // A one-way call has no endExecute, so nobody asks for these 100000 bytes. The transport must
    // still get rid of them: left on a kept connection, they would be taken for the start of the
    // second reply.
    _server.setReply(HTTPResponse::HTTP_OK, Transport::CONTENT_TYPE, std::string(100000, 'x'));
    Transport transport(true, true, false);
    transport.connect(_server.url("/soap/Calculator/calc"));
    // The uri argument is empty and the request arrives all the same: the target comes from
    // connect, not from this call.
    transport.prepareExecuteOneWay("", "Calculator", "log") << "<log/>";
    transport.doExecuteOneWay("", "Calculator", "log");
    // Changed only after doExecuteOneWay has returned, so that the long reply belongs to the first
    // call and the short one to the second.
    _server.setReply(HTTPResponse::HTTP_OK, Transport::CONTENT_TYPE, "<second/>");
    EXPECT_EQ("<second/>", call(transport, "Calculator", "add", "<add/>"));
    const auto requests = _server.requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("<log/>", requests[0].body);
    // The discarded body left the kept connection clean: the second call used it.
    EXPECT_EQ(requests[0].client, requests[1].client);
}

TEST_F(TransportTest, ExecuteWithoutConnectIsRefused)
{
    Transport transport(true, false, false);
    EXPECT_THROW(transport.prepareExecute("", "Calculator", "add"), Tarvo::NullPointerException);
    // Called without a successful prepareExecute before it, so this operation has to notice the
    // missing connection by itself.
    EXPECT_THROW(transport.endExecute("", "Calculator", "add"), Tarvo::NullPointerException);
}

// A reply that is not 200 is a document for the deserializer only when it is
// one of our messages; a proxy's error page says nothing but its status.
TEST_F(TransportTest, ErrorStatusWithoutSoapDocumentGivesTheStatus)
{
    // The prefix is S, not the soap prefix our own serializer writes, and an XML declaration comes
    // first. A check for the literal text soap:Envelope at the start would wrongly refuse this
    // document.
    const std::string fault =
        "<?xml version=\"1.0\"?><S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body>"
        "<S:Fault><faultcode>S:Server</faultcode><faultstring>boom</faultstring></S:Fault></S:Body></S:Envelope>";
    // The content type alone does not decide: OtherXml is text/xml and is still refused. The mode
    // counts too, as the same fault is passed on in SOAP mode and refused in plain mode, where an
    // exception element is the expected root. A refused reply is reported by code and reason, so
    // status 404 gives "Unexpected HTTP reply: 404 Not Found".
    const struct
    {
        const char* name;
        bool soapMode;
        HTTPResponse::HTTPStatus status;
        const char* contentType;
        std::string body;
        const char* message;  // of the RemotingException from endExecute; "" when the body is passed on
    } cases[] = {
        {"HtmlFromProxy", true, HTTPResponse::HTTP_BAD_GATEWAY, "text/html",
         "<html><head><title>502 Bad Gateway</title></head><body><hr></body></html>",
         "Unexpected HTTP reply: 502 Bad Gateway"},
        {"PlainText", true, HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, "text/plain", "500 Internal Server Error\n",
         "Unexpected HTTP reply: 500 Internal Server Error"},
        {"Empty", true, HTTPResponse::HTTP_SERVICE_UNAVAILABLE, "", "", "Unexpected HTTP reply: 503 Service Unavailable"},
        {"OtherXml", true, HTTPResponse::HTTP_NOT_FOUND, "text/xml", "<error>no</error>",
         "Unexpected HTTP reply: 404 Not Found"},
        {"StandardFault", true, HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, "text/xml", fault, ""},
        {"EnvelopeInPlainMode", false, HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, "text/xml", fault,
         "Unexpected HTTP reply: 500 Internal Server Error"},
        {"PlainException", false, HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, "text/xml",
         "<exception><type>X</type><message>m</message></exception>", ""},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        _server.setReply(c.status, c.contentType, c.body);
        // A new transport for each row keeps the connection and state of a failed call out of the
        // next one.
        Transport transport(c.soapMode, true, false);
        transport.connect(_server.url("/soap/Calculator/calc"));
        // Looks at the first character: an empty message selects the branch where the body must
        // come through unchanged.
        if (*c.message)
        {
            try
            {
                call(transport, "Calculator", "add", "<add/>");
                // Reached only if the call returned normally. It records a failure without
                // throwing, so the remaining rows still run.
                ADD_FAILURE() << "nothing thrown";
            }
            catch (const Tarvo::Remoting::RemotingException& exc)
            {
                // The catch clause would also take a derived class; comparing the dynamic type
                // insists on RemotingException itself.
                EXPECT_EQ(typeid(Tarvo::Remoting::RemotingException), typeid(exc));
                EXPECT_EQ(c.message, exc.message());
                // Callers can tell the cases apart by number, without parsing the text: a bad
                // gateway carries 502 as its code.
                EXPECT_EQ(static_cast<int>(c.status), exc.code());
            }
        }
        else
        {
            EXPECT_EQ(c.body, call(transport, "Calculator", "add", "<add/>"));
        }
    }
}

TEST_F(TransportTest, StandardFaultWithStatus500IsReadAsFault)
{
    _server.setReply(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, "text/xml; charset=utf-8",
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                     "<env:Body><env:Fault><faultcode>env:Client</faultcode>"
                     "<faultstring>bad &amp; wrong</faultstring></env:Fault></env:Body></env:Envelope>");
    Transport transport(true, true, false);
    transport.connect(_server.url("/soap/Calculator/calc"));
    // The steps are written out instead of using call(), because the deserializer needs the live
    // reply stream and not a copy of its text.
    transport.prepareExecute("", "Calculator", "add") << "<add/>";
    transport.doExecute("", "Calculator", "add");
    std::istream& reply = transport.endExecute("", "Calculator", "add");
    Tarvo::Remoting::Wrenlet::Deserializer& deserializer = transport.getDeserializer();
    deserializer.reset();
    deserializer.setInputStream(reply);
    // The caller expects addResponse, but the body holds a Fault, so reading the start of the
    // reply throws. The message is the faultstring with its entity resolved: "bad &amp; wrong"
    // arrives as "bad & wrong".
    expectThrowWithMessage<Tarvo::Remoting::RemoteException>([&] { deserializer.deserializeReplyStart("addResponse"); },
                                                              "bad & wrong");
}

/// A loopback socket that accepts connections and never answers: the
/// transport sees a server that hangs.
class SilentServer
{
public:
    SilentServer()
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the system picks a free one; getsockname below writes the
        // chosen port back into this structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The order matters, and the first failing step skips the rest: bind assigns the port,
        // listen makes connecting possible, getsockname reads the port. The exception leaves
        // before the thread is started.
        if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(_fd, 4) != 0 || ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw Tarvo::IOException("Cannot listen on 127.0.0.1");
        _port = ntohs(address.sin_port);
        _acceptor = std::thread([this] {
            int client;
            // Runs until accept reports an error, which the destructor provokes. Accepted sockets
            // have to stay open: closing one would show the transport an ended connection at once,
            // not a hanging server.
            while ((client = ::accept(_fd, nullptr, nullptr)) >= 0)
                _clients.push_back(client);  // held open, never read or written
        });
    }

    ~SilentServer()
    {
        ::shutdown(_fd, SHUT_RDWR);  // ends the blocked accept
        // Joined before the socket is closed, so the thread can't call accept on a descriptor
        // number that has been released and perhaps given out again.
        _acceptor.join();
        ::close(_fd);
        for (int client : _clients)
            ::close(client);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/soap/Calculator/calc"; }

private:
    int _fd = -1;
    unsigned short _port = 0;
    // Filled by the acceptor thread and read by the destructor after the join, so it needs no
    // lock.
    std::vector<int> _clients;
    std::thread _acceptor;
};

TEST_F(TransportTest, SilentServerTimesOutWithinTheTimeout)
{
    // Declared before the transport and therefore destroyed after it: the server side stays open
    // for as long as the client exists.
    SilentServer silent;
    Transport transport(true, true, false);
    EXPECT_EQ(std::chrono::milliseconds(60000), transport.getTimeout());
    // Far below the default of 60000 ms. Connecting succeeds because the socket is listening, so
    // what runs out is the wait for the reply.
    transport.setTimeout(std::chrono::milliseconds(300));
    transport.connect(silent.url());
    const auto start = std::chrono::steady_clock::now();
    try
    {
        call(transport, "Calculator", "add", "<add/>");
        ADD_FAILURE() << "no timeout";
    }
    catch (const Tarvo::TimeoutException& exc)
    {
        // Position 0 means that the text begins with the word, whatever details follow it.
        EXPECT_EQ(0u, exc.displayText().find("Timeout")) << exc.displayText();
    }
    // The bound is generous for a shared machine; the default would be 60 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(TransportTest, FactoryGivesItsTransportsItsTimeout)
{
    Tarvo::Remoting::Wrenlet::TransportFactory factory(true, true, false);
    EXPECT_EQ(std::chrono::milliseconds(60000), factory.getTimeout());
    factory.setTimeout(std::chrono::milliseconds(1500));
    // create() hands over ownership of a new transport, and the unique_ptr deletes it.
    std::unique_ptr<Tarvo::Remoting::Transport> ptrTransport(factory.create());
    // The cast is to a reference, so a transport of another class throws std::bad_cast and fails
    // the test, where a pointer cast would yield null.
    EXPECT_EQ(std::chrono::milliseconds(1500), dynamic_cast<Transport&>(*ptrTransport).getTimeout());
}

TEST_F(TransportTest, RefusedConnectionIsANetworkError)
{
    std::string url;
    {
        // The inner block ends the server before the call. The url outlives it and names a port
        // that was in use a moment ago, with nobody listening there now.
        RecordingServer gone;
        url = gone.url("/soap/Calculator/calc");
    }
    Transport transport(true, false, false);
    // Succeeds although nothing listens: connect does not reach out to the server, and the refusal
    // shows up in prepareExecute.
    transport.connect(url);
    EXPECT_THROW(transport.prepareExecute("", "Calculator", "add"), Tarvo::IOException);
}

// Fast Infoset negotiation

const std::string FI = "application/fastinfoset";
// A type without a namespace: its SOAPAction is "/" and the method name.
const std::string ADD_XML = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                            "<add xmlns=\"http://example.com/calculator\"><a>1</a><b>2</b></add></soap:Body>"
                            "</soap:Envelope>";

// Returns a marker for a missing field instead of dereferencing end(), so that absence can be
// compared like a value and differs from an empty field.
std::string field(const RecordingServer::Request& request, const std::string& name)
{
    auto it = request.fields.find(name);
    return it == request.fields.end() ? "(none)" : it->second;
}

TEST_F(TransportTest, WithoutNegotiationNothingOffersFastInfoset)
{
    // The server simply sends the request document back; these tests look at the types and not at
    // the content of the reply.
    _server.setReply(HTTPResponse::HTTP_OK, FI, toFastInfoset(ADD_XML));
    Transport transport(true, true, false);
    EXPECT_EQ(Transport::CN_NONE, transport.getContentNegotiation());
    transport.connect(_server.url("/soap/Calculator/calc"));
    // The second round is the one that matters. It follows a Fast Infoset reply, which would
    // switch a pessimistic client, and must still go out as XML without an Accept field.
    for (int i = 0; i < 2; ++i)
        call(transport, "Nameless", "add", ADD_XML);
    for (const RecordingServer::Request& r: _server.requests())
    {
        EXPECT_EQ("text/xml; charset=utf-8", field(r, "Content-Type"));
        EXPECT_EQ("(none)", field(r, "Accept"));
    }
    // A reply is read by its type, even one the client did not ask for.
    EXPECT_TRUE(transport.getDeserializer().getFastInfoset());
    EXPECT_FALSE(transport.sendsFastInfoset());
}

// XML offering Fast Infoset until a reply comes as such; from then on Fast
// Infoset, with a Content-Length, and still the offer.
TEST_F(TransportTest, PessimisticSwitchesOnceAReplyIsFastInfoset)
{
    Transport transport(true, true, false);
    transport.setContentNegotiation(Transport::CN_PESSIMISTIC);
    transport.connect(_server.url("/soap/Calculator/calc"));
    _server.setReply(HTTPResponse::HTTP_OK, Transport::CONTENT_TYPE, "<reply/>");
    call(transport, "Nameless", "add", ADD_XML);
    EXPECT_FALSE(transport.sendsFastInfoset());
    EXPECT_FALSE(transport.getDeserializer().getFastInfoset());
    _server.setReply(HTTPResponse::HTTP_OK, FI, toFastInfoset(ADD_XML));
    // Still XML: the switch is made by the reply to this very call, so it takes effect from the
    // next request on.
    call(transport, "Nameless", "add", ADD_XML);
    EXPECT_TRUE(transport.sendsFastInfoset());
    // The test writes through the stream itself, so it must now supply bytes in the new format. A
    // caller using the transport's serializer gets this from the serializer's flag, checked on the
    // next line.
    call(transport, "Nameless", "add", toFastInfoset(ADD_XML));
    EXPECT_TRUE(transport.getSerializer().getFastInfoset());

    const auto requests = _server.requests();
    ASSERT_EQ(3u, requests.size());
    for (const RecordingServer::Request& r: requests)
        EXPECT_EQ(Transport::FASTINFOSET_ACCEPT, field(r, "Accept"));
    EXPECT_EQ("text/xml; charset=utf-8", field(requests[0], "Content-Type"));
    EXPECT_EQ("text/xml; charset=utf-8", field(requests[1], "Content-Type"));
    EXPECT_EQ(FI, field(requests[2], "Content-Type"));
    // Unlike the chunked XML requests, this one states its size, which must equal the number of
    // bytes that arrived.
    EXPECT_EQ(std::to_string(requests[2].body.size()), field(requests[2], "Content-Length"));
    EXPECT_EQ(toFastInfoset(ADD_XML), requests[2].body);
    EXPECT_EQ("/add", field(requests[2], "SOAPAction"));
}

// Fast Infoset from the first request; a 415 sends the same request again as
// XML, and the later ones go as XML.
TEST_F(TransportTest, OptimisticResendsAsXmlAfter415)
{
    Transport transport(true, true, false);
    transport.setContentNegotiation(Transport::CN_OPTIMISTIC);
    // True before any connection or reply: the optimistic mode needs no evidence that the server
    // understands the format.
    EXPECT_TRUE(transport.sendsFastInfoset());
    transport.connect(_server.url("/soap/Calculator/calc"));
    _server.setReply(HTTPResponse::HTTP_OK, FI, toFastInfoset(ADD_XML));
    call(transport, "Nameless", "add", toFastInfoset(ADD_XML));
    EXPECT_TRUE(transport.sendsFastInfoset());  // still, after an FI reply

    // From here on the server answers 415 to whatever arrives, so a single call meets it twice,
    // first with Fast Infoset and then with the resent XML. The second refusal is not tried again.
    _server.setReply(HTTPResponse::HTTP_UNSUPPORTED_MEDIA_TYPE, "", "");
    // The recording server refuses the XML too: the call fails with that status.
    EXPECT_THROW(call(transport, "Nameless", "add", toFastInfoset(ADD_XML)), Tarvo::Remoting::RemotingException);
    // The fallback outlasts the failed call, so the next request need not run into a 415 first.
    EXPECT_FALSE(transport.sendsFastInfoset());
    _server.setReply(HTTPResponse::HTTP_OK, Transport::CONTENT_TYPE, "<reply/>");
    EXPECT_EQ("<reply/>", call(transport, "Nameless", "add", ADD_XML));

    const auto requests = _server.requests();
    // Three calls make four requests: 0 is accepted as Fast Infoset, 1 is refused, 2 is the resend
    // of 1 as XML, and 3 is the last call.
    ASSERT_EQ(4u, requests.size());
    EXPECT_EQ(FI, field(requests[0], "Content-Type"));
    EXPECT_EQ(FI, field(requests[1], "Content-Type"));
    EXPECT_EQ(toFastInfoset(ADD_XML), requests[1].body);
    EXPECT_EQ("text/xml; charset=utf-8", field(requests[2], "Content-Type"));
    // The caller wrote Fast Infoset, so the transport must have kept the request and converted it
    // back; the text equals ADD_XML character for character.
    EXPECT_EQ(ADD_XML, requests[2].body);  // the same request, as XML
    EXPECT_EQ("/add", field(requests[2], "SOAPAction"));
    EXPECT_EQ("text/xml; charset=utf-8", field(requests[3], "Content-Type"));
    EXPECT_EQ("chunked", field(requests[3], "Transfer-Encoding"));
    // Even after the refusal the client goes on offering Fast Infoset for replies, while its own
    // requests stay XML.
    EXPECT_EQ(Transport::FASTINFOSET_ACCEPT, field(requests[3], "Accept"));
    // Set again, the negotiation starts over.
    transport.setContentNegotiation(Transport::CN_OPTIMISTIC);
    EXPECT_TRUE(transport.sendsFastInfoset());
}

TEST_F(TransportTest, FastInfosetFaultWithStatus500IsReadAsFault)
{
    // The same situation as the XML fault above, but in binary form, so the envelope can't be
    // found by searching the bytes for XML text; the content type tells how to read it.
    _server.setReply(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, FI,
                     toFastInfoset("<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                   "<env:Body><env:Fault><faultcode>env:Server</faultcode>"
                                   "<faultstring>Division by zero</faultstring></env:Fault></env:Body></env:Envelope>"));
    Transport transport(true, true, false);
    transport.setContentNegotiation(Transport::CN_OPTIMISTIC);
    transport.connect(_server.url("/soap/Calculator/calc"));
    transport.prepareExecute("", "Calculator", "divide") << toFastInfoset(ADD_XML);
    transport.doExecute("", "Calculator", "divide");
    std::istream& reply = transport.endExecute("", "Calculator", "divide");
    // Taken from the transport and not made by the test, because after endExecute it is set for
    // the type in which the reply came.
    Tarvo::Remoting::Wrenlet::Deserializer& deserializer = transport.getDeserializer();
    deserializer.reset();
    deserializer.setInputStream(reply);
    expectThrowWithMessage<Tarvo::Remoting::RemoteException>(
        [&] { deserializer.deserializeReplyStart("divideResponse"); }, "Division by zero");
}

TEST_F(TransportTest, NegotiationComesFromTheFactoryAndByName)
{
    Tarvo::Remoting::Wrenlet::TransportFactory factory(true, true, false);
    EXPECT_EQ(Transport::CN_NONE, factory.getContentNegotiation());
    // Set before create(), since the test expects a transport to start with the negotiation its
    // factory has at that time.
    factory.setContentNegotiation(Transport::CN_PESSIMISTIC);
    std::unique_ptr<Tarvo::Remoting::Transport> ptrTransport(factory.create());
    EXPECT_EQ(Transport::CN_PESSIMISTIC, dynamic_cast<Transport&>(*ptrTransport).getContentNegotiation());
    EXPECT_EQ(Transport::CN_NONE, Transport::parseContentNegotiation("none"));
    EXPECT_EQ(Transport::CN_PESSIMISTIC, Transport::parseContentNegotiation("pessimistic"));
    EXPECT_EQ(Transport::CN_OPTIMISTIC, Transport::parseContentNegotiation("optimistic"));
    // An unknown name is an error and does not fall back to CN_NONE; the message repeats the name,
    // so that a wrong setting can be found.
    expectThrowWithMessage<Tarvo::InvalidArgumentException>([] { Transport::parseContentNegotiation("always"); },
                                                            "Unknown content negotiation: always");
}

TEST_F(TransportTest, MediaTypesByTheirNameAlone)
{
    // The name counts without its parameters, surrounding blanks or case, so "
    // application/fastinfoset ; charset=utf-8" is still Fast Infoset. It must match as a whole:
    // text/xmlx and text are both MEDIA_OTHER. An empty type counts as XML, so a reply that names
    // none is treated as XML.
    const struct { const char* contentType; Transport::MediaType type; } cases[] = {
        {"", Transport::MEDIA_XML},
        {"text/xml", Transport::MEDIA_XML},
        {"text/xml; charset=utf-8", Transport::MEDIA_XML},
        {"TEXT/XML;charset=UTF-8", Transport::MEDIA_XML},
        {"application/fastinfoset", Transport::MEDIA_FASTINFOSET},
        {" application/fastinfoset ; charset=utf-8", Transport::MEDIA_FASTINFOSET},
        {"application/soap+fastinfoset", Transport::MEDIA_OTHER},
        {"application/soap+xml", Transport::MEDIA_OTHER},
        {"text/xmlx", Transport::MEDIA_OTHER},
        {"text", Transport::MEDIA_OTHER},
    };
    for (const auto& c: cases)
        EXPECT_EQ(c.type, Transport::mediaType(c.contentType)) << c.contentType;
}

} // namespace
