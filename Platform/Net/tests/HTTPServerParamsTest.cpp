/*
 * Pins the values a freshly built parameter object reports, then the bounds its setters enforce,
 * down to the exact exception text; each test works on its own object and needs no running server.
 */
#include "Tarvo/Net/HTTPServerParams.h"

#include "TestSupport.h"

using namespace Tarvo::Net;
using namespace Tarvo::Net::Test;

TEST(HTTPServerParamsTest, Defaults)
{
    HTTPServerParams::Ptr pParams(new HTTPServerParams);
    EXPECT_EQ(4096, pParams->getMaxQueued());
    EXPECT_EQ(16, pParams->getMaxThreads());
    EXPECT_TRUE(pParams->getKeepAlive());
    // Zero does not turn keep-alive off, which is the job of the separate flag checked above.
    EXPECT_EQ(0, pParams->getMaxKeepAliveRequests());
    EXPECT_EQ(std::chrono::milliseconds(10000), pParams->getKeepAliveTimeout());
    EXPECT_EQ(std::chrono::milliseconds(60000), pParams->getTimeout());
    EXPECT_EQ(std::chrono::milliseconds(5000), pParams->getStopTimeout());
    // The products are 16384 here and 16777216 for the body limit below.
    EXPECT_EQ(16u * 1024, pParams->getMaxHeaderSize());
    EXPECT_EQ(16u * 1024 * 1024, pParams->getMaxBodySize());
}

// Values that cannot work are refused and leave the setting as it was.
TEST(HTTPServerParamsTest, RefusesValuesThatCannotWork)
{
    HTTPServerParams::Ptr pParams(new HTTPServerParams);
    // The lambda delays the call so that the helper can catch the throw; the message must end with
    // the refused value.
    expectThrowWithMessage<Tarvo::InvalidArgumentException>([&] { pParams->setMaxThreads(0); },
                                                            "Maximum threads must be at least 1: 0");
    expectThrowWithMessage<Tarvo::InvalidArgumentException>([&] { pParams->setMaxQueued(-1); },
                                                            "Maximum queued connections must not be negative: -1");
    expectThrowWithMessage<Tarvo::InvalidArgumentException>([&] { pParams->setMaxKeepAliveRequests(-1); },
                                                            "Maximum keep-alive requests must not be negative: -1");
    // Zero is refused for a timeout, so it cannot be used to mean "wait forever".
    expectThrowWithMessage<Tarvo::InvalidArgumentException>([&] { pParams->setTimeout(std::chrono::milliseconds(0)); },
                                                            "Timeout must be positive: 0 ms");
    expectThrowWithMessage<Tarvo::InvalidArgumentException>(
        [&] { pParams->setKeepAliveTimeout(std::chrono::milliseconds(-5)); }, "Keep-alive timeout must be positive: -5 ms");
    expectThrowWithMessage<Tarvo::InvalidArgumentException>(
        [&] { pParams->setStopTimeout(std::chrono::milliseconds(0)); }, "Stop timeout must be positive: 0 ms");
    expectThrowWithMessage<Tarvo::InvalidArgumentException>([&] { pParams->setMaxHeaderSize(100); },
                                                            "Maximum header size must be at least 256: 100");
    // Both still hold their defaults, 16 and 60000 ms, so the refused zeros were not stored before
    // the throw.
    EXPECT_EQ(16, pParams->getMaxThreads());
    EXPECT_EQ(std::chrono::milliseconds(60000), pParams->getTimeout());

    // Lowest accepted values: the queue and body limits may be 0, while threads need at least 1.
    pParams->setMaxQueued(0);
    pParams->setMaxThreads(1);
    pParams->setKeepAlive(false);
    pParams->setMaxBodySize(0);
    EXPECT_EQ(0, pParams->getMaxQueued());
    EXPECT_EQ(1, pParams->getMaxThreads());
    EXPECT_FALSE(pParams->getKeepAlive());
    // Zero reads back as zero and is not replaced by the default limit.
    EXPECT_EQ(0u, pParams->getMaxBodySize());
}
