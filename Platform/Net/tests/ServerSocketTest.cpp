/*
 * Binds listening sockets to loopback and to the wildcard address and checks the addresses they
 * report and the errors they throw.
 */
#include "Tarvo/Net/ServerSocket.h"

#include "TestSupport.h"
#include "Tarvo/Net/NetException.h"

using namespace Tarvo::Net;
using namespace Tarvo::Net::Test;

// Port 0 picks a free port, which address() then reports; copies share the
// socket.
TEST(ServerSocketTest, PortZeroPicksAFreePort)
{
    ServerSocket socket(SocketAddress("127.0.0.1", 0));
    EXPECT_EQ("127.0.0.1", socket.address().host());
    EXPECT_NE(0, socket.address().port());
    EXPECT_TRUE(socket.isOpen());
    ServerSocket copy(socket);
    copy.close();
    EXPECT_FALSE(socket.isOpen());
}

TEST(ServerSocketTest, AnyAddress)
{
    ServerSocket socket(0);
    EXPECT_EQ("0.0.0.0", socket.address().host());
    EXPECT_NE(0, socket.address().port());
    // The constructor records a test failure when it cannot connect, so no further check is
    // needed.
    RawConnection connection(socket.address().port()); // reachable on loopback
}

TEST(ServerSocketTest, BindFailuresThrow)
{
    ServerSocket taken(SocketAddress("127.0.0.1", 0));
    const std::string address = "127.0.0.1:" + std::to_string(taken.address().port());
    // The first socket still listens here, so a second bind to its port must fail.
    expectThrowWithMessage<NetException>([&] { ServerSocket(SocketAddress("127.0.0.1", taken.address().port())); },
                                         "Cannot listen on " + address + ": Address already in use");
    // A host name is refused where a numeric address is expected, and the message is just that
    // name.
    expectThrowWithMessage<InvalidAddressException>([] { ServerSocket(SocketAddress("localhost", 0)); }, "localhost");
}
