// The calculator service of the remoting framework's tests, called through
// its proxy and the ORB with our serializer and deserializer on both sides,
// over streams in memory.

#include "CalculatorService.h"

#include "Tarvo/Remoting/Listener.h"
#include "Tarvo/Remoting/ORB.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

using namespace CalculatorExample;
using Tarvo::Remoting::Wrenlet::Test::LoopbackTransport;
using Tarvo::Remoting::Wrenlet::Test::envelope;
using Tarvo::Remoting::Wrenlet::Test::expectThrowWithMessage;

namespace {

/// Registers nothing anywhere: the ORB only needs a listener to name the URIs.
class NullListener: public Tarvo::Remoting::Listener
{
public:
    NullListener(): Tarvo::Remoting::Listener("loopback:1") {}
    void start() override {}
    void stop() override {}
    // Returns a reference, so the id has to live in a member and not in a temporary.
    const std::string& getTransportId() const override { return _id; }
    void registerObject(Tarvo::Remoting::RemoteObject::Ptr, Tarvo::Remoting::Skeleton::Ptr, const std::string&,
                        const std::string&, bool) override
    {
    }
    void unregisterObject(Tarvo::Remoting::RemoteObject::Ptr) override {}

private:
    std::string _id = "wrenlet-loopback";
};

// One parameter row. The name becomes the suffix of the test's name, so it has to be unique and
// made of letters and digits.
struct Mode
{
    const char* name;
    bool soapMode;
    bool faultInBody;
    bool fastInfoset;
};

// Wires a proxy to the calculator in the same process, once for each Mode. Tests call through
// _pProxy and then look at _pTransport for the documents that went each way.
class CalculatorEndToEndTest: public testing::TestWithParam<Mode>
{
protected:
    // The order matters: registerObject needs the listener's id, and the proxy needs the URI that
    // registerObject returns.
    void SetUp() override
    {
        Calculator::registerNameSpace();
        _listenerId = Tarvo::Remoting::ORB::instance().registerListener(new NullListener);
        _uri = Tarvo::Remoting::ORB::instance().registerObject(new CalculatorImpl, new CalculatorSkeleton, _listenerId);
        auto pTransport = std::unique_ptr<LoopbackTransport>(new LoopbackTransport(GetParam().soapMode,
                                                                                   GetParam().faultInBody,
                                                                                   GetParam().fastInfoset));
        // Taken before the move below, which leaves pTransport null. The tests need this pointer
        // to read the last request and reply.
        _pTransport = pTransport.get();
        _pProxy.reset(new CalculatorProxy(_uri, std::move(pTransport)));
    }

    // Destroying the proxy destroys the transport it owns, so _pTransport dangles from here on.
    // The ORB is a process-wide instance, so the listener has to go, or it would still be
    // registered when the next test runs.
    void TearDown() override
    {
        _pProxy.reset();
        Tarvo::Remoting::ORB::instance().unregisterListener(_listenerId);
    }

    // A SOAP fault carries the display text alone, while plain mode also names the reply and the
    // exception class, as in "divideResponse threw exception of type X: Invalid argument: Division
    // by zero". Plain mode uses _className, so a test sets it first.
    std::string faultText(const std::string& reply, const std::string& display)
    {
        return GetParam().soapMode ? display : reply + " threw exception of type " + _className + ": " + display;
    }

    // A document of the last exchange as XML text, whichever way it went.
    std::string text(const std::string& document)
    {
        // Fast Infoset is binary, so it is turned into XML text first and one expected string
        // serves both encodings.
        return GetParam().fastInfoset ? Tarvo::Remoting::Wrenlet::Test::fastInfosetAsXml(document) : document;
    }

    std::string _listenerId;
    std::string _uri;
    LoopbackTransport* _pTransport = nullptr;  // owned by the proxy
    std::unique_ptr<CalculatorProxy> _pProxy;
    // Class name expected in the next plain-mode fault; empty until a test sets it.
    std::string _className;
};

TEST_P(CalculatorEndToEndTest, EveryOperationAnswers)
{
    CalculatorProxy& calc = *_pProxy;
    EXPECT_EQ(3, calc.add(1, 2));
    // The sum wraps around: INT_MAX + 1 comes back as INT_MIN and not as an exception.
    EXPECT_EQ(INT_MIN, calc.add(INT_MAX, 1));
    // The strings are picked for what XML could lose: nothing at all, only blanks, markup
    // characters with the "]]>" that may not stand literally in text, two-byte and four-byte
    // UTF-8, and line breaks with tabs.
    for (const std::string& s : {std::string(), std::string("  "), std::string("a <b> & \"c\" ]]> \xC3\xA9\xF0\x9F\x99\x82"),
                                std::string("line\nbreak\ttab")})
        EXPECT_EQ(s, calc.echoString(s));
    // Includes a zero byte and 0xFF, which could not travel as XML text; as base64 they can.
    const std::vector<char> bytes{'\0', '\x01', '\xFF', 'a', '\n'};
    EXPECT_EQ(bytes, calc.echoBase64(bytes));
    EXPECT_EQ(std::vector<char>(), calc.echoBase64(std::vector<char>()));
    const Point p{-3, 4, "origin <&>"};
    EXPECT_EQ(p, calc.echoStruct(p));
    // An empty label must come back as an empty string and not be taken for a missing member.
    const Point unlabelled{1, 2, ""};
    EXPECT_EQ(unlabelled, calc.echoStruct(unlabelled));
    EXPECT_EQ(std::vector<int>({1, -2, INT_MAX}), calc.echoInts({1, -2, INT_MAX}));
    EXPECT_EQ(std::vector<int>(), calc.echoInts({}));
    // Division truncates toward zero: -7 / 2 is -3.5 and gives -3, not -4.
    EXPECT_EQ(-3, calc.divide(-7, 2));
    // The token travels as a header in SOAP mode and the greeting as a parameter; the service
    // joins them as greeting, comma, token.
    EXPECT_EQ("hello, t0k", calc.whoAmI(Auth{"t0k"}, "hello"));
}

TEST_P(CalculatorEndToEndTest, ServiceExceptionsBecomeRemoteExceptions)
{
    // Asked of a default-constructed exception, so that the test does not spell out the class name
    // itself.
    _className = Tarvo::InvalidArgumentException().className();
    expectThrowWithMessage<Tarvo::Remoting::RemoteException>(
        [&] { _pProxy->divide(1, 0); }, faultText("divideResponse", "Invalid argument: Division by zero"));
    // INT_MIN / -1 would be 2147483648, one more than an int holds, so the service reports a range
    // error.
    _className = Tarvo::RangeException().className();
    expectThrowWithMessage<Tarvo::Remoting::RemoteException>(
        [&] { _pProxy->divide(INT_MIN, -1); }, faultText("divideResponse", "Out of range: Integer overflow"));
    // The connection stays usable after a fault.
    EXPECT_EQ(5, _pProxy->add(2, 3));
}

// Compares whole documents character by character, so any change in prefixes, element order or
// white space shows up here.
TEST_P(CalculatorEndToEndTest, DocumentsOnTheWire)
{
    EXPECT_EQ(3, _pProxy->add(1, 2));
    const std::string ns = "xmlns:ns1=\"http://example.com/calculator\"";
    if (GetParam().soapMode)
    {
        EXPECT_EQ(envelope("<soap:Body><ns1:add " + ns + "><ns1:a>1</ns1:a><ns1:b>2</ns1:b></ns1:add></soap:Body>"),
                  text(_pTransport->lastRequest()));
        EXPECT_EQ(envelope("<soap:Body><ns1:addResponse " + ns + "><ns1:return>3</ns1:return></ns1:addResponse>"
                           "</soap:Body>"),
                  text(_pTransport->lastReply()));
    }
    else
    {
        EXPECT_EQ("<add><a>1</a><b>2</b></add>", text(_pTransport->lastRequest()));
        EXPECT_EQ("<addResponse><return>3</return></addResponse>", text(_pTransport->lastReply()));
    }

    // The answer is checked in every mode, but the document with its header only in SOAP mode.
    EXPECT_EQ("hi, x", _pProxy->whoAmI(Auth{"x"}, "hi"));
    // The header's declaration is out of scope in the Body: the writer declares another prefix.
    const std::string ns2 = "xmlns:ns2=\"http://example.com/calculator\"";
    if (GetParam().soapMode)
    {
        EXPECT_EQ(envelope("<soap:Header><ns1:auth " + ns + "><ns1:token>x</ns1:token></ns1:auth></soap:Header>"
                           "<soap:Body><ns2:whoAmI " + ns2 + "><ns2:greeting>hi</ns2:greeting></ns2:whoAmI>"
                           "</soap:Body>"),
                  text(_pTransport->lastRequest()));
    }

    // The reply is kept by the transport even though the proxy throws, so the fault document can
    // be compared afterwards.
    EXPECT_THROW(_pProxy->divide(1, 0), Tarvo::Remoting::RemoteException);
    if (GetParam().soapMode)
    {
        const std::string fault = "<soap:Fault><faultcode>soap:Server</faultcode>"
                                  "<faultstring>Invalid argument: Division by zero</faultstring></soap:Fault>";
        // Fast Infoset faults are always inside Body.
        EXPECT_EQ(envelope(GetParam().faultInBody || GetParam().fastInfoset ? "<soap:Body>" + fault + "</soap:Body>" : fault),
                  text(_pTransport->lastReply()));
    }
}

// Goes to the ORB directly, because the proxy would write the header by itself.
TEST_P(CalculatorEndToEndTest, RequestsWithoutTheHeaderFail)
{
    if (!GetParam().soapMode)
        GTEST_SKIP() << "headers travel in SOAP mode only";
    // What a client that ignores the header writes: the server answers with a fault.
    const std::string request = envelope("<soap:Body><c:whoAmI xmlns:c=\"http://example.com/calculator\">"
                                         "<c:greeting>hi</c:greeting></c:whoAmI></soap:Body>");
    std::istringstream requestBody(request);
    std::ostringstream replyBody;
    // The server side gets no Fast Infoset flag, and request and reply are read as XML text in
    // every mode.
    LoopbackTransport server(true, GetParam().faultInBody);
    // True although the call fails: the failure is reported inside the reply document, not by the
    // return value.
    ASSERT_TRUE(Tarvo::Remoting::ORB::instance().invoke(_uri, requestBody, replyBody, server));
    Tarvo::Remoting::Wrenlet::Deserializer deserializer(true);
    Tarvo::Remoting::Wrenlet::Test::readDocument(deserializer, replyBody.str());
    // The fault surfaces when the reply is opened, before any value is read.
    expectThrowWithMessage<Tarvo::Remoting::RemoteException>(
        [&] { deserializer.deserializeReplyStart("whoAmIResponse"); }, "Missing parameter: auth");
}

TEST_P(CalculatorEndToEndTest, RequestsAsOtherStacksWriteThem)
{
    if (!GetParam().soapMode)
        GTEST_SKIP() << "other stacks speak SOAP";
    // As WSDL-driven clients write them: XML declaration, their own prefixes,
    // an empty Header, indentation, declarations on inner elements.
    const std::string add =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
        "  <soapenv:Header/>\n"
        "  <soapenv:Body>\n"
        "    <cal:add xmlns:cal=\"http://example.com/calculator\">\n"
        "      <cal:a>40</cal:a>\n"
        "      <b xmlns=\"http://example.com/calculator\">2</b>\n"
        "    </cal:add>\n"
        "  </soapenv:Body>\n"
        "</soapenv:Envelope>\n";
    // The second style declares both namespaces once on the Envelope and uses them in Header and
    // Body alike.
    const std::string whoAmI =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
        " xmlns:tns=\"http://example.com/calculator\">"
        "<SOAP-ENV:Header><tns:auth><tns:token>tok</tns:token></tns:auth></SOAP-ENV:Header>"
        "<SOAP-ENV:Body><tns:whoAmI><tns:greeting>hey</tns:greeting></tns:whoAmI></SOAP-ENV:Body>"
        "</SOAP-ENV:Envelope>";
    // Expected values follow from the requests: 40 + 2 is 42, and "hey" with token "tok" gives
    // "hey, tok".
    const struct { std::string request; std::string reply; std::string value; } calls[] = {
        {add, "addResponse", "42"},
        {whoAmI, "whoAmIResponse", "hey, tok"},
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.reply);
        std::istringstream requestBody(call.request);
        std::ostringstream replyBody;
        LoopbackTransport server(true, GetParam().faultInBody);
        ASSERT_TRUE(Tarvo::Remoting::ORB::instance().invoke(_uri, requestBody, replyBody, server));
        Tarvo::Remoting::Wrenlet::Deserializer deserializer(true);
        Tarvo::Remoting::Wrenlet::Test::readDocument(deserializer, replyBody.str());
        deserializer.deserializeReplyStart(call.reply);
        std::string value;
        // A mandatory read, so a reply without "return" would throw instead of giving false.
        EXPECT_TRUE(deserializer.deserialize("return", true, value));
        EXPECT_EQ(call.value, value);
        deserializer.deserializeReplyEnd(call.reply);
    }
}

// Five modes; the two plain ones skip the tests that need an envelope. Fault placement is varied
// only for SOAP as XML text.
INSTANTIATE_TEST_SUITE_P(Modes, CalculatorEndToEndTest, testing::Values(
    Mode{"Soap", true, false, false}, Mode{"SoapFaultInBody", true, true, false}, Mode{"Plain", false, false, false},
    Mode{"SoapFastInfoset", true, false, true}, Mode{"PlainFastInfoset", false, false, true}),
    [](const testing::TestParamInfo<Mode>& i) { return std::string(i.param.name); });

} // namespace
