#include "Tarvo/Net/HTTPServer.h"

#include "AcceptedSocket.h"
#include "BeastSupport.h"
#include "HTTPServerConnection.h"
#include "Tarvo/Bugcheck.h"
#include "Tarvo/Exception.h"

#include <boost/beast/http/empty_body.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Tarvo {
namespace Net {

namespace {

// Connections whose request header is still arriving, at most; beyond them
// new connections are refused. Far more than workers and queue together,
// as such a connection costs a descriptor and a small buffer, no thread.
const std::size_t MAX_COLLECTING = 1024;

// The header arrives in reads of at most this size.
const std::size_t COLLECT_READ_SIZE = 4096;

// A reply header held back for its body leaves on its own once it has
// waited this long, so that the client of a slow call hears early that it
// is being served; the watchdog looks this often.
const std::chrono::microseconds LATE_HEADER_TIME(1000);
const std::chrono::microseconds WATCH_TICK(500);
// The watchdog sleeps after this many looks that found no header held.
const int WATCH_QUIET_TICKS = 200;

using namespace BeastSupport;

// A new connection whose request header is read before a worker takes it,
// so that clients sending slowly hold no worker. The parser only tells when
// the header is complete or cannot become a request; the worker parses the
// bytes again.
struct Collecting
{
    AcceptedSocket                              accepted;
    beast::flat_buffer                          buffer;
    http::request_parser<http::empty_body>      parser;
    std::chrono::steady_clock::time_point       deadline;
    std::size_t                                 parsed = 0;  // bytes of buffer the parser took
};

} // namespace

class HTTPServer::Impl: private WorkerPool
{
public:
    Impl(HTTPRequestHandlerFactory::Ptr pFactory, const ServerSocket& socket, HTTPServerParams::Ptr pParams):
        _ptrFactory(std::move(pFactory)), _socket(socket), _ptrParams(std::move(pParams))
    {
        tarvo_check_ptr(_ptrFactory.get());
        tarvo_check_ptr(_ptrParams.get());
    }

    ~Impl()
    {
        stop();
        if (_wakeFd >= 0)
            ::close(_wakeFd);
    }

    void start();
    void stop();

    int currentThreads() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _threadsAlive;
    }

    int queuedConnections() const { return _waiting.load(); }

    int totalConnections() const { return _totalConnections.load(); }
    int refusedConnections() const { return _refusedConnections.load(); }

    HTTPRequestHandlerFactory::Ptr _ptrFactory;
    ServerSocket                   _socket;
    HTTPServerParams::Ptr          _ptrParams;

private:
    void onAccept(const AcceptedSocket& accepted);
    void enqueue(const AcceptedSocket& accepted);
    bool queueFull() const;
    void collect();
    bool collectFrom(Collecting& pending);
    void wakeCollector() noexcept;
    void work();
    bool bindToWaiting() noexcept override;
    void releasing() noexcept override;
    void headerHeld() noexcept override;
    void keepIdle(const AcceptedSocket& accepted) noexcept override;
    void updateUnbound();
    void watch();
    bool sendLateHeaders();

    mutable std::mutex              _mutex;
    std::condition_variable         _queueReady;  // a connection was queued, or stop
    std::condition_variable         _connectionDone;
    std::deque<AcceptedSocket>      _queue;
    std::set<HTTPServerConnection*> _active;
    std::vector<std::thread>        _workers;
    std::thread                     _acceptor;
    std::thread                     _collector;
    std::thread                     _watchdog;
    std::condition_variable         _watchWake;      // a header is held, or stop
    std::atomic<bool>               _watching{false}; // the watchdog looks at the connections
    bool                            _watchEnd = false;
    int                             _wakeFd = -1;    // eventfd: a connection arrived, or stop
    std::vector<AcceptedSocket>     _arrived;        // for the collector, guarded by _mutex
    int                             _threadsAlive = 0;
    int                             _idleThreads = 0;
    int                             _returning = 0;  // workers started, or whose connections end soon
    bool                            _started = false;
    bool                            _stopped = false;
    std::atomic<bool>               _stopping{false};
    std::atomic<int>                _waiting{0};     // _queue.size()
    std::atomic<int>                _unbound{0};     // queued connections beyond idle and returning workers
    std::atomic<int>                _totalConnections{0};
    std::atomic<int>                _refusedConnections{0};
};

void HTTPServer::Impl::start()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_started)
        throw InvalidAccessException("The server was started already");
    if (!_socket.isOpen())
        throw InvalidAccessException("The server socket is closed");
    _wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (_wakeFd < 0)
        throw NetException("Cannot create the server's event descriptor", std::strerror(errno));
    _collector = std::thread([this] { collect(); });
    _watchdog = std::thread([this] { watch(); });
    _started = true;
    _acceptor = std::thread([this] {
        acceptConnections(_socket, [this](const AcceptedSocket& accepted) { onAccept(accepted); });
    });
}

void HTTPServer::Impl::onAccept(const AcceptedSocket& accepted)
{
    ++_totalConnections;
    std::unique_lock<std::mutex> lock(_mutex);
    if (_stopping)
    {
        closeAccepted(accepted);
        return;
    }
    // A full queue refuses at once: the client would wait for nothing.
    if (queueFull() || _arrived.size() >= MAX_COLLECTING)
    {
        lock.unlock();
        ++_refusedConnections;
        HTTPServerConnection::refuse(accepted);
        return;
    }
    _arrived.push_back(accepted);
    lock.unlock();
    wakeCollector();
}

bool HTTPServer::Impl::queueFull() const
{
    // A connection waits only when no worker is free and no new one may
    // start; the queue limit counts those waiting ones.
    const std::size_t capacity = static_cast<std::size_t>(_idleThreads + (_ptrParams->getMaxThreads() - _threadsAlive)
                                                          + _ptrParams->getMaxQueued());
    return _queue.size() >= capacity;
}

void HTTPServer::Impl::keepIdle(const AcceptedSocket& accepted) noexcept
{
    std::unique_lock<std::mutex> lock(_mutex);
    // A kept connection may close between requests: that is its answer
    // when the server stops or has no room.
    if (_stopping || _arrived.size() >= MAX_COLLECTING)
    {
        lock.unlock();
        closeAccepted(accepted);
        return;
    }
    try
    {
        _arrived.push_back(accepted);
    }
    catch (...)
    {
        lock.unlock();
        closeAccepted(accepted);
        return;
    }
    lock.unlock();
    wakeCollector();
}

void HTTPServer::Impl::headerHeld() noexcept
{
    // Pairs with the watchdog's store before its last look: either it sees
    // the header, or this sees that it sleeps.
    if (_watching.load())
        return;
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_watching.load())
    {
        _watching.store(true);
        _watchWake.notify_one();
    }
}

// Under _mutex, which keeps the connections in _active alive.
bool HTTPServer::Impl::sendLateHeaders()
{
    const auto bound = std::chrono::steady_clock::now() - LATE_HEADER_TIME;
    bool held = false;
    for (HTTPServerConnection* pConnection: _active)
        held = pConnection->sendLateHeader(bound) || held;
    return held;
}

void HTTPServer::Impl::watch()
{
    // Wakes every tick while replies hold headers, and sleeps once none has
    // for a while: an idle server costs nothing, a loaded one a look per tick.
    std::unique_lock<std::mutex> lock(_mutex);
    int quiet = 0;
    for (;;)
    {
        if (_watchEnd)
            break;
        if (!_watching.load())
        {
            _watchWake.wait(lock);
            quiet = 0;
            continue;
        }
        _watchWake.wait_for(lock, WATCH_TICK);
        if (_watchEnd)
            break;
        if (sendLateHeaders())
        {
            quiet = 0;
            continue;
        }
        if (++quiet < WATCH_QUIET_TICKS)
            continue;
        _watching.store(false);
        if (sendLateHeaders())
            _watching.store(true);
        quiet = 0;
    }
}

void HTTPServer::Impl::wakeCollector() noexcept
{
    const std::uint64_t one = 1;
    const ssize_t written = ::write(_wakeFd, &one, sizeof(one));
    (void) written; // a full counter wakes the collector as well
}

void HTTPServer::Impl::enqueue(const AcceptedSocket& accepted)
{
    std::unique_lock<std::mutex> lock(_mutex);
    if (_stopping)
    {
        closeAccepted(accepted);
        return;
    }
    if (queueFull())
    {
        lock.unlock();
        ++_refusedConnections;
        HTTPServerConnection::refuse(accepted);
        return;
    }
    _queue.push_back(accepted);
    _waiting = static_cast<int>(_queue.size());
    const int maxThreads = _ptrParams->getMaxThreads();
    if (static_cast<int>(_queue.size()) > _idleThreads && _threadsAlive < maxThreads)
    {
        ++_threadsAlive;
        ++_returning;
        _workers.emplace_back([this] { work(); });
    }
    updateUnbound();
    _queueReady.notify_one();
}

void HTTPServer::Impl::collect()
{
    using Clock = std::chrono::steady_clock;
    std::list<Collecting> pending;
    std::vector<pollfd> fds;
    std::vector<std::list<Collecting>::iterator> polled;
    for (;;)
    {
        std::vector<AcceptedSocket> arrived;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopping)
                break;
            arrived.swap(_arrived);
        }
        const Clock::time_point now = Clock::now();
        for (const AcceptedSocket& accepted: arrived)
        {
            if (pending.size() >= MAX_COLLECTING)
            {
                // A kept connection between requests is closed, not
                // answered: it asked nothing.
                if (accepted.served)
                {
                    closeAccepted(accepted);
                    continue;
                }
                ++_refusedConnections;
                HTTPServerConnection::refuse(accepted);
                continue;
            }
            try
            {
                pending.emplace_back();
            }
            catch (...)
            {
                closeAccepted(accepted);
                continue;
            }
            Collecting& entry = pending.back();
            entry.accepted = accepted;
            // A kept connection may idle as long as keep-alive allows.
            entry.deadline = now + std::chrono::duration_cast<Clock::duration>(
                accepted.served ? _ptrParams->getKeepAliveTimeout() : _ptrParams->getTimeout());
            entry.parser.header_limit(static_cast<std::uint32_t>(
                std::min<std::size_t>(_ptrParams->getMaxHeaderSize(), std::numeric_limits<std::uint32_t>::max())));
            entry.parser.body_limit(boost::none);
        }

        // A header not complete by the read timeout ends its connection, as
        // a worker's read would.
        Clock::time_point next = Clock::time_point::max();
        fds.clear();
        polled.clear();
        fds.push_back(pollfd{_wakeFd, POLLIN, 0});
        for (auto it = pending.begin(); it != pending.end();)
        {
            if (it->deadline <= now)
            {
                closeAccepted(it->accepted);
                it = pending.erase(it);
                continue;
            }
            next = std::min(next, it->deadline);
            fds.push_back(pollfd{it->accepted.fd, POLLIN, 0});
            polled.push_back(it);
            ++it;
        }
        int timeout = -1;
        if (next != Clock::time_point::max())
            timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count()) + 1;
        const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout);
        if (ready < 0)
        {
            if (errno == EINTR || errno == ENOMEM)
                continue;
            break;
        }
        if (fds[0].revents)
        {
            std::uint64_t count = 0;
            const ssize_t got = ::read(_wakeFd, &count, sizeof(count));
            (void) got;
        }
        for (std::size_t i = 1; i < fds.size(); ++i)
        {
            if (!fds[i].revents)
                continue;
            Collecting& entry = *polled[i - 1];
            if (!collectFrom(entry))
                continue;
            pending.erase(polled[i - 1]);
        }
    }
    for (Collecting& entry: pending)
        closeAccepted(entry.accepted);
}

// Reads what has arrived; true when the connection is done here: handed to
// the workers, or closed.
bool HTTPServer::Impl::collectFrom(Collecting& entry)
{
    bool handOver = false;
    try
    {
        const auto space = entry.buffer.prepare(COLLECT_READ_SIZE);
        const ssize_t got = ::recv(entry.accepted.fd, space.data(), space.size(), MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return false;
        if (got <= 0)
        {
            // The client went away before its header was complete: there is
            // nothing to answer, and handing each such connection to a worker
            // would let a crowd of them that closes at once fill the queue.
            closeAccepted(entry.accepted);
            return true;
        }
        else
        {
            entry.buffer.commit(static_cast<std::size_t>(got));
            // The parser takes the start line and each field as they come;
            // what it took stays in the buffer for the worker.
            beast::error_code ec;
            for (;;)
            {
                const std::size_t took = entry.parser.put(net::buffer(entry.buffer.data() + entry.parsed), ec);
                entry.parsed += took;
                if (ec || took == 0 || entry.parser.is_header_done())
                    break;
            }
            handOver = ec != http::error::need_more || entry.parser.is_header_done();
        }
        if (!handOver)
            return false;
        const auto data = entry.buffer.data();
        entry.accepted.head.assign(static_cast<const char*>(data.data()), data.size());
    }
    catch (...)
    {
        closeAccepted(entry.accepted);
        return true;
    }
    enqueue(entry.accepted);
    return true;
}
void HTTPServer::Impl::updateUnbound()
{
    const int unbound = static_cast<int>(_queue.size()) - _idleThreads - _returning;
    _unbound = unbound > 0 ? unbound : 0;
}

bool HTTPServer::Impl::bindToWaiting() noexcept
{
    if (_unbound.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard<std::mutex> lock(_mutex);
    updateUnbound();
    if (_unbound == 0)
        return false;
    ++_returning;
    updateUnbound();
    return true;
}

void HTTPServer::Impl::releasing() noexcept
{
    std::lock_guard<std::mutex> lock(_mutex);
    ++_returning;
    updateUnbound();
}

void HTTPServer::Impl::work()
{
    std::unique_lock<std::mutex> lock(_mutex);
    --_returning; // the worker onAccept() started is here
    for (;;)
    {
        ++_idleThreads;
        updateUnbound();
        _queueReady.wait(lock, [this] { return _stopping || !_queue.empty(); });
        --_idleThreads;
        if (_stopping)
            break;
        const AcceptedSocket accepted = _queue.front();
        _queue.pop_front();
        _waiting = static_cast<int>(_queue.size());
        updateUnbound();
        lock.unlock();
        std::unique_ptr<HTTPServerConnection> ptrConnection;
        try
        {
            ptrConnection.reset(new HTTPServerConnection(accepted, *_ptrFactory, *_ptrParams, _stopping, *this));
        }
        catch (...)
        {
            closeAccepted(accepted);
        }
        lock.lock();
        if (!ptrConnection)
            continue;
        // Registered under the lock, so that stop() either sees it or it sees
        // the stop flag before its first read.
        _active.insert(ptrConnection.get());
        lock.unlock();
        ptrConnection->run();
        lock.lock();
        --_returning; // run() announced it, bound or not
        _active.erase(ptrConnection.get());
        ptrConnection.reset();
        _connectionDone.notify_all();
    }
    --_threadsAlive;
}

void HTTPServer::Impl::stop()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_started || _stopped)
            return;
        _stopped = true;
        _stopping = true;
    }
    stopAccepting(_socket);
    _acceptor.join();
    wakeCollector();
    _collector.join();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const AcceptedSocket& accepted: _arrived)
            closeAccepted(accepted);
        _arrived.clear();
    }

    std::vector<std::thread> workers;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        std::deque<AcceptedSocket> queued;
        queued.swap(_queue);
        _waiting = 0;
        _unbound = 0;
        for (const AcceptedSocket& accepted: queued)
            closeAccepted(accepted);
        for (HTTPServerConnection* pConnection: _active)
            pConnection->closeIfIdle();
        _queueReady.notify_all();
        const bool finished = _connectionDone.wait_for(lock, _ptrParams->getStopTimeout(), [this] { return _active.empty(); });
        if (!finished)
        {
            for (HTTPServerConnection* pConnection: _active)
                pConnection->abort();
        }
        workers.swap(_workers);
        _watchEnd = true;
        _watchWake.notify_all();
    }
    for (std::thread& worker: workers)
        worker.join();
    _watchdog.join();
}

HTTPServer::HTTPServer(HTTPRequestHandlerFactory::Ptr pFactory, const ServerSocket& socket, HTTPServerParams::Ptr pParams):
    _ptrImpl(new Impl(std::move(pFactory), socket, std::move(pParams)))
{
}

HTTPServer::HTTPServer(HTTPRequestHandlerFactory::Ptr pFactory, unsigned short port, HTTPServerParams::Ptr pParams):
    _ptrImpl(new Impl(std::move(pFactory), ServerSocket(port), std::move(pParams)))
{
}

HTTPServer::~HTTPServer() = default;

void HTTPServer::start()
{
    _ptrImpl->start();
}

void HTTPServer::stop()
{
    _ptrImpl->stop();
}

int HTTPServer::currentThreads() const
{
    return _ptrImpl->currentThreads();
}

int HTTPServer::maxThreads() const
{
    return _ptrImpl->_ptrParams->getMaxThreads();
}

int HTTPServer::queuedConnections() const
{
    return _ptrImpl->queuedConnections();
}

int HTTPServer::totalConnections() const
{
    return _ptrImpl->totalConnections();
}

int HTTPServer::refusedConnections() const
{
    return _ptrImpl->refusedConnections();
}

unsigned short HTTPServer::port() const
{
    return _ptrImpl->_socket.address().port();
}

const ServerSocket& HTTPServer::socket() const
{
    return _ptrImpl->_socket;
}

const HTTPServerParams& HTTPServer::params() const
{
    return *_ptrImpl->_ptrParams;
}

HTTPRequestHandlerFactory::Ptr HTTPServer::factory() const
{
    return _ptrImpl->_ptrFactory;
}

} } // namespace Tarvo::Net
