/*
 * Checks who owns a transport factory and for how long. A factory given to registerFactory() is
 * deleted when another takes its id or the id is unregistered, and createTransport() passes on
 * what the factory makes. CountingFactory makes this visible with one counter for transports and
 * one for deletions. The last test replaces factories while a second thread creates transports.
 */
#include "Tarvo/Remoting/TransportManager.h"

#include "TestSupport.h"

#include "Tarvo/Remoting/RemotingException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Tarvo::Remoting;
using namespace Tarvo::Remoting::Test;

namespace {

/// Counts its transports and notes its own deletion.
class CountingFactory: public TransportFactory
{
public:
    explicit CountingFactory(std::atomic<int>& deleted): _deleted(deleted) {}
    ~CountingFactory() override { ++_deleted; }

    Transport* create() override
    {
        ++created;
        return new InMemoryTransport;
    }

    std::atomic<int> created{0};

private:
    // Refers to a counter in the test body, so the count can be read after the factory is gone.
    std::atomic<int>& _deleted;
};

class NullFactory: public TransportFactory
{
public:
    Transport* create() override { return nullptr; }
};

} // namespace


TEST(TransportManagerTest, CreatesTransportsThroughTheOwnedFactory)
{
    TransportManager manager;
    std::atomic<int> deleted{0};
    CountingFactory* pFactory = new CountingFactory(deleted);
    manager.registerFactory("count", pFactory);
    EXPECT_TRUE(manager.hasFactory("count"));
    std::unique_ptr<Transport> pTransport = manager.createTransport("count");
    ASSERT_TRUE(pTransport);
    EXPECT_FALSE(pTransport->connected());
    // pFactory is only borrowed from the manager, so this must be read before the next
    // registerFactory() deletes the object.
    EXPECT_EQ(1, pFactory->created.load());

    // Replacing deletes the old factory; unregistering deletes the new one.
    manager.registerFactory("count", new CountingFactory(deleted));
    EXPECT_EQ(1, deleted.load());
    manager.unregisterFactory("count");
    EXPECT_EQ(2, deleted.load());
    EXPECT_FALSE(manager.hasFactory("count"));
    manager.unregisterFactory("count");  // nothing left: no effect

    expectThrowWithMessage<UnknownTransportException>([&] { manager.createTransport("count"); },
                                                      "No transport factory registered: count");
}

TEST(TransportManagerTest, FactoryThatCreatesNothingIsReported)
{
    TransportManager manager;
    manager.registerFactory("null", new NullFactory);
    EXPECT_THROW(manager.createTransport("null"), Tarvo::NullPointerException);
    // A null factory is refused at registration and leaves no entry, whereas NullFactory is
    // accepted and fails only when asked for a transport.
    EXPECT_THROW(manager.registerFactory("none", nullptr), Tarvo::NullPointerException);
    EXPECT_FALSE(manager.hasFactory("none"));
}

TEST(TransportManagerTest, FactoryReplacedDuringCreateLivesUntilTheCreateEnds)
{
    TransportManager manager;
    std::atomic<int> deleted{0};
    manager.registerFactory("count", new CountingFactory(deleted));
    std::atomic<bool> stop{false};
    std::thread creator([&] {
        while (!stop.load())
            EXPECT_TRUE(manager.createTransport("count"));
    });
    for (int i = 0; i < 200; ++i)
        manager.registerFactory("count", new CountingFactory(deleted));
    stop = true;
    creator.join();
    // One factory before the loop plus 200 in it makes 201; the last is still registered, so 200
    // are gone. The count is final only after join(), since a running createTransport() may keep a
    // replaced factory alive.
    EXPECT_EQ(200, deleted.load());
    EXPECT_TRUE(&TransportManager::instance() == &TransportManager::instance());
}
