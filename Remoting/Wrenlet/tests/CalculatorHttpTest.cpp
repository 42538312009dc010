// The calculator test service end to end over HTTP on 127.0.0.1: its proxy
// over our Transport (from the TransportManager), our Listener, the ORB.

#include "CalculatorService.h"

#include "HTTPTestSupport.h"
#include "TestSupport.h"

#include "Tarvo/Net/HTTPClientSession.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/Wrenlet/TransportFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace CalculatorExample;
using Tarvo::Remoting::Wrenlet::Transport;
using Tarvo::Remoting::Wrenlet::TransportFactory;
using Tarvo::Remoting::Wrenlet::Test::CalculatorServer;
using Tarvo::Remoting::Wrenlet::Test::expectThrowWithMessage;

namespace {

// One parameter row: the options given to both server and client, and a name that ends up in the
// test's name.
struct Mode
{
    const char* name;
    bool soapMode;
    bool keepAlive;
    bool faultInBody;
    Transport::ContentNegotiation negotiation;
};

// Starts a server and registers a client transport factory for each test, so no two tests share a
// connection or a setting.
class CalculatorHttpTest: public testing::TestWithParam<Mode>
{
protected:
    // Server and factory get the same soapMode, since both sides have to agree on the document
    // format. Fault placement is the server's choice alone and is not passed to the factory.
    void SetUp() override
    {
        _pServer.reset(new CalculatorServer(GetParam().soapMode, std::string(), nullptr, GetParam().faultInBody));
        TransportFactory::registerFactory(GetParam().soapMode, GetParam().keepAlive,
                                          Tarvo::Net::HTTPClientSession::DEFAULT_TIMEOUT, GetParam().negotiation);
    }

    // The factory sits in a process-wide manager, so it is removed after each test; otherwise the
    // next mode would meet the settings of this one.
    void TearDown() override
    {
        TransportFactory::unregisterFactory();
        _pServer.reset();
    }

    // Plain mode puts the reply name and the exception class before the display text; SOAP mode
    // sends the display text alone.
    std::string faultText(const std::string& reply, const std::string& className, const std::string& display)
    {
        return GetParam().soapMode ? display : reply + " threw exception of type " + className + ": " + display;
    }

    std::unique_ptr<CalculatorServer> _pServer;
};

TEST_P(CalculatorHttpTest, EveryOperationAnswers)
{
    // The URI the ORB gave names the remoting scheme; a client may use the HTTP one.
    for (const std::string& uri: {_pServer->objectURI(), _pServer->url()})
    {
        SCOPED_TRACE(uri);
        CalculatorProxy calc(uri, "soap");
        EXPECT_EQ(3, calc.add(1, 2));
        EXPECT_EQ(INT_MIN, calc.add(INT_MAX, 1));
        for (const std::string& s: {std::string(), std::string(" padded "), std::string("a <b> & \"c\" ]]> \xC3\xA9")})
            EXPECT_EQ(s, calc.echoString(s));
        const std::vector<char> bytes{'\0', '\x01', '\xFF', 'a', '\n'};
        EXPECT_EQ(bytes, calc.echoBase64(bytes));
        // 300000 octets become 400000 base64 characters, four for every three, so the body is far
        // larger than in the other calls.
        const std::vector<char> large(300000, '\x5A');
        EXPECT_EQ(large, calc.echoBase64(large));
        const Point p{-3, 4, "origin <&>"};
        EXPECT_EQ(p, calc.echoStruct(p));
        EXPECT_EQ(std::vector<int>({1, -2, INT_MAX}), calc.echoInts({1, -2, INT_MAX}));
        EXPECT_EQ(std::vector<int>(), calc.echoInts({}));
        EXPECT_EQ(-3, calc.divide(-7, 2));
        EXPECT_EQ("hello, t0k", calc.whoAmI(Auth{"t0k"}, "hello"));
    }
}

TEST_P(CalculatorHttpTest, ServiceExceptionsBecomeRemoteExceptions)
{
    // One proxy makes all three calls, so the last one shows that the client can still be used
    // after two faults.
    CalculatorProxy calc(_pServer->url(), "soap");
    expectThrowWithMessage<Tarvo::Remoting::RemoteException>(
        [&] { calc.divide(1, 0); },
        faultText("divideResponse", Tarvo::InvalidArgumentException().className(), "Invalid argument: Division by zero"));
    expectThrowWithMessage<Tarvo::Remoting::RemoteException>(
        [&] { calc.divide(INT_MIN, -1); },
        faultText("divideResponse", Tarvo::RangeException().className(), "Out of range: Integer overflow"));
    EXPECT_EQ(5, calc.add(2, 3));
}

TEST_P(CalculatorHttpTest, UnknownObjectIsARemoteException)
{
    // Right server and port, but a path under which no object is registered.
    CalculatorProxy calc("http://127.0.0.1:" + std::to_string(_pServer->port()) + "/soap/Calculator/other", "soap");
    try
    {
        // The exception is expected from the call. The proxy is built outside the try block, so
        // building it must already succeed.
        calc.add(1, 2);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const Tarvo::Remoting::RemoteException& exc)
    {
        // A search and not a comparison, because other text may surround this part.
        EXPECT_NE(std::string::npos, exc.message().find("Unknown object: Object not found: /soap/Calculator/other"))
            << exc.message();
    }
}

// Sixteen threads with 50 rounds of two calls each make 1600 calls on one server.
TEST_P(CalculatorHttpTest, SixteenClientsAtOnce)
{
    const int clients = 16;
    const int calls = 50;
    // Atomic, because the client threads count at the same time.
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t)
    {
        // t is captured by value, since the loop changes it while the thread runs. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            try
            {
                CalculatorProxy calc(_pServer->url(), "soap");
                for (int i = 0; i < calls; ++i)
                {
                    // Each sum names its caller and round: client 3 in round 7 expects 3007. A
                    // reply delivered to the wrong client would therefore not match.
                    if (calc.add(t * 1000, i) != t * 1000 + i)
                        ++wrong;
                    const std::string s = "client " + std::to_string(t) + " call " + std::to_string(i);
                    if (calc.echoString(s) != s)
                        ++wrong;
                }
            }
            catch (...)
            {
                // An exception leaving a thread function would end the process. Here it ends only
                // this client's rounds and is counted once.
                ++failed;
            }
        });
    }
    // All threads must be finished before the counters are read and the locals go out of scope.
    for (std::thread& thread: threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(0, failed.load());
}

// Negotiation is combined with both document formats, and the optimistic kind also with
// connections that are not kept alive.
INSTANTIATE_TEST_SUITE_P(Modes, CalculatorHttpTest,
                         testing::Values(Mode{"Soap", true, true, false, Transport::CN_NONE},
                                         Mode{"SoapStandardFaults", true, true, true, Transport::CN_NONE},
                                         Mode{"SoapNoKeepAlive", true, false, false, Transport::CN_NONE},
                                         Mode{"Plain", false, true, false, Transport::CN_NONE},
                                         Mode{"SoapPessimistic", true, true, false, Transport::CN_PESSIMISTIC},
                                         Mode{"SoapOptimistic", true, true, false, Transport::CN_OPTIMISTIC},
                                         Mode{"SoapOptimisticNoKeepAlive", true, false, false,
                                              Transport::CN_OPTIMISTIC},
                                         Mode{"PlainOptimistic", false, true, false, Transport::CN_OPTIMISTIC}),
                         [](const testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

} // namespace
