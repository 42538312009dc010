/*
 * Runs the calculator service end to end through the ORB over an in-memory transport, so that
 * client and server share one process and exchange readable text. The fixture gives each test its
 * own listener with one calculator object. A test either calls through a CalculatorProxy, whose
 * transport keeps the logs and message texts of both sides, or hands raw request text to
 * ORB::invoke. The ORB and the transport manager are shared by the whole process, so extra objects
 * need identifiers of their own and extra listeners are unregistered by the test that adds them.
 */
#include "Tarvo/Remoting/ORB.h"

#include "CalculatorService.h"
#include "TestSupport.h"

#include "Tarvo/Remoting/NameSpaceManager.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/TransportManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <sstream>
#include <thread>

using namespace Tarvo::Remoting;
using namespace Tarvo::Remoting::Test;
using namespace CalculatorExample;

namespace {

/// A calculator that notes on the server log when its add runs, so that a
/// test sees where the call falls among the serializer's calls.
class RecordingCalculator: public CalculatorImpl
{
public:
    int add(int a, int b) override
    {
        // Reaches a log only while runServer() handles a call on this thread; during a raw send()
        // the note is dropped.
        InMemoryTransport::note("object.add");
        return CalculatorImpl::add(a, b);
    }
};

class ORBTest: public testing::Test
{
protected:
    // Runs once, before the first test, because factory and name space are process-wide and not
    // tied to a listener.
    static void SetUpTestSuite()
    {
        // Proxies look up their transport by this id; an id without a factory makes the proxy's
        // constructor throw.
        TransportManager::instance().registerFactory(InMemoryTransport::ID, new InMemoryTransportFactory);
        // The calculator messages expected below carry a namespace record, unlike those of the
        // Journal service in ProxyTest, which registers none.
        Calculator::registerNameSpace();
    }

    // The listener goes first, since registering the object needs the listener's id.
    void SetUp() override
    {
        // Kept in a member so that tests can read the recorded events while the ORB uses the same
        // listener.
        _ptrListener = new InMemoryListener("memhost:7");
        _listenerId = ORB::instance().registerListener(_ptrListener);
        _uri = ORB::instance().registerObject(new RecordingCalculator, new CalculatorSkeleton, _listenerId);
    }

    void TearDown() override
    {
        // Takes the objects of the listener along. Without it the next SetUp() would be refused,
        // as its listener has the same id, memory:memhost:7.
        ORB::instance().unregisterListener(_listenerId);
    }

    /// Sends a raw request in the test format and returns the reply text.
    std::string send(const std::string& uri, const std::string& request, bool expectFound = true)
    {
        // Plays the server side only: it lends its serializer and deserializer, while the message
        // bodies are passed as separate streams, so it is not connected.
        InMemoryTransport server;
        std::istringstream requestBody(request);
        std::ostringstream replyBody;
        // A non-fatal check, so that the log and the reply are still handed to the test after a
        // mismatch.
        EXPECT_EQ(expectFound, ORB::instance().invoke(uri, requestBody, replyBody, server));
        _lastLog = server.log();
        return replyBody.str();
    }

    // The cast holds only for proxies made with InMemoryTransport::ID, whose factory creates this
    // very class.
    InMemoryTransport& transportOf(CalculatorProxy& proxy)
    {
        return static_cast<InMemoryTransport&>(proxy.transport());
    }

    Tarvo::AutoPtr<InMemoryListener> _ptrListener;
    CallLog _lastLog;  // of the server side of the last send()
    std::string _listenerId;
    // Full URI of the fixture's calculator, which ends in the object id calc.
    std::string _uri;
};

} // namespace


TEST_F(ORBTest, EveryOperationOfTheServiceReturnsItsResult)
{
    CalculatorProxy calc(_uri, InMemoryTransport::ID);
    EXPECT_EQ(5, calc.add(2, 3));
    // The sum is expected to wrap around: 2147483647 + 1 gives -2147483648 and no error, unlike
    // the overflow in divide.
    EXPECT_EQ(INT_MIN, calc.add(INT_MAX, 1));
    // These strings hold what a text format loses most easily: no text at all, runs of spaces, a
    // newline, a backslash, markup, UTF-8 bytes and a NUL. The length 8 is needed because the
    // literal would otherwise end after "nul". The split before "e" keeps that letter out of the
    // hex escape.
    for (const std::string& s: {std::string(), std::string("  two  spaces\nand a line\\ "),
                                std::string("<a>&amp;</a>"), std::string("gr\xC3\xBC\xC3\x9F" "e"),
                                std::string("nul\0byte", 8)})
        EXPECT_EQ(s, calc.echoString(s));
    // The values on both sides of the sign change of a char, 7F and 80, and the extremes 00 and
    // FF. They travel as the hex text 007f80ff61.
    const std::vector<char> bytes{'\0', '\x7F', '\x80', '\xFF', 'a'};
    EXPECT_EQ(bytes, calc.echoBase64(bytes));
    // No bytes become an empty field, which must come back as an empty vector and not as a missing
    // value.
    EXPECT_EQ(std::vector<char>(), calc.echoBase64({}));
    EXPECT_EQ((Point{3, -4, "corner"}), calc.echoStruct(Point{3, -4, "corner"}));
    EXPECT_EQ((Point{0, 0, ""}), calc.echoStruct(Point{}));
    EXPECT_EQ((std::vector<int>{1, -2, INT_MAX}), calc.echoInts({1, -2, INT_MAX}));
    EXPECT_EQ(std::vector<int>(), calc.echoInts({}));
    // Division truncates toward zero: 7 / -2 is -3, where rounding down would give -4.
    EXPECT_EQ(-3, calc.divide(7, -2));
    EXPECT_EQ("Hello, secret", calc.whoAmI(Auth{"secret"}, "Hello"));
}

// Both logs are compared whole, so an added, dropped or moved call fails the test as much as a
// wrong one.
TEST_F(ORBTest, CallRunsInTheOrderOfTransportSerializerAndDeserializer)
{
    CalculatorProxy calc(_uri, InMemoryTransport::ID);
    ASSERT_EQ(5, calc.add(2, 3));
    InMemoryTransport& transport = transportOf(calc);

    // The connection is made by the first call, not by the proxy's constructor. doExecute only
    // leaves a log entry here; the server runs inside endExecute, before the reply is read.
    const CallLog client{
        "connect(remoting://memhost:7/memory/Calculator/calc)",
        "prepareExecute(Calculator,add)",
        "ser.resetImpl",
        "ser.setOutputStreamImpl",
        "ser.serializeRequestStart(add)",
        "ser.serialize(a)",
        "ser.serialize(b)",
        "ser.serializeRequestEnd(add)",
        "doExecute(Calculator,add)",
        "endExecute(Calculator,add)",
        "deser.resetImpl",
        "deser.setInputStreamImpl",
        "deser.deserializeReplyStart(addResponse)",
        "deser.namespace(http://example.com/calculator)",
        "deser.deserialize(return)",
        "deser.deserializeReplyEnd(addResponse)",
    };
    EXPECT_EQ(client, transport.log());

    // The request is read to its end before the object runs, and the serializer is touched only
    // afterwards, so an unreadable request cannot reach the object.
    const CallLog server{
        "deser.resetImpl",
        "deser.setInputStreamImpl",
        "deser.detectRequestName",
        "deser.deserializeRequestStart(add)",
        "deser.namespace(http://example.com/calculator)",
        "deser.deserialize(a)",
        "deser.deserialize(b)",
        "deser.deserializeRequestEnd(add)",
        "object.add",
        "ser.resetImpl",
        "ser.setOutputStreamImpl",
        "ser.serializeReplyStart(addResponse)",
        "ser.serialize(return)",
        "ser.serializeReplyEnd(addResponse)",
    };
    EXPECT_EQ(server, transport.serverLog());

    EXPECT_EQ("request =add\n"
              "namespace =http://example.com/calculator\n"
              "value =a =int =2\n"
              "value =b =int =3\n"
              "end =add\n", transport.lastRequest());
    EXPECT_EQ("reply =addResponse\n"
              "namespace =http://example.com/calculator\n"
              "value =return =int =5\n"
              "end =addResponse\n", transport.lastReply());
}

TEST_F(ORBTest, StructVectorAndHeaderTravelAsTheirParts)
{
    CalculatorProxy calc(_uri, InMemoryTransport::ID);
    calc.echoStruct(Point{1, 2, "p"});
    // A struct becomes its members between complex and endcomplex. The p after complex is the
    // parameter's name; the p in the label record is the value given above.
    EXPECT_EQ("request =echoStruct\n"
              "namespace =http://example.com/calculator\n"
              "complex =p\n"
              "value =x =int =1\n"
              "value =y =int =2\n"
              "value =label =string =p\n"
              "endcomplex =p\n"
              "end =echoStruct\n", transportOf(calc).lastRequest());

    calc.echoInts({4, 5});
    // The vector record carries the element count, and each element repeats the name of the
    // vector.
    EXPECT_EQ("request =echoInts\n"
              "namespace =http://example.com/calculator\n"
              "vector =values =2\n"
              "value =values =int =4\n"
              "value =values =int =5\n"
              "endvector =values\n"
              "end =echoInts\n", transportOf(calc).lastRequest());

    // The proxy announces the header to the serializer, the skeleton to the
    // deserializer before the request start is read.
    calc.whoAmI(Auth{"t"}, "Hi");
    // The header record only announces the name; the struct itself follows as a complex value,
    // ahead of the body parameter greeting.
    EXPECT_EQ("request =whoAmI\n"
              "namespace =http://example.com/calculator\n"
              "header =auth\n"
              "complex =auth\n"
              "value =token =string =t\n"
              "endcomplex =auth\n"
              "value =greeting =string =Hi\n"
              "end =whoAmI\n", transportOf(calc).lastRequest());
}

TEST_F(ORBTest, ExceptionOfTheObjectBecomesTheErrorDocument)
{
    CalculatorProxy calc(_uri, InMemoryTransport::ID);
    // The client joins the name and the message of the server's exception with a colon: "Invalid
    // argument" and "Division by zero".
    expectThrowWithMessage<RemoteException>([&] { calc.divide(1, 0); }, "Invalid argument: Division by zero");
    InMemoryTransport& transport = transportOf(calc);
    // No setOutputStreamImpl shows up after the reset, because serializeError is given its stream
    // directly.
    const CallLog server{
        "deser.resetImpl",
        "deser.setInputStreamImpl",
        "deser.detectRequestName",
        "deser.deserializeRequestStart(divide)",
        "deser.namespace(http://example.com/calculator)",
        "deser.deserialize(a)",
        "deser.deserialize(b)",
        "deser.deserializeRequestEnd(divide)",
        "ser.resetImpl",
        "ser.serializeError(divide,Invalid argument: Division by zero)",  // not marked: the object's own error
    };
    EXPECT_EQ(server, transport.serverLog());
    EXPECT_EQ("error =divide =Invalid\\sargument =Division\\sby\\szero\n", transport.lastReply());

    // The true quotient 2147483648 is one more than INT_MAX, so the service must report it instead
    // of dividing.
    expectThrowWithMessage<RemoteException>([&] { calc.divide(INT_MIN, -1); }, "Out of range: Integer overflow");

    // A remote error is an answer: the connection stays and the next call works.
    EXPECT_EQ(2, calc.divide(4, 2));
    for (const std::string& line: transport.log())
        EXPECT_NE("disconnect", line);
}

TEST_F(ORBTest, UnreadableRequestBecomesTheErrorDocument)
{
    struct Case { const char* name; std::string request; std::string reply; };
    // The requests fail at different stages: looking up the method, reading parameter b, comparing
    // the announced headers, and splitting the text into records. In the last case no name was
    // read yet, so the name field of the error is empty.
    const Case cases[] = {
        {"UnknownMethod", "request =multiply\nend =multiply\n",
         "error =multiply =Remoting\\sexception =Unknown\\smethod:\\smultiply\n"},
        {"MissingParameter", "request =add\nvalue =a =int =1\nend =add\n",
         "error =add =Missing\\sparameter =b\n"},
        {"MissingHeader", "request =whoAmI\nvalue =greeting =string =Hi\nend =whoAmI\n",
         "error =whoAmI =Deserializer\\sexception =Headers\\sdiffer\\sfrom\\sthose\\sannounced:\\swhoAmI\n"},
        {"NotARequest", "bogus\n",
         "error = =Deserializer\\sexception =Bad\\srecord:\\sbogus\n"},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        // Although the request is faulty, the object was found, so send() expects invoke to return
        // true and the error to be in the reply.
        EXPECT_EQ(c.reply, send("/memory/Calculator/calc", c.request));
        // The serializer is told that the request was at fault, not the object.
        ASSERT_FALSE(_lastLog.empty());
        const std::string& last = _lastLog.back();
        EXPECT_EQ(0u, last.find("ser.serializeError(")) << last;
        // The mark ",request)" is nine characters long. TextSerializer adds it when
        // PROP_REQUEST_FAULT is set.
        EXPECT_EQ(",request)", last.substr(last.size() - 9)) << last;
    }
}

// With no object, invoke leaves the whole answer to its caller, which may report the failure in
// its own way.
TEST_F(ORBTest, NoObjectForTheURIReadsAndWritesNothing)
{
    InMemoryTransport server;
    std::istringstream requestBody("request =add\nend =add\n");
    std::ostringstream replyBody;
    EXPECT_FALSE(ORB::instance().invoke("/memory/Calculator/other", requestBody, replyBody, server));
    EXPECT_EQ("", replyBody.str());
    // Position 0 shows that no byte of the request was consumed; the empty log below shows that
    // the serializers were not even reset.
    EXPECT_EQ(0, requestBody.tellg());
    EXPECT_TRUE(server.log().empty());

    // Through a proxy: the server side reports it as a listener's worker does.
    CalculatorProxy calc("remoting://memhost:7/memory/Calculator/other", InMemoryTransport::ID);
    // The text is composed by runServer(), which writes an UnknownObjectException into the reply
    // when invoke returns false.
    expectThrowWithMessage<RemoteException>([&] { calc.add(1, 2); },
        "Unknown object: Object not found: remoting://memhost:7/memory/Calculator/other");
    EXPECT_FALSE(transportOf(calc).lastInvokeFound());
}

TEST_F(ORBTest, ObjectIsFoundByItsPathWhateverTheQuery)
{
    // After the host come the transport id, the type id and the object id; these three make up the
    // path.
    EXPECT_EQ("remoting://memhost:7/memory/Calculator/calc", _uri);
    RemoteObject::Ptr pObject = ORB::instance().findObject(_uri);
    ASSERT_FALSE(pObject.isNull());
    EXPECT_EQ("calc", pObject->objectId());
    // All four lead to the same object: query and fragment are dropped, scheme and host do not
    // count, and %75 is decoded to "u".
    for (const char* uri: {"/memory/Calculator/calc", "/memory/Calculator/calc?x=1#f",
                           "http://otherhost:99/memory/Calculator/calc", "/memory/Calc%75lator/calc"})
    {
        // Compares pointers, as the very same object is wanted and not an equal one.
        EXPECT_EQ(pObject.get(), ORB::instance().findObject(uri).get()) << uri;
        EXPECT_NE("", send(uri, "request =add\nvalue =a =int =1\nvalue =b =int =2\nend =add\n")) << uri;
    }
    // The path must match as a whole: a trailing slash, a missing object id, extra text, an empty
    // URI or a doubled slash finds nothing.
    for (const char* uri: {"/memory/Calculator/calc/", "/memory/Calculator", "/memory/Calculator/calc x", "",
                           "//memory/Calculator/calc"})
    {
        EXPECT_TRUE(ORB::instance().findObject(uri).isNull()) << uri;
        EXPECT_EQ("", send(uri, "request =add\n", false)) << uri;
    }
}

TEST_F(ORBTest, RegistrationTellsTheListenerAndRefusesConflicts)
{
    // The fixture's registration is the only event so far: object id, URI, then path.
    EXPECT_EQ((CallLog{"register calc remoting://memhost:7/memory/Calculator/calc /memory/Calculator/calc"}),
              _ptrListener->events());
    EXPECT_EQ("memory:memhost:7", _listenerId);

    // The new calculator has the default id calc as well, so its URI would equal that of the
    // fixture's object.
    expectThrowWithMessage<RemotingException>(
        [&] { ORB::instance().registerObject(new CalculatorImpl, new CalculatorSkeleton, _listenerId); },
        "Object already registered: remoting://memhost:7/memory/Calculator/calc");

    // With one listener of the transport, its transport id names it too.
    const std::string uri = ORB::instance().registerObject(new CalculatorImpl("calc2"), new CalculatorSkeleton,
                                                           InMemoryTransport::ID, true);
    // The last argument, true, asks for a secure registration: the scheme becomes remotings and
    // the listener's event ends in "secure".
    EXPECT_EQ("remotings://memhost:7/memory/Calculator/calc2", uri);
    EXPECT_EQ("register calc2 remotings://memhost:7/memory/Calculator/calc2 /memory/Calculator/calc2 secure",
              _ptrListener->events().back());
    ORB::instance().unregisterObject(uri);
    EXPECT_EQ("unregister calc2", _ptrListener->events().back());
    EXPECT_TRUE(ORB::instance().findObject(uri).isNull());
    // Unregistering the same URI again is an error, not a silent no-op.
    expectThrowWithMessage<UnknownObjectException>([&] { ORB::instance().unregisterObject(uri); },
                                                   "Object not registered: " + uri);

    expectThrowWithMessage<UnknownTransportException>(
        [&] { ORB::instance().registerObject(new CalculatorImpl("c3"), new CalculatorSkeleton, "soap"); },
        "No listener registered: soap");
    // The slash would split the identifier into two segments of the path.
    expectThrowWithMessage<Tarvo::InvalidArgumentException>(
        [&] { ORB::instance().registerObject(new CalculatorImpl("a/b"), new CalculatorSkeleton, _listenerId); },
        "Invalid remoting identifier: a/b");
    // A listener's id is its transport id and endpoint, here memory and memhost:7, so a second
    // listener on this endpoint clashes with the fixture's.
    expectThrowWithMessage<RemotingException>(
        [&] { ORB::instance().registerListener(new InMemoryListener("memhost:7")); },
        "Listener already registered: memory:memhost:7");
}

TEST_F(ORBTest, ListenerEndPointGivesHostAndPort)
{
    struct Case { const char* endPoint; const char* uri; };
    // A bare port gets the host localhost, an IPv6 address keeps its brackets, and 65535 is the
    // highest port accepted.
    const Case cases[] = {
        {"8080", "remoting://localhost:8080/memory/Calculator/e"},
        {"[::1]:9", "remoting://[::1]:9/memory/Calculator/e"},
        {"10.0.0.1:65535", "remoting://10.0.0.1:65535/memory/Calculator/e"},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.endPoint);
        const std::string id = ORB::instance().registerListener(new InMemoryListener(c.endPoint));
        EXPECT_EQ(c.uri, ORB::instance().registerObject(new CalculatorImpl("e"), new CalculatorSkeleton, id));
        ORB::instance().unregisterListener(id);
    }
    // Registering such a listener succeeds; the endpoint is refused when an object's URI has to be
    // built from it. 65536 is one above the highest port, and "8o" ends in a letter.
    for (const std::string endPoint: {"", "host:", "host:65536", ":80", "host:8o"})
    {
        SCOPED_TRACE(endPoint);
        const std::string id = ORB::instance().registerListener(new InMemoryListener(endPoint));
        expectThrowWithMessage<RemotingException>(
            [&] { ORB::instance().registerObject(new CalculatorImpl("e"), new CalculatorSkeleton, id); },
            endPoint.empty() ? "Invalid listener endpoint" : "Invalid listener endpoint: " + endPoint);
        ORB::instance().unregisterListener(id);
    }
}

TEST_F(ORBTest, SecondListenerOfTheTransportMustBeNamedById)
{
    // From here on the transport id memory fits two listeners, so the ORB must refuse it rather
    // than pick one.
    const std::string second = ORB::instance().registerListener(new InMemoryListener("other:1"));
    expectThrowWithMessage<RemotingException>(
        [&] { ORB::instance().registerObject(new CalculatorImpl("x"), new CalculatorSkeleton, InMemoryTransport::ID); },
        "Several listeners registered for transport: memory");
    const std::string uri = ORB::instance().registerObject(new CalculatorImpl("x"), new CalculatorSkeleton, second);
    EXPECT_EQ("remoting://other:1/memory/Calculator/x", uri);

    // Dropping a listener drops its objects, and only its objects.
    ORB::instance().unregisterListener(second);
    EXPECT_TRUE(ORB::instance().findObject(uri).isNull());
    EXPECT_FALSE(ORB::instance().findObject(_uri).isNull());
    // The id is unknown once its listener has gone, so a second call throws.
    expectThrowWithMessage<UnknownTransportException>([&] { ORB::instance().unregisterListener(second); },
                                                      "No listener registered: memory:other:1");
}

TEST_F(ORBTest, ObjectOfAnotherTypeIsRefusedByTheSkeleton)
{
    // Has the type name the calculator's path needs but does not derive from Calculator. The
    // request below is well formed, so only the type of the object can make the call fail.
    class Stranger: public RemoteObject
    {
    public:
        Stranger(): RemoteObject("Calculator", "stranger") {}
    };
    ORB::instance().registerObject(new Stranger, new CalculatorSkeleton, _listenerId);
    EXPECT_EQ("error =add =Remoting\\sexception =Object\\sdoes\\snot\\simplement\\sthe\\smethod:\\sadd\n",
              send("/memory/Calculator/stranger", "request =add\nvalue =a =int =1\nvalue =b =int =2\nend =add\n"));
}

// Worker threads share the ORB: registration runs beside the calls, and every
// call gets its own answer. Meant for the sanitizer builds (ThreadSanitizer too).
TEST_F(ORBTest, ConcurrentInvokesGiveCorrectResults)
{
    // 8 threads with 150 rounds of four calls each make 4800 calls.
    constexpr int THREADS = 8;
    constexpr int CALLS = 150;
    // The threads only count failures; the one assertion follows after all of them are joined.
    std::atomic<int> failures{0};
    std::atomic<bool> stop{false};

    std::thread registrar([&] {
        for (int i = 0; !stop.load(); ++i)
        {
            // The ids run through temp0 to temp3 and repeat. That causes no conflict, since each
            // object is unregistered before the next is registered.
            const std::string uri = ORB::instance().registerObject(
                new CalculatorImpl("temp" + std::to_string(i % 4)), new CalculatorSkeleton, _listenerId);
            if (ORB::instance().findObject(uri).isNull())
                ++failures;
            ORB::instance().unregisterObject(uri);
        }
    });

    std::vector<std::thread> workers;
    for (int t = 0; t < THREADS; ++t)
    {
        // t is captured by value because the loop changes it while the thread runs.
        workers.emplace_back([&, t] {
            // Every worker has its own proxy, and so its own transport, streams and logs; what
            // they share is the ORB and the calculator object.
            CalculatorProxy calc(_uri, InMemoryTransport::ID);
            for (int i = 0; i < CALLS; ++i)
            {
                const std::string text = "thread " + std::to_string(t) + " call " + std::to_string(i);
                // The arguments are built from t and i, so an answer that went to the wrong call
                // shows up as a wrong value.
                if (calc.add(t, i) != t + i || calc.echoString(text) != text ||
                    calc.echoInts({t, i}) != std::vector<int>{t, i})
                    ++failures;
                try
                {
                    calc.divide(i, 0);
                    // Reached only if the division by zero returned normally.
                    ++failures;
                }
                catch (const RemoteException& exc)
                {
                    if (exc.message() != "Invalid argument: Division by zero")
                        ++failures;
                }
            }
        });
    }
    for (std::thread& worker: workers)
        worker.join();
    // Set after the workers have ended, so that registrations go on beside their calls until the
    // last one.
    stop = true;
    registrar.join();
    EXPECT_EQ(0, failures.load());
}
