/*
 * Checks the text form of socket addresses, with brackets setting an IPv6 host off from its port,
 * and equality, which a different port breaks.
 */
#include "Tarvo/Net/SocketAddress.h"

#include <gtest/gtest.h>

using namespace Tarvo::Net;

TEST(SocketAddressTest, Text)
{
    EXPECT_EQ("127.0.0.1:8080", SocketAddress("127.0.0.1", 8080).toString());
    EXPECT_EQ("[::1]:80", SocketAddress("::1", 80).toString());
    EXPECT_EQ("0.0.0.0:0", SocketAddress().toString());
    EXPECT_EQ(SocketAddress("::1", 80), SocketAddress("::1", 80));
    EXPECT_NE(SocketAddress("::1", 80), SocketAddress("::1", 81));
}
