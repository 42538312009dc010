/*
 * Listens on a TCP address and hands each accepted connection to a callback as a bare descriptor.
 * The constructor binds and listens; acceptConnections() then blocks its thread in the io_context,
 * where each accept starts the next, until stopAccepting() posts the close to that thread. The
 * callback runs there too, so a slow one delays further accepts.
 */
#include "Tarvo/Net/ServerSocket.h"

#include "AcceptedSocket.h"
#include "Tarvo/Net/NetException.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <unistd.h>

namespace Tarvo {
namespace Net {

namespace net = boost::asio;
using tcp = boost::asio::ip::tcp;

class ServerSocket::Impl
{
public:
    Impl(const SocketAddress& address, int backlog): _acceptor(_ioc), _retryTimer(_ioc)
    {
        boost::system::error_code ec;
        // Takes numeric addresses only and resolves no names: "localhost" throws.
        const net::ip::address ip = net::ip::make_address(address.host(), ec);
        if (ec)
            throw InvalidAddressException(address.host());
        const tcp::endpoint endpoint(ip, address.port());
        _acceptor.open(endpoint.protocol(), ec);
        // Each step runs only if the ones before it succeeded, so ec keeps the first error for the
        // exception. The option must be set before bind() to have an effect on it.
        if (!ec)
            _acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec)
            _acceptor.bind(endpoint, ec);
        if (!ec)
            _acceptor.listen(backlog > 0 ? backlog : net::socket_base::max_listen_connections, ec);
        if (ec)
            throw NetException("Cannot listen on " + address.toString(), ec.message());
        // Port 0 lets the system pick a free port; reading the endpoint back makes address()
        // report the real one.
        const tcp::endpoint bound = _acceptor.local_endpoint(ec);
        _address = SocketAddress(bound.address().to_string(), bound.port());
    }

    void acceptLoop(const std::function<void(const AcceptedSocket&)>& onAccept)
    {
        _pOnAccept = &onAccept;
        // Once run() has returned for lack of work the context stays stopped, and a second loop
        // would end at once without this.
        _ioc.restart();
        acceptNext();
        _ioc.run();
        _pOnAccept = nullptr;
    }

    void stop()
    {
        // Closing the acceptor and cancelling the retry leaves run() without work, so it returns.
        // Posted before the loop starts, this stays queued and ends the loop when it runs.
        net::post(_ioc, [this] {
            boost::system::error_code ec;
            _retryTimer.cancel();
            _acceptor.close(ec);
        });
    }

    // Acts on the calling thread, unlike stop(), so it must not be used while another thread is in
    // acceptLoop(): an Asio acceptor is not made for concurrent calls.
    void close()
    {
        boost::system::error_code ec;
        _acceptor.close(ec);
    }

    bool isOpen() const { return _acceptor.is_open(); }

    const SocketAddress& address() const noexcept { return _address; }

private:
    void acceptNext()
    {
        _acceptor.async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
            // A connection accepted just before the close arrives without an error; the first test
            // catches it, and the socket's destructor closes it.
            if (!_acceptor.is_open() || ec == net::error::operation_aborted)
                return;
            if (ec)
            {
                // Out of descriptors or a connection aborted before accept:
                // try again shortly instead of spinning on the error.
                _retryTimer.expires_after(std::chrono::milliseconds(20));
                _retryTimer.async_wait([this](const boost::system::error_code& timerError) {
                    // A timer that had already expired when stop() cancelled it reports no error,
                    // hence the second test.
                    if (!timerError && _acceptor.is_open())
                        acceptNext();
                });
                return;
            }
            boost::system::error_code ignored;
            const tcp::endpoint peer = socket.remote_endpoint(ignored);
            AcceptedSocket accepted;
            accepted.ipv6 = peer.address().is_v6();
            accepted.peer = SocketAddress(peer.address().to_string(), peer.port());
            // From here on no destructor closes the descriptor; that falls to whoever receives it,
            // for instance through closeAccepted().
            accepted.fd = socket.release(ignored);
            if (accepted.fd >= 0)
                (*_pOnAccept)(accepted);
            acceptNext();
        });
    }

    // Declared first, so it is destroyed last, after the acceptor and the timer that use it.
    net::io_context    _ioc;
    tcp::acceptor      _acceptor;
    net::steady_timer  _retryTimer;
    SocketAddress      _address;
    const std::function<void(const AcceptedSocket&)>* _pOnAccept = nullptr; // not owned
};

ServerSocket::ServerSocket(unsigned short port, int backlog):
    _ptrImpl(std::make_shared<Impl>(SocketAddress("0.0.0.0", port), backlog))
{
}

ServerSocket::ServerSocket(const SocketAddress& address, int backlog):
    _ptrImpl(std::make_shared<Impl>(address, backlog))
{
}

ServerSocket::~ServerSocket() = default;

const SocketAddress& ServerSocket::address() const noexcept
{
    return _ptrImpl->address();
}

void ServerSocket::close()
{
    _ptrImpl->close();
}

bool ServerSocket::isOpen() const
{
    return _ptrImpl->isOpen();
}

void acceptConnections(const ServerSocket& socket, const std::function<void(const AcceptedSocket&)>& onAccept)
{
    socket.impl().acceptLoop(onAccept);
}

void stopAccepting(const ServerSocket& socket)
{
    socket.impl().stop();
}

// Call it once per descriptor: the number stays in accepted, and the system may soon give it to
// another file.
void closeAccepted(const AcceptedSocket& accepted) noexcept
{
    if (accepted.fd >= 0)
        ::close(accepted.fd);
}

} } // namespace Tarvo::Net
