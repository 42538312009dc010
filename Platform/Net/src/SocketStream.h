#ifndef Tarvo_Net_SocketStream_INCLUDED
#define Tarvo_Net_SocketStream_INCLUDED

// Private to the library: the server's connected socket, read and written
// with plain blocking calls that Beast's synchronous algorithms drive.
//
// A deadline is a time point, not a timer: setting one costs no system call.
// Each blocking call is bounded by the socket's own receive or send timeout,
// set to the time left when it differs much from what the socket has; as
// the server uses a few fixed timeouts, that is rare, and a request costs
// its read and its writes, no more.

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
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
        // What a descriptor's timeouts are is not known: the first wait of
        // each kind sets them.
        adopt(fd, Clock::duration::max(), Clock::duration::max());
    }

    /// Takes a descriptor whose socket timeouts are known, as another stream
    /// left them (receiveTimeout(), sendTimeout()).
    void adopt(int fd, Clock::duration receiveTimeout, Clock::duration sendTimeout) noexcept
    {
        close();
        _fd = fd;
        _receiveTimeout = receiveTimeout;
        _sendTimeout = sendTimeout;
    }

    Clock::duration receiveTimeout() const noexcept { return _receiveTimeout; }
    Clock::duration sendTimeout() const noexcept { return _sendTimeout; }

    /// Puts the descriptor in blocking mode, which the timeouts rely on.
    boost::system::error_code makeBlocking() noexcept
    {
        boost::system::error_code ec;
        const int flags = ::fcntl(_fd, F_GETFL, 0);
        if (flags < 0 || ((flags & O_NONBLOCK) && ::fcntl(_fd, F_SETFL, flags & ~O_NONBLOCK) < 0))
            ec.assign(errno, boost::system::system_category());
        return ec;
    }

    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    int fd() const noexcept { return _fd; }

    /// Gives up the descriptor without closing it; the caller owns it then.
    int release() noexcept
    {
        const int fd = _fd;
        _fd = -1;
        return fd;
    }

    /// A wait may wake up after this interval to look at its deadline
    /// again. Set to the shortest wait the owner asks for, it keeps the
    /// socket's timeouts from changing between a short wait and a long one.
    template <class Rep, class Period>
    void setWakeInterval(std::chrono::duration<Rep, Period> interval) noexcept
    {
        _wakeInterval = std::chrono::duration_cast<Clock::duration>(interval);
    }

    /// Every operation from now on fails with beast::error::timeout once
    /// the time has passed.
    template <class Rep, class Period>
    void expiresAfter(std::chrono::duration<Rep, Period> timeout) noexcept
    {
        _deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    }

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
        for (;;)
        {
            if (!arm(SO_RCVTIMEO, _receiveTimeout, ec))
                return 0;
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
            // The socket's timeout passed; arm() tells whether the deadline did.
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
            if (!arm(SO_SNDTIMEO, _sendTimeout, ec))
                return 0;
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

    // Gives the socket's timeout for option (SO_RCVTIMEO, SO_SNDTIMEO) the
    // time left, unless what it has is close: no later than the deadline by
    // more than SLACK, and not so short that a long wait wakes often (more
    // often than the wake interval). False with beast::error::timeout once
    // the deadline has passed.
    bool arm(int option, Clock::duration& current, boost::system::error_code& ec)
    {
        const Clock::time_point now = Clock::now();
        if (now >= _deadline)
        {
            ec = boost::beast::error::timeout;
            return false;
        }
        const Clock::duration left = std::min<Clock::duration>(_deadline - now, MAX_WAIT);
        if (current <= left + SLACK && (current >= left / 2 || current >= _wakeInterval / 2))
            return true;
        // Zero would mean no timeout at all.
        const auto micros = std::max<std::chrono::microseconds::rep>(
            std::chrono::ceil<std::chrono::microseconds>(left).count(), 1000);
        timeval tv{};
        tv.tv_sec = static_cast<time_t>(micros / 1000000);
        tv.tv_usec = static_cast<suseconds_t>(micros % 1000000);
        if (::setsockopt(_fd, SOL_SOCKET, option, &tv, sizeof(tv)) != 0)
        {
            ec.assign(errno, boost::system::system_category());
            return false;
        }
        current = std::chrono::microseconds(micros);
        return true;
    }

    // How much later than its deadline a call may return.
    static constexpr Clock::duration SLACK = std::chrono::milliseconds(20);
    // Waits longer than this are cut into pieces of this length.
    static constexpr Clock::duration MAX_WAIT = std::chrono::hours(24);

    int               _fd = -1;
    Clock::time_point _deadline = Clock::time_point::max();
    // What the socket's timeouts are now; a new socket has none (the largest value).
    Clock::duration   _receiveTimeout = Clock::duration::max();
    Clock::duration   _sendTimeout = Clock::duration::max();
    Clock::duration   _wakeInterval = Clock::duration::max();
};

} } // namespace Tarvo::Net

#endif
