/*
 * Checks host name lookup against the machine the test runs on. Expected values come from
 * gethostname() and the loopback addresses, so the checks need no outside name server.
 */
#include "Tarvo/Net/DNS.h"

#include "TestSupport.h"
#include "Tarvo/Net/NetException.h"

#include <algorithm>

#include <unistd.h>

using namespace Tarvo::Net;

TEST(DNSTest, ThisHostIsNamed)
{
    // The zeroed array and the size minus one keep the name terminated even if gethostname() cuts
    // it off at 255 characters.
    char name[256] = {};
    ASSERT_EQ(0, ::gethostname(name, sizeof(name) - 1));
    EXPECT_EQ(name, DNS::hostName());
    const HostEntry entry = DNS::thisHost();
    EXPECT_FALSE(entry.name().empty());
    // Either the resolver's canonical name or, unresolvable, the plain one.
    if (entry.addresses().empty())
    {
        EXPECT_EQ(name, entry.name());
    }
}

TEST(DNSTest, LocalhostResolves)
{
    const HostEntry entry = DNS::hostByName("localhost");
    const auto& addresses = entry.addresses();
    EXPECT_TRUE(std::find(addresses.begin(), addresses.end(), "127.0.0.1") != addresses.end()
                || std::find(addresses.begin(), addresses.end(), "::1") != addresses.end());
    // A numeric address comes back as the sole entry, unchanged.
    const HostEntry numeric = DNS::hostByName("127.0.0.1");
    EXPECT_EQ(std::vector<std::string>{"127.0.0.1"}, numeric.addresses());
}

TEST(DNSTest, UnknownNameThrows)
{
    EXPECT_THROW(DNS::hostByName(""), HostNotFoundException);
}
