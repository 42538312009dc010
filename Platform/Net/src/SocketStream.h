#ifndef Tarvo_Net_SocketStream_INCLUDED
#define Tarvo_Net_SocketStream_INCLUDED

// Private to the library: the server's connected socket, read and written
// with plain blocking calls that Beast's synchronous algorithms drive.
//
// The descriptor is non-blocking; a call that would block waits in poll()
// for the time left until the stream's deadline. A deadline is a number, not
// a timer: setting one costs no system call, and a request costs a poll, a
// read and its writes rather than an event loop's round trips per operation.

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <climits>
#include <cerrno>
#include <cstddef>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace Tarvo {
namespace Net {

class SocketStream
{
public:
    using Clock = std::chrono::steady_clock;

    SocketStream() noexcept = default;
    ~SocketStream() { close(); }

    /// Takes ownership of a connected descriptor (closing the one it had).
    void adopt(int fd) noexcept
    {
        close();
        _fd = fd;
    }

    /// Puts the descriptor in non-blocking mode, which the waits rely on.
    boost::system::error_code makeNonBlocking() noexcept
    {
        boost::system::error_code ec;
        const int flags = ::fcntl(_fd, F_GETFL, 0);
        if (flags < 0 || ::fcntl(_fd, F_SETFL, flags | O_NONBLOCK) < 0)
            ec.assign(errno, boost::system::system_category());
        return ec;
    }

    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    int fd() const noexcept { return _fd; }

    /// Every operation from now on fails with beast::error::timeout once
    /// the time has passed.
    template <class Rep, class Period>
    void expiresAfter(std::chrono::duration<Rep, Period> timeout) noexcept
    {
        _deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    }

    /// The next read waits for data before it tries: saves a read that
    /// would fail when the peer is known to be quiet (between requests).
    void waitBeforeNextRead() noexcept { _waitFirst = true; }

    template <class MutableBufferSequence>
    std::size_t read_some(const MutableBufferSequence& buffers, boost::system::error_code& ec)
    {
        iovec iov[MAX_BUFFERS];
        const std::size_t count = toIovec(buffers, iov);
        ec = {};
        if (count == 0)
            return 0;
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = count;
        if (_waitFirst)
        {
            _waitFirst = false;
            if (!wait(POLLIN, ec))
                return 0;
        }
        for (;;)
        {
            const ssize_t got = ::recvmsg(_fd, &msg, 0);
            if (got > 0)
                return static_cast<std::size_t>(got);
            if (got == 0)
            {
                ec = boost::asio::error::eof;
                return 0;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
            {
                ec.assign(errno, boost::system::system_category());
                return 0;
            }
            if (!wait(POLLIN, ec))
                return 0;
        }
    }

    template <class ConstBufferSequence>
    std::size_t write_some(const ConstBufferSequence& buffers, boost::system::error_code& ec)
    {
        iovec iov[MAX_BUFFERS];
        const std::size_t count = toIovec(buffers, iov);
        ec = {};
        if (count == 0)
            return 0;
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = count;
        for (;;)
        {
            // MSG_NOSIGNAL: a peer that went away is an error, not SIGPIPE.
            const ssize_t put = ::sendmsg(_fd, &msg, MSG_NOSIGNAL);
            if (put >= 0)
                return static_cast<std::size_t>(put);
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
            {
                ec.assign(errno, boost::system::system_category());
                return 0;
            }
            if (!wait(POLLOUT, ec))
                return 0;
        }
    }

    // The throwing forms complete the stream concepts Beast checks.
    template <class MutableBufferSequence>
    std::size_t read_some(const MutableBufferSequence& buffers)
    {
        boost::system::error_code ec;
        const std::size_t n = read_some(buffers, ec);
        if (ec)
            throw boost::system::system_error(ec);
        return n;
    }

    template <class ConstBufferSequence>
    std::size_t write_some(const ConstBufferSequence& buffers)
    {
        boost::system::error_code ec;
        const std::size_t n = write_some(buffers, ec);
        if (ec)
            throw boost::system::system_error(ec);
        return n;
    }

    /// Ends one or both directions (SHUT_WR, SHUT_RDWR): a wait in another
    /// thread then returns at once. Safe from any thread while the
    /// descriptor is open; the caller makes sure that it is.
    void shutdown(int how) noexcept
    {
        if (_fd >= 0)
            ::shutdown(_fd, how);
    }

    void close() noexcept
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
    }

private:
    // More pieces than this go out in the next call; a reply has far fewer.
    static constexpr std::size_t MAX_BUFFERS = 32;

    template <class BufferSequence>
    static std::size_t toIovec(const BufferSequence& buffers, iovec* iov)
    {
        std::size_t count = 0;
        const auto end = boost::asio::buffer_sequence_end(buffers);
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != end && count < MAX_BUFFERS; ++it)
        {
            const auto buffer = *it;
            if (buffer.size() == 0)
                continue;
            iov[count].iov_base = const_cast<void*>(static_cast<const void*>(buffer.data()));
            iov[count].iov_len = buffer.size();
            ++count;
        }
        return count;
    }

    // Waits until the descriptor is ready for events or has failed (the next
    // call then reports it), or the deadline passes.
    bool wait(short events, boost::system::error_code& ec)
    {
        for (;;)
        {
            const Clock::time_point now = Clock::now();
            if (now >= _deadline)
            {
                ec = boost::beast::error::timeout;
                return false;
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(_deadline - now).count();
            pollfd p{_fd, events, 0};
            const int ready = ::poll(&p, 1, left > INT_MAX ? INT_MAX : static_cast<int>(left));
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
            {
                ec.assign(errno, boost::system::system_category());
                return false;
            }
        }
    }

    int               _fd = -1;
    Clock::time_point _deadline = Clock::time_point::max();
    bool              _waitFirst = false;
};

} } // namespace Tarvo::Net

#endif
