/*
 * Checks how a Proxy drives its transport: what it sends, when it connects, and when it drops the
 * connection. A small Journal service, its skeleton and its proxy share the same method signatures
 * and talk through the ORB over the in-memory transport. The tests read the call log of the
 * proxy's transport and look at the Journal object directly. Some proxy methods are deliberately
 * at odds with the service or with their signature, to bring about the failures.
 */
#include "Tarvo/Remoting/Proxy.h"

#include "CalculatorService.h"
#include "TestSupport.h"

#include "Tarvo/Remoting/ORB.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/TransportManager.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace Tarvo::Remoting;
using namespace Tarvo::Remoting::Test;
using namespace CalculatorExample;

namespace {

/// A service with a one-way method, a void method and a method whose result
/// type differs from what its proxy expects.
class Journal: public RemoteObject
{
public:
    Journal(): RemoteObject("Journal", "journal") {}

    void log(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _lines.push_back(text);
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _lines.clear();
    }

    std::string count() const { return "many"; }

    // Hands out a copy made under the lock, so the caller can compare it without holding the lock.
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lines;
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

// The trailing true marks the method as one-way; the empty header list and the result name are
// spelled out only to get to it.
const MethodSignature LOG{"log", {"text"}, {}, MethodSignature::RESULT, true};
const MethodSignature CLEAR{"clear", {}};
const MethodSignature COUNT{"count", {}};

class JournalSkeleton: public Skeleton
{
public:
    JournalSkeleton()
    {
        // Using the constants of the proxy here keeps method and parameter names equal on both
        // sides.
        addMethod(LOG, &Journal::log);
        addMethod(CLEAR, &Journal::clear);
        addMethod(COUNT, &Journal::count);
    }
};

class JournalProxy: public Proxy
{
public:
    explicit JournalProxy(const std::string& uri): Proxy(uri, InMemoryTransport::ID, "Journal") {}

    void log(const std::string& text) { invokeOneWay(LOG, text); }
    void clear() { invoke<void>(CLEAR); }
    int count() { return invoke<int>(COUNT); }            // the server answers a string
    void misnamed(int a, int b) { invoke<void>(CLEAR, a, b); }  // two arguments, no names
    // Declares its string parameter a header, which only a complex type may be.
    void simpleHeader(const std::string& text) { invoke<void>({"log", {"text"}, {"text"}}, text); }

    // Valid because the constructor above fixes the transport id to that of this class.
    InMemoryTransport& memory() { return static_cast<InMemoryTransport&>(transport()); }
};

class ProxyTest: public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TransportManager::instance().registerFactory(InMemoryTransport::ID, new InMemoryTransportFactory);
    }

    void SetUp() override
    {
        _listenerId = ORB::instance().registerListener(new InMemoryListener("memhost:8"));
        // The test keeps the object too, so that it can inspect the lines without a remote call.
        _ptrJournal = new Journal;
        _uri = ORB::instance().registerObject(_ptrJournal, new JournalSkeleton, _listenerId);
    }

    void TearDown() override
    {
        ORB::instance().unregisterListener(_listenerId);
    }

    std::string _listenerId;
    Tarvo::AutoPtr<Journal> _ptrJournal;
    std::string _uri;
};

} // namespace


// The log must end with doExecuteOneWay: no endExecute and no deserializer entry may follow. This
// transport runs the server inside that step, so the line can be checked right away.
TEST_F(ProxyTest, OneWayCallSendsTheRequestAndReadsNoReply)
{
    JournalProxy journal(_uri);
    journal.log("first");
    EXPECT_EQ(std::vector<std::string>{"first"}, _ptrJournal->lines());
    const CallLog expected{
        "connect(remoting://memhost:8/memory/Journal/journal)",
        "prepareExecuteOneWay(Journal,log)",
        "ser.resetImpl",
        "ser.setOutputStreamImpl",
        "ser.serializeRequestStart(log)",
        "ser.serialize(text)",
        "ser.serializeRequestEnd(log)",
        "doExecuteOneWay(Journal,log)",
    };
    EXPECT_EQ(expected, journal.memory().log());
}

TEST_F(ProxyTest, VoidMethodReadsAnEmptyReply)
{
    JournalProxy journal(_uri);
    journal.log("x");
    journal.clear();
    EXPECT_TRUE(_ptrJournal->lines().empty());
    // With no result there is no value record, yet the client still reads the reply up to its end.
    EXPECT_EQ("reply =clearResponse\nend =clearResponse\n", journal.memory().lastReply());
    EXPECT_EQ("deser.deserializeReplyEnd(clearResponse)", journal.memory().log().back());
}

TEST_F(ProxyTest, NamesThatDoNotMatchTheArgumentsAreRefusedBeforeSending)
{
    JournalProxy journal(_uri);
    expectThrowWithMessage<Tarvo::InvalidArgumentException>([&] { journal.misnamed(1, 2); },
                                                             "Parameter names do not match the method: clear");
    // No connect and no prepareExecute came before: the call failed ahead of any exchange, and
    // disconnect is all it left in the log.
    EXPECT_EQ(CallLog{"disconnect"}, journal.memory().log());
    // A header that cannot travel, as a skeleton refuses it (SkeletonTest).
    expectThrowWithMessage<Tarvo::InvalidArgumentException>([&] { journal.simpleHeader("x"); },
                                                             "Header must be of a complex type in log: text");
    EXPECT_EQ((CallLog{"disconnect", "disconnect"}), journal.memory().log());
}

TEST_F(ProxyTest, FailedExchangeDropsTheConnectionAndTheNextCallStartsAfresh)
{
    JournalProxy journal(_uri);
    // The server sends "many" as a string, while the proxy asks for an int; the deserializer
    // compares the type names and refuses.
    expectThrowWithMessage<DeserializerException>([&] { journal.count(); }, "Wrong type of value: return");
    EXPECT_EQ("disconnect", journal.memory().log().back());
    EXPECT_FALSE(journal.transport().connected());

    // The proxy needs no repair by its user: the next call connects again by itself.
    journal.clear();
    EXPECT_TRUE(journal.transport().connected());
}

TEST_F(ProxyTest, UnknownTransportIsRefused)
{
    // The URI is that of a registered object, so only the transport id can be the cause.
    expectThrowWithMessage<UnknownTransportException>([&] { CalculatorProxy calc(_uri, "carrier-pigeon"); },
                                                      "No transport factory registered: carrier-pigeon");
}
