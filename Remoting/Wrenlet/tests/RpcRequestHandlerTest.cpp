// Calls through the listener's handler on a real HTTP server, as raw HTTP
// exchanges so that status, framing and the exact documents show.

#include "Tarvo/Remoting/Wrenlet/RpcRequestHandler.h"

#include "HTTPTestSupport.h"
#include "TestSupport.h"

#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/Net/HTTPClientSession.h"
#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Net/HTTPSessionInstantiator.h"
#include "Tarvo/Net/HTTPServerParams.h"
#include "Tarvo/Net/ServerSocket.h"
#include "Tarvo/Net/SocketAddress.h"
#include "Tarvo/Remoting/MethodSignature.h"
#include "Tarvo/Remoting/ORB.h"
#include "Tarvo/Remoting/Proxy.h"
#include "Tarvo/Remoting/RemoteObject.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/Skeleton.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <regex>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

using Tarvo::Net::HTTPMessage;
using Tarvo::Net::HTTPRequest;
using Tarvo::Net::HTTPResponse;
using Tarvo::Remoting::Wrenlet::Test::CalculatorServer;
using Tarvo::Remoting::Wrenlet::Test::Reply;
using Tarvo::Remoting::Wrenlet::Test::envelope;
using Tarvo::Remoting::Wrenlet::Test::exchange;
using Tarvo::Remoting::Wrenlet::Test::fastInfosetAsXml;
using Tarvo::Remoting::Wrenlet::Test::toFastInfoset;
using Tarvo::Remoting::Wrenlet::Test::expectThrowWithMessage;

namespace {

// Every qualified request and expected reply splices in this one declaration. It binds ns1 on the
// call element itself, so the elements inside can use the prefix without the envelope knowing it.
const std::string NS = "xmlns:ns1=\"http://example.com/calculator\"";

// Builds the whole SOAP document as text, so a test sends exactly these bytes. Negative numbers
// work too: addRequest(-1, 1) yields an element a holding -1.
std::string addRequest(int a, int b)
{
    return envelope("<soap:Body><ns1:add " + NS + "><ns1:a>" + std::to_string(a) + "</ns1:a><ns1:b>" +
                    std::to_string(b) + "</ns1:b></ns1:add></soap:Body>");
}

// The expected reply as a complete document. Tests compare it with the body byte for byte, so a
// change in prefix, attribute order or white space on the server side shows up as a failure.
std::string addReply(int sum)
{
    return envelope("<soap:Body><ns1:addResponse " + NS + "><ns1:return>" + std::to_string(sum) +
                    "</ns1:return></ns1:addResponse></soap:Body>");
}

/// Reads reply as a reply to name with our deserializer: the fault's text.
std::string faultText(bool soapMode, const std::string& reply, const std::string& name)
{
    // The mode must be the one the server wrote the reply in, because a SOAP reply has an envelope
    // to get through and a plain one does not.
    Tarvo::Remoting::Wrenlet::Deserializer deserializer(soapMode);
    Tarvo::Remoting::Wrenlet::Test::readDocument(deserializer, reply);
    try
    {
        // A fault comes out of this call as a RemoteException, whose message is the text wanted
        // here. In plain mode name becomes part of that text, as in "addResponse threw exception
        // of type ...". Any other exception type passes through and fails the test.
        deserializer.deserializeReplyStart(name);
    }
    catch (const Tarvo::Remoting::RemoteException& exc)
    {
        return exc.message();
    }
    // Stands for a reply that started normally. Callers compare against this exact string to tell
    // that a fault did or did not arrive, so it must stay in step with them.
    return "no fault";
}

// Sends the same call under both protocol versions. HTTP/1.0 has no chunked transfer coding, so
// there the server must know the length before it sends the header; with 1.1 it can start without
// one.
TEST(RpcRequestHandlerTest, Http11ReplyIsChunkedAndHttp10HasALength)
{
    CalculatorServer server(true);
    Reply chunked = exchange(server.port(), HTTPRequest::HTTP_POST, "/soap/Calculator/calc", addRequest(2, 3));
    EXPECT_EQ(HTTPResponse::HTTP_OK, chunked.header.getStatus());
    EXPECT_EQ("text/xml; charset=utf-8", chunked.header.getContentType());
    EXPECT_TRUE(chunked.header.getChunkedTransferEncoding());
    EXPECT_FALSE(chunked.header.hasContentLength());
    EXPECT_EQ(addReply(5), chunked.body);

    Reply counted = exchange(server.port(), HTTPRequest::HTTP_POST, "/soap/Calculator/calc", addRequest(2, 3),
                             HTTPMessage::HTTP_1_0);
    EXPECT_EQ(HTTPResponse::HTTP_OK, counted.header.getStatus());
    EXPECT_EQ("HTTP/1.0", counted.header.getVersion());
    EXPECT_FALSE(counted.header.getChunkedTransferEncoding());
    // The length is checked against the expected document, not against the body received, so a
    // reply cut short cannot confirm itself.
    EXPECT_EQ(static_cast<std::streamsize>(addReply(5).size()), counted.header.getContentLength());
    EXPECT_EQ(addReply(5), counted.body);
}

TEST(RpcRequestHandlerTest, SoapActionIsNotNeeded)
{
    // Clients driven by the WSDL quote the action, ours does not, some send none.
    CalculatorServer server(true);
    // The third entry sends no SOAPAction field at all, while the fourth sends one whose value is
    // a pair of quotes with nothing between them.
    for (const char* action: {"\"http://example.com/calculator/add\"", "http://example.com/calculator/add", "", "\"\""})
    {
        SCOPED_TRACE(action);
        std::map<std::string, std::string> fields{{"Content-Type", "text/xml; charset=utf-8"}};
        // Tests the first character, so only the empty string leaves the field out.
        if (*action)
            fields["SOAPAction"] = action;
        // The final true sends the request body chunked, so this also covers a request without a
        // Content-Length. The sum -1 + 1 gives the expected 0.
        Reply reply = exchange(server.port(), HTTPRequest::HTTP_POST, "/soap/Calculator/calc", addRequest(-1, 1),
                               HTTPMessage::HTTP_1_1, fields, true);
        EXPECT_EQ(addReply(0), reply.body);
    }
}

TEST(RpcRequestHandlerTest, UnknownObjectIsAFaultWithStatus200)
{
    // The two modes need different requests and give different fault texts, so each pass starts
    // its own server and picks a matching document. The plain one has no envelope and no
    // namespace.
    for (bool soapMode: {true, false})
    {
        SCOPED_TRACE(soapMode);
        CalculatorServer server(soapMode);
        const std::string request = soapMode ? addRequest(1, 2) : "<add><a>1</a><b>2</b></add>";
        for (const std::string& version: {HTTPMessage::HTTP_1_1, HTTPMessage::HTTP_1_0})
        {
            // The query and the escape %41 are there to show that the object is looked up, and
            // reported, by the request target just as it was sent: the fault repeats it undecoded
            // and with its query.
            Reply reply = exchange(server.port(), HTTPRequest::HTTP_POST, "/soap/Calculator/nope?x=%41", request,
                                   version);
            EXPECT_EQ(HTTPResponse::HTTP_OK, reply.header.getStatus());
            const std::string display = "Unknown object: Object not found: /soap/Calculator/nope?x=%41";
            // The SOAP fault carries only the display text. The plain reply also transports the
            // exception's type, and the reader puts the type and the name it was given in front of
            // that text.
            EXPECT_EQ(soapMode ? display
                               : "addResponse threw exception of type Tarvo::Remoting::UnknownObjectException: " + display,
                      faultText(soapMode, reply.body, "addResponse"));
            // Pins the default layout of a SOAP fault: the Fault element sits directly in the
            // envelope, with no Body around it. The test for standard faults below expects the
            // other layout.
            if (soapMode)
            {
                EXPECT_EQ(envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Unknown object: "
                                   "Object not found: /soap/Calculator/nope?x=%41</faultstring></soap:Fault>"),
                          reply.body);
            }
        }
    }
}

// With standard faults a fault has status 500 and says whose fault it is:
// soap:Client for a request the server cannot read or call, soap:Server for
// an exception of the object. Both framings carry the whole reply with a length.
TEST(RpcRequestHandlerTest, StandardFaultsHaveStatus500AndClientOrServer)
{
    // The fourth argument turns standard faults on; the two before it are placeholders needed to
    // reach it.
    CalculatorServer server(true, std::string(), nullptr, true);
    // Unlike addRequest, this takes any call element, so the cases can name missing methods or
    // leave parameters out.
    const auto body = [](const std::string& call) { return envelope("<soap:Body>" + call + "</soap:Body>"); };
    // An empty text means that the message is not compared, only that there is a fault with the
    // right code. It is used where the wording comes from parsing the document or a value.
    struct Case { const char* name; const char* target; std::string request; const char* code; std::string text; };
    // The order matters at the end of this test, which takes the request of ObjectThrows as
    // cases[6]. A case added in front of that one shifts the index.
    const Case cases[] = {
        {"NotXml", "/soap/Calculator/calc", "this is not XML", "soap:Client", ""},
        {"EmptyBody", "/soap/Calculator/calc", "", "soap:Client", ""},
        {"UnknownMethod", "/soap/Calculator/calc", body("<ns1:multiply " + NS + "/>"), "soap:Client",
         "Remoting exception: Unknown method: multiply"},
        {"MissingParameter", "/soap/Calculator/calc", body("<ns1:add " + NS + "><ns1:a>1</ns1:a></ns1:add>"),
         "soap:Client", "Missing parameter: b"},
        {"WrongType", "/soap/Calculator/calc",
         body("<ns1:add " + NS + "><ns1:a>one</ns1:a><ns1:b>2</ns1:b></ns1:add>"), "soap:Client", ""},
        {"UnknownObject", "/soap/Calculator/nope", addRequest(1, 2), "soap:Client",
         "Unknown object: Object not found: /soap/Calculator/nope"},
        {"ObjectThrows", "/soap/Calculator/calc",
         body("<ns1:divide " + NS + "><ns1:a>1</ns1:a><ns1:b>0</ns1:b></ns1:divide>"), "soap:Server",
         "Invalid argument: Division by zero"},
    };
    for (const Case& c: cases)
    {
        for (const std::string& version: {HTTPMessage::HTTP_1_1, HTTPMessage::HTTP_1_0})
        {
            SCOPED_TRACE(std::string(c.name) + " " + version);
            Reply reply = exchange(server.port(), HTTPRequest::HTTP_POST, c.target, c.request, version);
            EXPECT_EQ(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, reply.header.getStatus());
            EXPECT_EQ("text/xml; charset=utf-8", reply.header.getContentType());
            // Even the HTTP/1.1 reply is counted here. The status depends on how the call ends, so
            // the header cannot go out before the outcome is known, and by then the length is
            // known as well.
            EXPECT_FALSE(reply.header.getChunkedTransferEncoding());
            EXPECT_EQ(static_cast<std::streamsize>(reply.body.size()), reply.header.getContentLength());
            // Searching for Body, Fault and faultcode as one run of text checks the place of the
            // fault along with its code.
            const std::string code = std::string("<soap:Body><soap:Fault><faultcode>") + c.code + "</faultcode>";
            EXPECT_NE(std::string::npos, reply.body.find(code)) << reply.body;
            const std::string text = faultText(true, reply.body, "addResponse");
            EXPECT_NE("no fault", text);
            // The text read back by the deserializer is compared only where the table gives one;
            // the check above has already made sure that there was a fault.
            if (!c.text.empty())
            {
                EXPECT_EQ(c.text, text);
            }
        }
    }
    // The whole document of the object's fault, and a call that succeeds: 200.
    EXPECT_EQ(envelope("<soap:Body><soap:Fault><faultcode>soap:Server</faultcode>"
                       "<faultstring>Invalid argument: Division by zero</faultstring></soap:Fault></soap:Body>"),
              exchange(server.port(), HTTPRequest::HTTP_POST, "/soap/Calculator/calc", cases[6].request).body);
    // A successful call on this server has a length too, where the default server would send
    // chunks for HTTP/1.1. The setting changes the framing of every reply here, not just of
    // faults.
    Reply ok = exchange(server.port(), HTTPRequest::HTTP_POST, "/soap/Calculator/calc", addRequest(2, 3));
    EXPECT_EQ(HTTPResponse::HTTP_OK, ok.header.getStatus());
    EXPECT_EQ(static_cast<std::streamsize>(addReply(5).size()), ok.header.getContentLength());
    EXPECT_EQ(addReply(5), ok.body);
}

// By default the same failures keep status 200 and the code soap:Server,
// as the peers of this transport expect.
TEST(RpcRequestHandlerTest, DefaultFaultsKeepStatus200AndServer)
{
    // One request fails before a method is found and the other inside the method. With the default
    // setting both are reported the same way, so the loop needs no table of expected codes.
    CalculatorServer server(true);
    for (const std::string& request: {std::string("this is not XML"), envelope("<soap:Body><ns1:divide " + NS +
                                      "><ns1:a>1</ns1:a><ns1:b>0</ns1:b></ns1:divide></soap:Body>")})
    {
        Reply reply = exchange(server.port(), HTTPRequest::HTTP_POST, "/soap/Calculator/calc", request);
        EXPECT_EQ(HTTPResponse::HTTP_OK, reply.header.getStatus());
        EXPECT_TRUE(reply.header.getChunkedTransferEncoding());
        // The fault is left unfinished on purpose, since this is only text to compare. Cutting at
        // the envelope's end tag leaves everything up to and including the faultcode element, and
        // the reply must begin with that; the message after it is left open.
        const std::string start = envelope("<soap:Fault><faultcode>soap:Server</faultcode>");
        EXPECT_EQ(start.substr(0, start.find("</soap:Envelope>")), reply.body.substr(0, start.find("</soap:Envelope>")));
    }
}

/// A service whose results hold what XML cannot.
class Texts: public Tarvo::Remoting::RemoteObject
{
public:
    // Both names show up again in the path /soap/Texts/texts, which a later test writes out by
    // hand. Renaming either one breaks that request.
    Texts(): RemoteObject("Texts", "texts") {}
    // The argument is a key of the table, not the text itself, so the request stays valid XML and
    // only the result holds the difficult characters. An unknown key makes at() throw.
    std::string text(const std::string& which) const { return CASES.at(which); }

    // Public and static so that the test can take the expected value of the valid case from the
    // same table.
    static const std::map<std::string, std::string> CASES;
};

// The entry controls has a zero byte inside, so it needs its length of 10: a, 0, b, 1B, the five
// characters [31mc and 7F. Its literal is split after \x00 because b is a hexadecimal digit and
// would otherwise be read as part of the escape.
const std::map<std::string, std::string> Texts::CASES{
    {"control", "\x01"},
    {"controls", std::string("a\x00" "b\x1B[31mc\x7F", 10)},
    {"surrogate", "x\xED\xA0\x80y"},
    {"truncated", "caf\xC3"},
    {"latin1", "caf\xE9!"},
    {"nonCharacter", "\xEF\xBF\xBE"},
    {"valid", "caf\xC3\xA9 \xF0\x9F\x99\x82\t\n"},
};

class TextsSkeleton: public Tarvo::Remoting::Skeleton
{
public:
    TextsSkeleton()
    {
        // The name and parameter list must match the signature TextsProxy passes to invoke, since
        // both sides build the element names from them.
        addMethod({"text", {"which"}}, &Texts::text);
        // Bound to the same function as text, so the call itself succeeds and only writing the
        // result element can fail.
        addMethod({"badName", {"which"}, {}, "no name"}, &Texts::text);  // a result XML cannot name
    }
};

class TextsProxy: public Tarvo::Remoting::Proxy
{
public:
    // The proxy takes ownership of its transport. The mode must equal that of the server the
    // object is registered with, or the two sides would speak different document formats.
    TextsProxy(const std::string& uri, bool soapMode):
        Proxy(uri, std::unique_ptr<Tarvo::Remoting::Transport>(
                       new Tarvo::Remoting::Wrenlet::Transport(soapMode, true, false)), "Texts")
    {
    }

    std::string text(const std::string& which) { return invoke<std::string>({"text", {"which"}}, which); }
};

// A result with characters XML cannot hold used to end the connection after
// the 200 header had gone out, and the caller lost the reply. Now the reply
// is complete, those characters replaced by U+FFFD, in every mode.
TEST(RpcRequestHandlerTest, ResultsXmlCannotHoldArriveWithReplacements)
{
    // U+FFFD in UTF-8, three bytes that stand for one replacement character.
    const std::string R = "\xEF\xBF\xBD";
    // Each byte that does not belong to well-formed UTF-8 gets its own replacement, so the three
    // bytes of the encoded surrogate become three. U+FFFE is well-formed but not an XML character,
    // so its three bytes become one. In controls 00 and 1B are replaced while 7F stays, as XML 1.0
    // allows it. In latin1 the "!" after the stray byte must survive.
    const std::map<std::string, std::string> expected{
        {"control", R},
        {"controls", "a" + R + "b" + R + "[31mc\x7F"},
        {"surrogate", "x" + R + R + R + "y"},
        {"truncated", "caf" + R},
        {"latin1", "caf" + R + "!"},
        {"nonCharacter", R},
        {"valid", Texts::CASES.at("valid")},
    };
    // Needed for this test because it calls through a real proxy, whose transport opens its own
    // HTTP session; the others send their requests over a session directly. The matching call at
    // the end undoes it.
    Tarvo::Net::HTTPSessionInstantiator::registerInstantiator();
    struct Mode { const char* name; bool soapMode; bool standardFaults; };
    for (const Mode& mode: {Mode{"Soap", true, false}, Mode{"SoapStandardFaults", true, true}, Mode{"Plain", false, false}})
    {
        CalculatorServer server(mode.soapMode, std::string(), nullptr, mode.standardFaults);
        Tarvo::Remoting::ORB& orb = Tarvo::Remoting::ORB::instance();
        // The listener part, "soap:" and the port, ties the object to the server of this pass. The
        // URI that comes back is what both the proxy and the unregistering below need.
        const std::string uri = orb.registerObject(new Texts, new TextsSkeleton, "soap:" + std::to_string(server.port()));
        TextsProxy proxy(uri, mode.soapMode);
        for (const auto& c: expected)
        {
            SCOPED_TRACE(std::string(mode.name) + " " + c.first);
            EXPECT_EQ(c.second, proxy.text(c.first));
        }
        // The ORB is a single instance that outlives the server of this pass, so the object has to
        // go before the server does and before the next pass registers the same names again.
        orb.unregisterObject(uri);
    }
    Tarvo::Net::HTTPSessionInstantiator::unregisterInstantiator();
}

// With standard faults the reply is complete before it goes out, so even a
// result that cannot be written at all becomes a fault of the server.
TEST(RpcRequestHandlerTest, StandardFaultsTurnAnUnwritableResultIntoAFault)
{
    CalculatorServer server(true, std::string(), nullptr, true);
    Tarvo::Remoting::ORB& orb = Tarvo::Remoting::ORB::instance();
    const std::string uri = orb.registerObject(new Texts, new TextsSkeleton, "soap:" + std::to_string(server.port()));
    // The argument is a key that exists, so the method returns normally. The failure can then come
    // only from the result's element name, "no name", which has a space in it.
    const std::string request = envelope("<soap:Body><badName><which>valid</which></badName></soap:Body>");
    for (const std::string& version: {HTTPMessage::HTTP_1_1, HTTPMessage::HTTP_1_0})
    {
        SCOPED_TRACE(version);
        Reply reply = exchange(server.port(), HTTPRequest::HTTP_POST, "/soap/Texts/texts", request, version);
        // The status is still free to change at this point because nothing has been sent. The
        // comparison below covers the whole body, so it also shows that no half-written result
        // stays in front of the fault.
        EXPECT_EQ(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, reply.header.getStatus());
        EXPECT_EQ(envelope("<soap:Body><soap:Fault><faultcode>soap:Server</faultcode>"
                           "<faultstring>XML Exception: Invalid name of element: no name</faultstring>"
                           "</soap:Fault></soap:Body>"),
                  reply.body);
    }
    orb.unregisterObject(uri);
}

// Handlers on one worker share its spare serializer and deserializer:
// nothing of a request that failed or faulted reaches the next one.
TEST(RpcRequestHandlerTest, RequestsAfterFailedOnesOnOneWorkerAreServed)
{
    Tarvo::Net::HTTPServerParams::Ptr pParams(new Tarvo::Net::HTTPServerParams);
    // With a single worker, the failing request and the good one after it must meet on the same
    // thread, which is what makes them share the spare objects.
    pParams->setMaxThreads(1);
    CalculatorServer server(true, std::string(), pParams);
    const std::string divide = envelope("<soap:Body><ns1:divide " + NS +
                                        "><ns1:a>1</ns1:a><ns1:b>0</ns1:b></ns1:divide></soap:Body>");
    // Ends in the middle of a start tag, so the parser stops with elements still open. That leaves
    // the most state behind for the next request to trip over.
    const std::string broken = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ns1:add";
    // Three different ways to fail: the document cannot be parsed, the method throws, and the
    // object does not exist. The last request is valid in itself and fails only through its
    // target.
    const std::string first[] = {broken, divide, addRequest(1, 2)};
    for (const std::string& request: first)
    {
        // Compares addresses, not contents, to pick out the third entry. This works only because
        // the loop variable is a reference into the array.
        const std::string target = &request == &first[2] ? "/soap/Calculator/none" : "/soap/Calculator/calc";
        Reply failed = exchange(server.port(), HTTPRequest::HTTP_POST, target, request);
        EXPECT_EQ(HTTPResponse::HTTP_OK, failed.header.getStatus());
        EXPECT_NE("no fault", faultText(true, failed.body, "add"));
        // Sent after every failure, not just once at the end, so the trace of a leftover points to
        // the request that caused it. The expected sum is 20 + 22 = 42.
        Reply next = exchange(server.port(), HTTPRequest::HTTP_POST, "/soap/Calculator/calc", addRequest(20, 22));
        EXPECT_EQ(addReply(42), next.body);
    }
}

// The body is read before anything is parsed or answered: beyond the
// server's limit the client gets 413, not a fault behind a 200 header.
TEST(RpcRequestHandlerTest, RequestBeyondTheBodyLimitGets413)
{
    Tarvo::Net::HTTPServerParams::Ptr pParams(new Tarvo::Net::HTTPServerParams);
    // The limit lies between the two requests used here: the 2000 letters alone exceed 1000 bytes,
    // while the small add request at the end fits.
    pParams->setMaxBodySize(1000);
    CalculatorServer server(true, std::string(), pParams);
    const std::string big = envelope("<soap:Body><ns1:echoString " + NS + "><ns1:s>" + std::string(2000, 'x') +
                                     "</ns1:s></ns1:echoString></soap:Body>");
    // With a Content-Length the excess can be seen from the header; with chunks it appears only
    // while the body is being read. Both ways must end in the same status.
    for (bool chunked: {true, false})
    {
        SCOPED_TRACE(chunked);
        Reply reply = exchange(server.port(), HTTPRequest::HTTP_POST, "/soap/Calculator/calc", big,
                               HTTPMessage::HTTP_1_1, {}, chunked);
        EXPECT_EQ(HTTPResponse::HTTP_REQUEST_ENTITY_TOO_LARGE, reply.header.getStatus());
    }
    // Within the limit the same server answers.
    EXPECT_EQ(addReply(3), exchange(server.port(), HTTPRequest::HTTP_POST, "/soap/Calculator/calc",
                                    addRequest(1, 2), HTTPMessage::HTTP_1_1, {}, true).body);
}

/// A service whose call waits until the test lets it go.
class Gate: public Tarvo::Remoting::RemoteObject
{
public:
    // The test thread and the server's worker meet in this object: pass runs on the worker, while
    // waitEntered, open and timedOut are called by the test.
    Gate(): RemoteObject("Gate", "gate") {}

    int pass(int value)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _entered = true;
        _changed.notify_all();
        // The mutex is given up while waiting, so the test can get in to call waitEntered and
        // open. If open came first, the predicate is already true and there is no wait. After 10
        // seconds the call returns anyway, so a failing test ends instead of hanging, and
        // _timedOut records it.
        _timedOut = !_changed.wait_for(lock, std::chrono::seconds(10), [this] { return _released; });
        return value;
    }

    bool waitEntered()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // Returns the state of the predicate, so false means that no call arrived within 10
        // seconds. A call that entered earlier is seen at once, since the flag stays set.
        return _changed.wait_for(lock, std::chrono::seconds(10), [this] { return _entered; });
    }

    // Not "release": that would hide the reference count's release().
    void open()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

    // Tells something only once pass has returned; until then it is false whether or not the wait
    // will run out.
    bool timedOut()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _timedOut;
    }

private:
    // Guards the three flags below.
    std::mutex _mutex;
    // One condition serves both directions, entered and released. That is why notify_all is used
    // and why each wait checks its own flag.
    std::condition_variable _changed;
    bool _entered = false;
    bool _released = false;
    bool _timedOut = false;
};

class GateSkeleton: public Tarvo::Remoting::Skeleton
{
public:
    // The parameter name v is the element name that the hand-written request below uses.
    GateSkeleton() { addMethod({"pass", {"v"}}, &Gate::pass); }
};

TEST(RpcRequestHandlerTest, Http11HeaderGoesOutBeforeTheCallRuns)
{
    CalculatorServer server(true);
    // The test keeps a reference of its own beside the one handed to the ORB, because it goes on
    // calling the gate while the object is registered.
    Tarvo::AutoPtr<Gate> pGate(new Gate);
    const std::string uri = Tarvo::Remoting::ORB::instance().registerObject(
        Tarvo::Remoting::RemoteObject::Ptr(pGate.get(), true), new GateSkeleton, "soap:" + std::to_string(server.port()));

    Tarvo::Net::HTTPClientSession session("127.0.0.1", server.port());
    // Longer than the gate's 10 seconds, so if the header is held back the gate gives up first and
    // timedOut reports the cause, rather than the client failing with a timeout.
    session.setTimeout(std::chrono::seconds(20));
    HTTPRequest request(HTTPRequest::HTTP_POST, "/soap/Gate/gate", HTTPMessage::HTTP_1_1);
    const std::string body = envelope("<soap:Body><pass><v>7</v></pass></soap:Body>");
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    session.sendRequest(request) << body;
    HTTPResponse response;
    // Returns when the header has been read, and must come before open. A server that sent the
    // header only after the call would keep this waiting until the gate gives up, and the check of
    // timedOut below would fail.
    std::istream& replyBody = session.receiveResponse(response);
    // The header is here while the call still waits for us.
    EXPECT_TRUE(pGate->waitEntered());
    EXPECT_EQ(HTTPResponse::HTTP_OK, response.getStatus());
    EXPECT_TRUE(response.getChunkedTransferEncoding());
    pGate->open();
    std::ostringstream reply;
    // Reads to the end of the chunked body. The result is in it, so pass has returned by then and
    // timedOut has its final value.
    reply << replyBody.rdbuf();
    EXPECT_FALSE(pGate->timedOut());
    EXPECT_EQ(envelope("<soap:Body><passResponse><return>7</return></passResponse></soap:Body>"), reply.str());
    Tarvo::Remoting::ORB::instance().unregisterObject(uri);
}

// Fast Infoset

const std::string FI = "application/fastinfoset";
// TARVO_SHARED_DIR has to be a string literal set by the build, as it is joined to the path by
// literal concatenation.
const std::string JAXWS_CAPTURES = TARVO_SHARED_DIR "/peers/jaxws/captures";

// Opened as binary because the captures hold Fast Infoset, where no byte may be translated. A file
// that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The character data of a document in XML text, in document order, without
// the line end after the document element.
std::string characterData(const std::string& xml)
{
    // Comments go first, since one may contain ">" and the tag pattern below would stop there. The
    // class [\s\S] is used because a dot does not match line ends, and the lazy *? keeps the match
    // from running on to the last comment.
    std::string text = std::regex_replace(xml, std::regex("<!--[\\s\\S]*?-->\\n?"), "");
    // Also removes the XML declaration. What is left are the texts run together: a reply whose
    // only text is 42 gives "42", whatever its prefixes are. Entities are not resolved.
    text = std::regex_replace(text, std::regex("<[^>]*>"), "");
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// An envelope whose header names uri as its external vocabulary.
std::string withExternalVocabulary(const std::string& uri)
{
    // The vocabulary has to be set before startDocument, because the reference to it belongs to
    // the document's header. The envelope stays empty: a reader that does not know the URI cannot
    // get as far as the elements.
    std::ostringstream out;
    Tarvo::FastInfoset::FastInfosetWriter writer(out);
    writer.setExternalVocabulary(uri, Tarvo::FastInfoset::DocumentVocabulary(uri,
                                          Tarvo::FastInfoset::DocumentVocabulary::VOC_HASH));
    writer.startDocument();
    writer.startElement("http://schemas.xmlsoap.org/soap/envelope/", "Envelope", "soap:Envelope",
                        Tarvo::XML::AttributesImpl());
    writer.endElement("http://schemas.xmlsoap.org/soap/envelope/", "Envelope", "soap:Envelope");
    writer.endDocument();
    return out.str();
}

// For the tests where only the body and the header fields vary. A test that leaves Content-Type
// out of fields sends a request without one.
Reply post(const CalculatorServer& server, const std::string& body, const std::map<std::string, std::string>& fields)
{
    return exchange(server.port(), HTTPRequest::HTTP_POST, "/soap/Calculator/calc", body, HTTPMessage::HTTP_1_1,
                    fields);
}

TEST(RpcRequestHandlerTest, OtherMediaTypesGet415NamingWhatIsRead)
{
    CalculatorServer server(true);
    // Mostly near misses of the accepted types: application/fastinfoset2 would get through a
    // comparison of prefixes, and application/soap+fastinfoset through a search for the last part.
    for (const char* type: {"application/soap+fastinfoset", "application/soap+xml", "text/plain",
                            "application/vnd.sun.stateful.fastinfoset", "application/fastinfoset2"})
    {
        SCOPED_TRACE(type);
        // The body is a valid XML call each time, so the refusal can come only from the type.
        Reply reply = post(server, addRequest(1, 2), {{"Content-Type", type}});
        EXPECT_EQ(HTTPResponse::HTTP_UNSUPPORTED_MEDIA_TYPE, reply.header.getStatus());
        EXPECT_EQ("text/xml, application/fastinfoset", reply.header.get("Accept", ""));
        EXPECT_EQ("", reply.body);
    }
    // The server goes on.
    EXPECT_EQ(addReply(3), post(server, addRequest(1, 2), {{"Content-Type", "text/xml"}}).body);
}

// The request's type picks the reader; the reply is Fast Infoset for a Fast
// Infoset request and for an XML one whose Accept names Fast Infoset.
TEST(RpcRequestHandlerTest, ContentTypeAndAcceptPickTheEncodings)
{
    // An empty contentType or accept means that the field is not sent. The low quality of 0.1
    // still gets Fast Infoset, so the presence of the type decides and not its weight. The last
    // case shows two rules at once: the type is compared without regard to case, and a Fast
    // Infoset request gets Fast Infoset even when it asks for XML.
    const struct
    {
        const char* name;
        std::string contentType;
        std::string accept;
        bool fiReply;
    } cases[] = {
        {"XmlWithoutAccept", "text/xml; charset=utf-8", "", false},
        {"NoContentType", "", "", false},
        {"XmlOfferingFastInfoset", "text/xml; charset=utf-8", "application/fastinfoset, text/xml, multipart/related",
         true},
        {"XmlOfferingItWithALowQuality", "text/xml", "text/xml, application/fastinfoset;q=0.1", true},
        {"XmlOfferingOnlyOtherTypes", "text/xml", "application/soap+fastinfoset, text/xml", false},
        {"FastInfoset", FI, "", true},
        {"FastInfosetWithCharset", "application/fastinfoset; charset=utf-8", "", true},
        {"FastInfosetAskingForXml", "Application/FastInfoset", "text/xml", true},
    };
    CalculatorServer server(true);
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> fields;
        if (!c.contentType.empty())
            fields["Content-Type"] = c.contentType;
        if (!c.accept.empty())
            fields["Accept"] = c.accept;
        // Uses the transport's own reading of the type to decide how to encode the body, so
        // parameters and upper case in the table need no second column.
        const bool fiRequest = Tarvo::Remoting::Wrenlet::Transport::mediaType(c.contentType)
                               == Tarvo::Remoting::Wrenlet::Transport::MEDIA_FASTINFOSET;
        Reply reply = post(server, fiRequest ? toFastInfoset(addRequest(40, 2)) : addRequest(40, 2), fields);
        // Stops the test here, because the checks below would try to decode a body that is not the
        // expected reply.
        ASSERT_EQ(HTTPResponse::HTTP_OK, reply.header.getStatus());
        EXPECT_EQ(c.fiReply ? FI : "text/xml; charset=utf-8", reply.header.getContentType());
        // The literal below is given its length of 5 because it contains zero bytes, at which a
        // plain string constructor would stop.
        if (c.fiReply)
        {
            // No XML declaration, no vocabulary: the document starts with its plain header.
            EXPECT_EQ(std::string("\xE0\x00\x00\x01\x00", 5), reply.body.substr(0, 5));
            EXPECT_EQ("42", characterData(fastInfosetAsXml(reply.body)));
        }
        else
            EXPECT_EQ(addReply(42), reply.body);
    }
}

// Whatever the placement setting, a Fast Infoset fault is inside Body with 500.
TEST(RpcRequestHandlerTest, FastInfosetFaultsAreStandard)
{
    for (bool faultInBody: {false, true})
    {
        SCOPED_TRACE(faultInBody);
        // The flag goes in as the argument that the tests above use for standard faults. For XML
        // it changes status and layout; here both passes must give the same result.
        CalculatorServer server(true, std::string(), nullptr, faultInBody);
        const std::string divide = envelope("<soap:Body><ns1:divide " + NS + "><ns1:a>1</ns1:a><ns1:b>0</ns1:b>"
                                            "</ns1:divide></soap:Body>");
        Reply reply = post(server, toFastInfoset(divide), {{"Content-Type", FI}});
        EXPECT_EQ(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, reply.header.getStatus());
        EXPECT_EQ(FI, reply.header.getContentType());
        const std::string xml = fastInfosetAsXml(reply.body);
        EXPECT_NE(std::string::npos, xml.find("<soap:Body><soap:Fault><faultcode>soap:Server</faultcode>"
                                              "<faultstring>Invalid argument: Division by zero</faultstring>"))
            << xml;
    }
}

// What the parser refuses is the caller's fault, with the parser's message,
// and the server goes on.
TEST(RpcRequestHandlerTest, BrokenFastInfosetIsAClientFault)
{
    CalculatorServer server(true);
    const std::string whole = toFastInfoset(addRequest(1, 2));
    // The messages are only parts to look for. For the first three it is enough that the parser is
    // named, while the last must also name the vocabulary.
    const struct
    {
        const char* name;
        std::string body;
        std::string message;
    } cases[] = {
        {"Truncated", whole.substr(0, whole.size() / 2), "FastInfoset"},
        {"NotFastInfoset", addRequest(1, 2), "FastInfoset"},
        {"Empty", "", "FastInfoset"},
        // Never fetched: the server knows no vocabulary of that name.
        {"ExternalVocabulary", withExternalVocabulary("urn:x"), "External vocabulary not available: urn:x"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        Reply reply = post(server, c.body, {{"Content-Type", FI}});
        EXPECT_EQ(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, reply.header.getStatus());
        // The reply must be Fast Infoset even though the request could not be read as such; if it
        // is not, decoding it in the next step makes no sense.
        ASSERT_EQ(FI, reply.header.getContentType());
        const std::string xml = fastInfosetAsXml(reply.body);
        EXPECT_NE(std::string::npos, xml.find("<faultcode>soap:Client</faultcode>")) << xml;
        EXPECT_NE(std::string::npos, xml.find(c.message)) << xml;
    }
    // The undamaged document that the truncated case was cut from, sent to the same server: 1 + 2
    // = 3.
    Reply reply = post(server, whole, {{"Content-Type", FI}});
    EXPECT_EQ("3", characterData(fastInfosetAsXml(reply.body)));
}

TEST(RpcRequestHandlerTest, FastInfosetBeyondTheBodyLimitGets413)
{
    Tarvo::Net::HTTPServerParams::Ptr pParams(new Tarvo::Net::HTTPServerParams);
    pParams->setMaxBodySize(1000);
    CalculatorServer server(true, std::string(), pParams);
    // The binary form shortens the markup, but the text is twice the limit, so the document stays
    // too big.
    const std::string big = toFastInfoset(envelope("<soap:Body><ns1:echoString " + NS + "><ns1:s>" +
                                                   std::string(2000, 'x') + "</ns1:s></ns1:echoString></soap:Body>"));
    EXPECT_EQ(HTTPResponse::HTTP_REQUEST_ENTITY_TOO_LARGE, post(server, big, {{"Content-Type", FI}}).header.getStatus());
}

// Every Fast Infoset request JAX-WS RI sent in the captures gets the answer
// its server gave: the same character data (the prefixes differ).
TEST(RpcRequestHandlerTest, JaxwsCapturedRequestsAreAnswered)
{
    namespace fs = std::filesystem;
    // The captures lie outside the test's own sources, so the test is skipped, not failed, where
    // they are absent.
    if (!fs::is_directory(JAXWS_CAPTURES))
        GTEST_SKIP() << JAXWS_CAPTURES << " is missing";
    CalculatorServer server(true);
    int answered = 0;
    for (const fs::directory_entry& entry: fs::directory_iterator(JAXWS_CAPTURES))
    {
        const std::string path = entry.path().string();
        const std::string suffix = ".request.fi";
        // The length is checked first because the subtraction is unsigned: for a path shorter than
        // the suffix it would wrap round to a huge position.
        if (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // Turns optimistic-1.request.fi into optimistic-1.reply.xml.
        const std::string replyPath = path.substr(0, path.size() - suffix.size()) + ".reply.xml";
        if (!fs::exists(replyPath))
            continue;  // exchanges with servers that answered XML or 415
        SCOPED_TRACE(path);
        const std::string expected = readFile(replyPath);
        // The action names no method of the service; the call must be found from the body alone.
        Reply reply = post(server, readFile(path), {{"Content-Type", FI}, {"SOAPAction", "\"x\""}});
        ASSERT_EQ(FI, reply.header.getContentType());
        const std::string xml = fastInfosetAsXml(reply.body);
        // Looks for the colon as well, so the fault is recognised under whatever prefix the other
        // server chose.
        if (expected.find(":Fault") != std::string::npos)
        {
            EXPECT_EQ(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, reply.header.getStatus());
            // Only the reason is compared for faults, as the two servers word the rest of the text
            // differently.
            EXPECT_NE(std::string::npos, xml.find("Division by zero")) << xml;
        }
        else
        {
            EXPECT_EQ(HTTPResponse::HTTP_OK, reply.header.getStatus());
            EXPECT_EQ(characterData(expected), characterData(xml));
        }
        // Reached only for pairs that were really sent and checked, not for the files skipped
        // above.
        ++answered;
    }
    // Without a lower bound the test would pass with nothing compared, for instance if the files
    // were renamed and the suffix no longer matched.
    EXPECT_GE(answered, 8);

    // JAX-WS reads an XML declaration in front of a Fast Infoset document, and so do we.
    const std::string request = readFile(JAXWS_CAPTURES + "/optimistic-1.request.fi");
    // The declaration is put in front as plain text, so the reader has to step over it before it
    // finds the binary header.
    Reply reply = post(server, "<?xml encoding='finf'?>" + request, {{"Content-Type", FI}});
    EXPECT_EQ(HTTPResponse::HTTP_OK, reply.header.getStatus());
    EXPECT_EQ(characterData(readFile(JAXWS_CAPTURES + "/optimistic-1.reply.xml")), characterData(fastInfosetAsXml(reply.body)));
}

} // namespace
