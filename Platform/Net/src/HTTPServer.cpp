#include "Tarvo/Net/HTTPServer.h"

#include "AcceptedSocket.h"
#include "BeastSupport.h"
#include "HTTPServerConnection.h"
#include "Tarvo/Bugcheck.h"
#include "Tarvo/Exception.h"
#include "Tarvo/Net/NetException.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Tarvo {
namespace Net {

namespace {

using namespace BeastSupport;

// A request header arrives in reads of at most this size.
const std::size_t HEADER_READ_SIZE = 4096;

// A reply header held back for its body leaves on its own once it has
// waited this long, so that the client of a slow call hears early that it
// is being served; the watchdog looks this often.
const std::chrono::microseconds LATE_HEADER_TIME(1000);
const std::chrono::microseconds WATCH_TICK(500);
// The watchdog sleeps after this many looks that found no header held.
const int WATCH_QUIET_TICKS = 200;

// A kept connection waits for its next request in the workers' own set, so
// that the request wakes a worker directly; one idle this long goes to an
// event loop, which keeps its timer. One whose request is there stays, and
// counts against the queue limit with the queued ones. The watchdog looks
// this often.
const std::chrono::milliseconds KEPT_TIME(20);
const std::chrono::milliseconds KEPT_TICK(5);

// The workers' set tells a queued connection by this mark and a kept one by
// its descriptor.
const std::uint64_t QUEUE_MARK = std::numeric_limits<std::uint64_t>::max();

// After a 503 the loop reads on for this long (and at most this much), so
// that the client, still sending its body, gets the reply instead of a reset.
const std::chrono::milliseconds REFUSAL_LINGER(1000);
const std::size_t REFUSAL_MAX_DRAIN = 1024 * 1024;

// Tells when a request header is complete, or cannot become a request, and
// keeps its start line for the log; the worker parses the bytes again.
class HeaderScanner: public http::basic_parser<true>
{
public:
    std::string method;
    std::string target;

private:
    void on_request_impl(http::verb, beast::string_view verb, beast::string_view uri, int,
                         beast::error_code& ec) override
    {
        ec = {};
        method.assign(verb.data(), verb.size());
        target.assign(uri.data(), uri.size());
    }

    void on_response_impl(int, beast::string_view, int, beast::error_code& ec) override
    {
        ec = http::error::bad_version; // never called for a request
    }

    void on_field_impl(http::field, beast::string_view, beast::string_view, beast::error_code& ec) override
    {
        ec = {};
    }

    void on_header_impl(beast::error_code& ec) override { ec = {}; }
    void on_body_init_impl(const boost::optional<std::uint64_t>&, beast::error_code& ec) override { ec = {}; }
    std::size_t on_body_impl(beast::string_view body, beast::error_code& ec) override
    {
        ec = {};
        return body.size();
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code& ec) override { ec = {}; }
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, beast::error_code& ec) override
    {
        ec = {};
        return body.size();
    }
    void on_finish_impl(beast::error_code& ec) override { ec = {}; }
};

// Whether head holds a complete request header, or bytes that cannot
// become one; scanned counts the bytes the scanner took so far.
bool headerDone(HeaderScanner& scanner, const std::string& head, std::size_t& scanned)
{
    beast::error_code ec;
    for (;;)
    {
        const std::size_t took = scanner.put(net::buffer(head.data() + scanned, head.size() - scanned), ec);
        scanned += took;
        if (ec || took == 0 || scanner.is_header_done())
            break;
    }
    return ec != http::error::need_more || scanner.is_header_done();
}

void setLimits(HeaderScanner& scanner, std::size_t maxHeaderSize)
{
    scanner.header_limit(
        static_cast<std::uint32_t>(std::min<std::size_t>(maxHeaderSize, std::numeric_limits<std::uint32_t>::max())));
    scanner.body_limit(boost::none);
}

// A kept connection in the workers' set. The one who flips armed off in
// state (a worker woken for it, or the watchdog) owns the connection.
struct KeptSlot
{
    std::atomic<std::uint64_t> state{0}; // armings so far * 2, + 1 while armed
    std::atomic<std::int64_t>  since{0}; // steady clock ticks: when last armed
    AcceptedSocket             accepted;
    // Held while the owner arms the descriptor, and by whoever takes the
    // connection over, so that it does so only once the owner is done with
    // the descriptor.
    std::mutex                 arming;
};

// The kept slots by descriptor, made as descriptors come; a slot lives as
// long as the server, so that a late wake-up for a descriptor never meets
// freed memory (it finds the slot not armed, or armed again, and then reads
// nothing and arms it anew).
class KeptSlots
{
public:
    KeptSlots()
    {
        rlimit limit{};
        std::size_t descriptors = MAX_DESCRIPTORS;
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            descriptors = std::min<std::size_t>(descriptors, static_cast<std::size_t>(limit.rlim_cur));
        _count = (descriptors + CHUNK - 1) / CHUNK;
        _chunks.reset(new std::atomic<KeptSlot*>[_count]);
        for (std::size_t i = 0; i < _count; ++i)
            _chunks[i].store(nullptr);
    }

    ~KeptSlots()
    {
        for (std::size_t i = 0; i < _count; ++i)
            delete[] _chunks[i].load();
    }

    KeptSlots(const KeptSlots&) = delete;
    KeptSlots& operator=(const KeptSlots&) = delete;

    // Null when the descriptor has no slot yet.
    KeptSlot* find(int fd) const noexcept
    {
        const std::size_t i = static_cast<std::size_t>(fd);
        if (fd < 0 || i / CHUNK >= _count)
            return nullptr;
        KeptSlot* pChunk = _chunks[i / CHUNK].load(std::memory_order_acquire);
        return pChunk ? pChunk + i % CHUNK : nullptr;
    }

    // Null beyond the descriptors the table covers; throws bad_alloc.
    KeptSlot* make(int fd)
    {
        if (KeptSlot* pSlot = find(fd))
            return pSlot;
        const std::size_t i = static_cast<std::size_t>(fd);
        if (fd < 0 || i / CHUNK >= _count)
            return nullptr;
        std::lock_guard<std::mutex> lock(_mutex);
        KeptSlot* pChunk = _chunks[i / CHUNK].load();
        if (!pChunk)
        {
            pChunk = new KeptSlot[CHUNK];
            _chunks[i / CHUNK].store(pChunk, std::memory_order_release);
        }
        return pChunk + i % CHUNK;
    }

    template <class Visit>
    void forEach(Visit visit) const
    {
        for (std::size_t i = 0; i < _count; ++i)
        {
            if (KeptSlot* pChunk = _chunks[i].load(std::memory_order_acquire))
            {
                for (std::size_t j = 0; j < CHUNK; ++j)
                    visit(static_cast<int>(i * CHUNK + j), pChunk[j]);
            }
        }
    }

private:
    static constexpr std::size_t CHUNK = 256;
    static constexpr std::size_t MAX_DESCRIPTORS = std::size_t(1) << 24;

    std::unique_ptr<std::atomic<KeptSlot*>[]> _chunks;
    std::size_t                               _count = 0;
    std::mutex                                _mutex;
};

struct Pending;
using PendingPtr = std::shared_ptr<Pending>;

// One event loop: a thread with its own io_context, and the connections it
// waits on. Each connection stays on one loop while there, so its handlers
// never run at the same time.
struct EventLoop
{
    net::io_context                                          ioc{1};
    net::executor_work_guard<net::io_context::executor_type> guard{ioc.get_executor()};
    std::list<PendingPtr>                                    pending; // only its thread touches it
    std::thread                                              thread;
};

// A few loops carry what many workers answer; one alone would be the limit
// of a loaded server.
std::size_t loopCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::max(1u, std::min(4u, cores / 4));
}

// A connection on an event loop: new, or kept between two requests, its
// header still arriving. It costs its socket, a timer and the bytes read so
// far; the scanner comes with the first byte.
struct Pending
{
    explicit Pending(EventLoop& owner): loop(owner), socket(owner.ioc), timer(owner.ioc) {}

    EventLoop&                      loop;
    tcp::socket                     socket;
    net::steady_timer               timer;
    AcceptedSocket                  accepted;   // its fd is the socket's while here
    boost::optional<HeaderScanner>  scanner;
    std::size_t                     scanned = 0; // bytes of accepted.head the scanner took
    std::size_t                     drained = 0; // bytes read after a refusal
    bool                            refused = false; // a 503 went out: only lingers
    bool                            done = false;    // closed or handed over: handlers return
    std::list<PendingPtr>::iterator self;
};

} // namespace

class HTTPServer::Impl final: private WorkerPool
{
public:
    Impl(HTTPRequestHandlerFactory::Ptr pFactory, const ServerSocket& socket, HTTPServerParams::Ptr pParams):
        _ptrFactory(std::move(pFactory)), _socket(socket), _ptrParams(std::move(pParams))
    {
        tarvo_check_ptr(_ptrFactory.get());
        tarvo_check_ptr(_ptrParams.get());
        for (std::size_t i = loopCount(); i > 0; --i)
            _loops.emplace_back(new EventLoop);
        _workSet = ::epoll_create1(EPOLL_CLOEXEC);
        _queueFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC | EFD_SEMAPHORE);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = QUEUE_MARK;
        if (_workSet < 0 || _queueFd < 0 || ::epoll_ctl(_workSet, EPOLL_CTL_ADD, _queueFd, &event) != 0)
        {
            const int error = errno;
            closeWorkSet();
            throw NetException("Cannot create the workers' event set", std::strerror(error));
        }
    }

    ~Impl()
    {
        stop();
        closeWorkSet();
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
    int droppedConnections() const { return _droppedConnections.load(); }

    HTTPRequestHandlerFactory::Ptr _ptrFactory;
    ServerSocket                   _socket;
    HTTPServerParams::Ptr          _ptrParams;

private:
    // The event loop's side.
    void onAccept(const AcceptedSocket& accepted);
    void post(AcceptedSocket& accepted) noexcept;
    void startPending(EventLoop& loop, AcceptedSocket& accepted);
    void awaitBytes(const PendingPtr& pPending);
    void readBytes(const PendingPtr& pPending);
    void headerTimedOut(Pending& pending);
    void dispatch(const PendingPtr& pPending);
    void refuse(const PendingPtr& pPending);
    void finish(Pending& pending) noexcept;
    void closePending(EventLoop& loop) noexcept;
    bool queueFull() const;

    // The workers' side.
    void startWorker();
    void work();
    bool takeQueued(AcceptedSocket& accepted);
    bool takeKept(int fd, AcceptedSocket& accepted) noexcept;
    bool readKept(AcceptedSocket& accepted) noexcept;
    bool claim(KeptSlot& slot, std::uint64_t armed, AcceptedSocket& accepted) noexcept;
    bool sweepKept();
    static bool requestWaits(int fd) noexcept;
    void closeKept() noexcept;
    void wakeWorker() noexcept;
    void closeWorkSet() noexcept
    {
        if (_queueFd >= 0)
            ::close(_queueFd);
        if (_workSet >= 0)
            ::close(_workSet);
        _queueFd = _workSet = -1;
    }
    // Queued connections need a worker as much as the kept ones do: a worker
    // waiting on its own connection does not see them come.
    bool mayWaitOnOne() const noexcept override
    {
        return _armedCount.load(std::memory_order_relaxed) + _waiting.load(std::memory_order_relaxed)
               <= _idleThreads.load(std::memory_order_relaxed);
    }
    void headerHeld() noexcept override;
    // From serve(): the worker counts as free from here on, before its
    // connection counts as waiting in the set, so that the free workers
    // never seem fewer than those connections while one hands its own over.
    void keepIdle(AcceptedSocket& accepted) noexcept override
    {
        ++_idleThreads;
        keep(accepted);
    }
    void keep(AcceptedSocket& accepted) noexcept;
    void reportError(const SocketAddress& client, const std::string& reason, bool dropped) noexcept override;
    void logAccess(const HTTPServerParams::AccessRecord& record) noexcept override;
    void watch();
    bool sendLateHeaders();

    std::vector<std::unique_ptr<EventLoop>> _loops;
    mutable std::mutex              _mutex;
    std::condition_variable         _connectionDone;
    std::deque<AcceptedSocket>      _queue;          // complete headers waiting for a worker
    // The workers' connections, which the watchdog looks at; a lock of
    // their own, so that its looks never hold up the queue.
    mutable std::mutex              _connectionsMutex;
    std::vector<HTTPServerConnection*> _connections; // one for each worker
    std::atomic<int>                _busy{0};        // workers serving a connection
    // Idle workers wait in _workSet (epoll) for a kept connection's request
    // or for _queueFd (an eventfd counting queued connections).
    int                             _workSet = -1;
    int                             _queueFd = -1;
    KeptSlots                       _keptSlots;
    std::atomic<bool>               _keptArmed{false}; // the watchdog looks for idle kept connections
    std::atomic<int>                _armedCount{0};  // kept connections in _workSet
    std::atomic<int>                _keptWaiting{0}; // of those, with a request, overdue at the last sweep
    std::vector<std::thread>        _workers;
    std::thread                     _acceptor;
    std::thread                     _watchdog;
    std::mutex                      _watchMutex;     // guards _watchEnd and the watchdog's sleep
    std::condition_variable         _watchWake;      // a header is held, or stop
    std::atomic<bool>               _watching{false}; // the watchdog looks at the connections
    bool                            _watchEnd = false;
    std::atomic<int>                _threadsAlive{0};
    std::atomic<int>                _idleThreads{0}; // waiting in _workSet, or starting
    bool                            _started = false;
    bool                            _stopped = false;
    std::atomic<bool>               _stopping{false};
    std::atomic<int>                _waiting{0};     // _queue.size()
    std::atomic<int>                _totalConnections{0};
    std::atomic<int>                _refusedConnections{0};
    std::atomic<int>                _droppedConnections{0};
};

void HTTPServer::Impl::start()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_started)
        throw InvalidAccessException("The server was started already");
    if (!_socket.isOpen())
        throw InvalidAccessException("The server socket is closed");
    for (auto& pLoop: _loops)
    {
        EventLoop& loop = *pLoop;
        loop.thread = std::thread([&loop] { loop.ioc.run(); });
    }
    _watchdog = std::thread([this] { watch(); });
    _started = true;
    _acceptor = std::thread([this] {
        acceptConnections(_socket, [this](const AcceptedSocket& accepted) { onAccept(accepted); });
    });
}

void HTTPServer::Impl::onAccept(const AcceptedSocket& accepted)
{
    ++_totalConnections;
    AcceptedSocket arrived = accepted;
    post(arrived);
}

void HTTPServer::Impl::post(AcceptedSocket& accepted) noexcept
{
    // The loops run until every worker and the acceptor are joined, so
    // whatever is posted here reaches startPending().
    try
    {
        auto pHanded = std::make_shared<AcceptedSocket>(std::move(accepted));
        accepted.fd = -1;
        try
        {
            EventLoop& loop = *_loops[static_cast<std::size_t>(pHanded->fd) % _loops.size()];
            net::post(loop.ioc, [this, &loop, pHanded] { startPending(loop, *pHanded); });
        }
        catch (...)
        {
            closeAccepted(*pHanded);
        }
    }
    catch (...)
    {
        closeAccepted(accepted);
    }
}

void HTTPServer::Impl::keep(AcceptedSocket& accepted) noexcept
{
    if (_stopping)
    {
        closeAccepted(accepted);
        accepted.fd = -1;
        return;
    }
    const int fd = accepted.fd;
    accepted.idleSince = std::chrono::steady_clock::now();
    KeptSlot* pSlot = nullptr;
    try
    {
        pSlot = _keptSlots.make(fd);
    }
    catch (...)
    {
    }
    if (!pSlot)
    {
        post(accepted);
        return;
    }
    // Armed before the descriptor is, so that a wake-up finds it armed; the
    // owner alone arms, so the state is its own to read.
    KeptSlot& slot = *pSlot;
    std::unique_lock<std::mutex> arming(slot.arming);
    const std::uint64_t armed = (slot.state.load(std::memory_order_relaxed) & ~std::uint64_t(1)) + 3;
    slot.since.store(accepted.idleSince.time_since_epoch().count(), std::memory_order_relaxed);
    slot.accepted = std::move(accepted);
    accepted.fd = -1;
    _armedCount.fetch_add(1, std::memory_order_relaxed);
    slot.state.store(armed);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    event.data.u64 = static_cast<std::uint64_t>(fd);
    if (::epoll_ctl(_workSet, EPOLL_CTL_MOD, fd, &event) != 0
        && (errno != ENOENT || ::epoll_ctl(_workSet, EPOLL_CTL_ADD, fd, &event) != 0))
    {
        AcceptedSocket taken;
        const bool mine = claim(slot, armed, taken);
        arming.unlock();
        if (mine)
            post(taken);
        return;
    }
    arming.unlock();
    // Pairs with the watchdog's store before its last look: either it sees
    // this one armed, or this sees that it sleeps.
    if (!_keptArmed.load() && !_keptArmed.exchange(true))
    {
        std::lock_guard<std::mutex> lock(_watchMutex);
        _watchWake.notify_one();
    }
}

bool HTTPServer::Impl::claim(KeptSlot& slot, std::uint64_t armed, AcceptedSocket& accepted) noexcept
{
    if ((armed & 1) == 0 || !slot.state.compare_exchange_strong(armed, armed & ~std::uint64_t(1), std::memory_order_acq_rel))
        return false;
    accepted = std::move(slot.accepted);
    slot.accepted.fd = -1;
    _armedCount.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

bool HTTPServer::Impl::takeKept(int fd, AcceptedSocket& accepted) noexcept
{
    KeptSlot* pSlot = _keptSlots.find(fd);
    if (!pSlot)
        return false;
    {
        std::lock_guard<std::mutex> arming(pSlot->arming);
        if (!claim(*pSlot, pSlot->state.load(std::memory_order_acquire), accepted))
            return false;
    }
    return readKept(accepted);
}

bool HTTPServer::Impl::readKept(AcceptedSocket& accepted) noexcept
{
    // Reads what is there without waiting: a complete header is served at
    // once, a partial one goes on arriving on an event loop, nothing at all
    // (a late wake-up) arms the connection again.
    try
    {
        char data[HEADER_READ_SIZE];
        for (;;)
        {
            const ssize_t got = ::recv(accepted.fd, data, sizeof(data), MSG_DONTWAIT);
            const int error = got < 0 ? errno : 0;
            if (error == EINTR)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK)
                break;
            if (got <= 0)
            {
                // Closed or lost between requests: the client is done.
                closeAccepted(accepted);
                accepted.fd = -1;
                return false;
            }
            accepted.head.append(data, static_cast<std::size_t>(got));
            if (static_cast<std::size_t>(got) < sizeof(data) || accepted.head.size() > _ptrParams->getMaxHeaderSize())
                break;
        }
        if (accepted.head.empty())
        {
            keep(accepted);
            return false;
        }
        // The worker parses the header anyway; its end is enough to know
        // here. Anything else (a header still arriving, or never one) the
        // loop's scanner tells apart.
        if (accepted.head.find("\r\n\r\n") != std::string::npos)
            return true;
    }
    catch (...)
    {
    }
    post(accepted);
    return false;
}

bool HTTPServer::Impl::sweepKept()
{
    // Kept connections idle since before the bound go to the event loops;
    // true while some stay. One whose request is already there only waits
    // for a worker: it stays, as far as the queue would have room for it,
    // since on a loop it would only be read and queued again.
    const auto bound = (std::chrono::steady_clock::now()
                        - std::min<std::chrono::steady_clock::duration>(KEPT_TIME, _ptrParams->getKeepAliveTimeout()))
                           .time_since_epoch()
                           .count();
    _keptArmed.store(false);
    bool left = false;
    int room = _ptrParams->getMaxQueued() - _waiting.load();
    int waiting = 0;
    _keptSlots.forEach([&](int fd, KeptSlot& slot) {
        const std::uint64_t armed = slot.state.load(std::memory_order_acquire);
        if ((armed & 1) == 0)
            return;
        AcceptedSocket taken;
        {
            std::unique_lock<std::mutex> arming(slot.arming, std::try_to_lock);
            if (!arming.owns_lock() || slot.since.load(std::memory_order_relaxed) > bound)
            {
                left = true;
                return;
            }
            // Armed and its arming lock held: the descriptor is the slot's.
            if (room > 0 && requestWaits(fd))
            {
                --room;
                ++waiting;
                left = true;
                return;
            }
            if (!claim(slot, armed, taken))
            {
                left = true;
                return;
            }
            // Under the arming lock: once the connection is back from the
            // loop, its next arming must find it out of the set, or this
            // would take it out after it was armed again, and its requests
            // would wake no one.
            ::epoll_ctl(_workSet, EPOLL_CTL_DEL, fd, nullptr);
        }
        post(taken);
    });
    _keptWaiting.store(waiting, std::memory_order_relaxed);
    if (left)
        _keptArmed.store(true);
    return left;
}

bool HTTPServer::Impl::requestWaits(int fd) noexcept
{
    // Bytes, an end or an error: each wakes a worker from the set.
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
}

void HTTPServer::Impl::closeKept() noexcept
{
    // Once the workers and the watchdog are gone.
    _keptSlots.forEach([&](int, KeptSlot& slot) {
        AcceptedSocket taken;
        if (claim(slot, slot.state.load(std::memory_order_acquire), taken))
            closeAccepted(taken);
    });
}

void HTTPServer::Impl::wakeWorker() noexcept
{
    const std::uint64_t one = 1;
    const ssize_t written = ::write(_queueFd, &one, sizeof(one));
    (void) written;
}

void HTTPServer::Impl::startPending(EventLoop& loop, AcceptedSocket& accepted)
{
    if (_stopping)
    {
        closeAccepted(accepted);
        return;
    }
    PendingPtr pPending;
    try
    {
        pPending = std::make_shared<Pending>(loop);
    }
    catch (...)
    {
        closeAccepted(accepted);
        return;
    }
    boost::system::error_code ec;
    pPending->socket.assign(accepted.ipv6 ? tcp::v6() : tcp::v4(), accepted.fd, ec);
    if (ec)
    {
        closeAccepted(accepted);
        return;
    }
    // The socket owns the descriptor now, and Asio may make it non-blocking.
    pPending->accepted = std::move(accepted);
    pPending->accepted.fd = -1;
    pPending->accepted.blocking = false;
    try
    {
        loop.pending.push_front(pPending);
    }
    catch (...)
    {
        return; // the socket closes with pPending
    }
    pPending->self = loop.pending.begin();
    // A kept connection may idle as long as keep-alive allows; a new one has
    // the read timeout for its first header.
    const bool kept = pPending->accepted.served > 0;
    if (kept && pPending->accepted.idleSince != std::chrono::steady_clock::time_point())
        pPending->timer.expires_at(pPending->accepted.idleSince + _ptrParams->getKeepAliveTimeout());
    else
        pPending->timer.expires_after(kept ? _ptrParams->getKeepAliveTimeout() : _ptrParams->getTimeout());
    pPending->timer.async_wait([this, pPending](const boost::system::error_code& timerError) {
        if (!timerError && !pPending->done)
            headerTimedOut(*pPending);
    });
    awaitBytes(pPending);
}

void HTTPServer::Impl::awaitBytes(const PendingPtr& pPending)
{
    pPending->socket.async_wait(tcp::socket::wait_read, [this, pPending](const boost::system::error_code& ec) {
        if (pPending->done)
            return;
        if (ec)
        {
            finish(*pPending);
            return;
        }
        readBytes(pPending);
    });
}

void HTTPServer::Impl::readBytes(const PendingPtr& pPending)
{
    // The loop's readiness is edge-triggered: it reads until the socket has
    // nothing more before it waits again.
    Pending& pending = *pPending;
    for (;;)
    {
        char data[HEADER_READ_SIZE];
        const ssize_t got = ::recv(pending.socket.native_handle(), data, sizeof(data), MSG_DONTWAIT);
        const int error = got < 0 ? errno : 0;
        if (error == EINTR)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK)
        {
            awaitBytes(pPending);
            return;
        }
        if (got <= 0)
        {
            // A client that closes between requests says it is done; one
            // that closes within a header, or fails, has dropped its
            // request: there is nothing to answer, and handing each such
            // connection to a worker would let a crowd of them that closes
            // at once fill the queue.
            if (!pending.refused && !pending.accepted.head.empty())
                reportError(pending.accepted.peer,
                            got == 0 ? std::string("the connection closed within the request header")
                                     : "connection lost in the request header: " + std::string(std::strerror(error)),
                            true);
            finish(pending);
            return;
        }
        if (pending.refused)
        {
            pending.drained += static_cast<std::size_t>(got);
            if (pending.drained > REFUSAL_MAX_DRAIN)
            {
                finish(pending);
                return;
            }
            continue;
        }
        try
        {
            pending.accepted.head.append(data, static_cast<std::size_t>(got));
            if (!pending.scanner)
            {
                pending.scanner.emplace();
                setLimits(*pending.scanner, _ptrParams->getMaxHeaderSize());
            }
        }
        catch (...)
        {
            finish(pending);
            return;
        }
        // The scanner takes the start line and each field as they come; the
        // bytes stay in head for the worker.
        if (!headerDone(*pending.scanner, pending.accepted.head, pending.scanned))
            continue;
        // Complete, or never a request: a worker answers it either way.
        dispatch(pPending);
        return;
    }
}

void HTTPServer::Impl::headerTimedOut(Pending& pending)
{
    // A header not complete by the read timeout ends its connection, as a
    // worker's read would; a kept connection that sent nothing has simply
    // idled out.
    if (!pending.refused && (pending.accepted.served == 0 || !pending.accepted.head.empty()))
        reportError(pending.accepted.peer, "timeout reading the request header", true);
    finish(pending);
}

bool HTTPServer::Impl::queueFull() const
{
    // A request waits only when no worker is free and no new one may
    // start.
    // The limit counts those waiting ones, and the kept connections whose
    // request waits in the workers' set since the watchdog's last look.
    const std::size_t capacity = static_cast<std::size_t>(_idleThreads + (_ptrParams->getMaxThreads() - _threadsAlive)
                                                          + _ptrParams->getMaxQueued());
    return _queue.size() + static_cast<std::size_t>(_keptWaiting.load(std::memory_order_relaxed)) >= capacity;
}

void HTTPServer::Impl::dispatch(const PendingPtr& pPending)
{
    Pending& pending = *pPending;
    std::unique_lock<std::mutex> lock(_mutex);
    if (_stopping)
    {
        lock.unlock();
        finish(pending);
        return;
    }
    // Looked at and pushed to under one lock: the queue cannot grow between.
    if (queueFull())
    {
        lock.unlock();
        refuse(pPending);
        return;
    }
    boost::system::error_code ec;
    pending.accepted.fd = pending.socket.release(ec);
    if (ec || pending.accepted.fd < 0)
    {
        lock.unlock();
        finish(pending);
        return;
    }
    try
    {
        _queue.push_back(std::move(pending.accepted));
    }
    catch (...)
    {
        closeAccepted(pending.accepted);
        lock.unlock();
        finish(pending);
        return;
    }
    _waiting = static_cast<int>(_queue.size());
    if (static_cast<int>(_queue.size()) > _idleThreads.load())
        startWorker();
    lock.unlock();
    wakeWorker();
    finish(pending);
}

void HTTPServer::Impl::refuse(const PendingPtr& pPending)
{
    Pending& pending = *pPending;
    ++_refusedConnections;
    reportError(pending.accepted.peer, "503 Service Unavailable: no worker free and the queue full", false);
    if (_ptrParams->getAccessLog())
    {
        HTTPServerParams::AccessRecord record;
        if (pending.scanner)
        {
            record.method = pending.scanner->method;
            record.uri = pending.scanner->target;
        }
        record.status = 503;
        record.client = pending.accepted.peer;
        logAccess(record);
    }
    pending.refused = true;
    pending.scanner.reset();
    std::shared_ptr<const std::string> pReply;
    try
    {
        static const std::string reply = HTTPServerConnection::refusal();
        pReply = std::make_shared<const std::string>(reply);
    }
    catch (...)
    {
        finish(pending);
        return;
    }
    pending.timer.expires_after(std::min<std::chrono::milliseconds>(_ptrParams->getTimeout(), REFUSAL_LINGER));
    pending.timer.async_wait([this, pPending](const boost::system::error_code& timerError) {
        if (!timerError && !pPending->done)
            finish(*pPending);
    });
    net::async_write(pending.socket, net::buffer(*pReply),
                     [this, pPending, pReply](const boost::system::error_code& ec, std::size_t) {
                         if (pPending->done)
                             return;
                         if (ec)
                         {
                             finish(*pPending);
                             return;
                         }
                         boost::system::error_code ignored;
                         pPending->socket.shutdown(tcp::socket::shutdown_send, ignored);
                         awaitBytes(pPending);
                     });
}

void HTTPServer::Impl::finish(Pending& pending) noexcept
{
    if (pending.done)
        return;
    pending.done = true;
    boost::system::error_code ignored;
    pending.timer.cancel();
    pending.socket.close(ignored);
    pending.loop.pending.erase(pending.self);
}

void HTTPServer::Impl::closePending(EventLoop& loop) noexcept
{
    while (!loop.pending.empty())
    {
        const PendingPtr pPending = loop.pending.front();
        finish(*pPending);
    }
}

void HTTPServer::Impl::reportError(const SocketAddress& client, const std::string& reason, bool dropped) noexcept
{
    if (dropped)
        ++_droppedConnections;
    if (const auto& log = _ptrParams->getErrorLog())
    {
        try
        {
            log(client, reason);
        }
        catch (...)
        {
        }
    }
}

void HTTPServer::Impl::logAccess(const HTTPServerParams::AccessRecord& record) noexcept
{
    if (const auto& log = _ptrParams->getAccessLog())
    {
        try
        {
            log(record);
        }
        catch (...)
        {
        }
    }
}

void HTTPServer::Impl::headerHeld() noexcept
{
    // Pairs with the watchdog's store before its last look: either it sees
    // the header, or this sees that it sleeps.
    if (_watching.load())
        return;
    std::lock_guard<std::mutex> lock(_watchMutex);
    if (!_watching.load())
    {
        _watching.store(true);
        _watchWake.notify_one();
    }
}

bool HTTPServer::Impl::sendLateHeaders()
{
    // The lock keeps the workers' connections alive.
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    const auto bound = std::chrono::steady_clock::now() - LATE_HEADER_TIME;
    bool held = false;
    for (HTTPServerConnection* pConnection: _connections)
        held = pConnection->sendLateHeader(bound) || held;
    return held;
}

void HTTPServer::Impl::watch()
{
    // Wakes every tick while replies hold headers, and sleeps once none has
    // for a while: an idle server costs nothing, a loaded one a look per tick.
    // While kept connections wait in the workers' set, it also looks every
    // KEPT_TICK for those that idled too long. It sleeps on a lock of its
    // own and looks without it.
    using Clock = std::chrono::steady_clock;
    int quiet = 0;
    Clock::time_point lastSweep;
    for (;;)
    {
        bool headers = false;
        {
            std::unique_lock<std::mutex> lock(_watchMutex);
            if (_watchEnd)
                break;
            headers = _watching.load();
            if (!headers && !_keptArmed.load())
            {
                _watchWake.wait(lock);
                quiet = 0;
                continue;
            }
            _watchWake.wait_for(lock, headers ? std::chrono::duration_cast<std::chrono::microseconds>(WATCH_TICK) : KEPT_TICK);
            if (_watchEnd)
                break;
        }
        // The sweep walks every slot: at its own pace, not at the headers'.
        if (_keptArmed.load())
        {
            const Clock::time_point now = Clock::now();
            if (now - lastSweep >= KEPT_TICK)
            {
                lastSweep = now;
                sweepKept();
            }
        }
        if (!headers)
            continue;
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

void HTTPServer::Impl::startWorker()
{
    // Under _mutex. A new worker counts as idle from here on.
    if (_threadsAlive >= _ptrParams->getMaxThreads())
        return;
    try
    {
        _workers.emplace_back([this] { work(); });
        ++_threadsAlive;
        ++_idleThreads;
    }
    catch (...)
    {
        // The workers alive go on.
    }
}

bool HTTPServer::Impl::takeQueued(AcceptedSocket& accepted)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_queue.empty() || _stopping)
        return false;
    accepted = std::move(_queue.front());
    _queue.pop_front();
    _waiting = static_cast<int>(_queue.size());
    return true;
}

void HTTPServer::Impl::work()
{
    // Each worker keeps one connection object (its buffers and streams) for
    // every request it serves.
    std::unique_ptr<HTTPServerConnection> ptrConnection;
    try
    {
        ptrConnection.reset(new HTTPServerConnection(*_ptrFactory, *_ptrParams, _stopping, *this));
    }
    catch (...)
    {
    }
    if (ptrConnection)
    {
        std::lock_guard<std::mutex> lock(_connectionsMutex);
        try
        {
            _connections.push_back(ptrConnection.get());
        }
        catch (...)
        {
            ptrConnection.reset();
        }
    }
    while (ptrConnection)
    {
        AcceptedSocket accepted;
        bool taken = false;
        // Queued connections go first: in the set, their mark would take
        // its turn only once behind all the kept connections ready there.
        // The mark's count then runs ahead of the queue, which costs a
        // worker a look at an empty queue later.
        if (_waiting.load() > 0)
            taken = takeQueued(accepted);
        // Woken by a kept connection's request, or by a queued one.
        epoll_event event{};
        const int ready = taken ? 0 : ::epoll_wait(_workSet, &event, 1, -1);
        if (_stopping)
        {
            --_idleThreads;
            if (taken)
                closeAccepted(accepted);
            break;
        }
        if (!taken && ready == 1 && event.data.u64 == QUEUE_MARK)
        {
            std::uint64_t count = 0;
            if (::read(_queueFd, &count, sizeof(count)) == static_cast<ssize_t>(sizeof(count)))
                taken = takeQueued(accepted);
        }
        else if (!taken && ready == 1)
        {
            taken = takeKept(static_cast<int>(event.data.u64), accepted);
        }
        // Busy once what it took counts no more as waiting: the free workers
        // never seem fewer than the connections that wait for one.
        --_idleThreads;
        bool freed = false;
        if (taken)
        {
            // Counted before it looks at the stop flag, which stop() sets
            // before it counts: either stop() waits for this one, or this
            // one sees it stop.
            ++_busy;
            if (_stopping)
            {
                closeAccepted(accepted);
                if (--_busy == 0)
                {
                    std::lock_guard<std::mutex> lock(_mutex);
                    _connectionDone.notify_all();
                }
                break;
            }
            // The free workers no longer cover the connections that wait for
            // one (none is free, or kept ones wait in the set): another
            // starts, as far as the limit allows. Short of a free worker for
            // each of them, no worker may wait on its own connection, and the
            // connections would all go round the set for good.
            if (_idleThreads.load() <= _armedCount.load(std::memory_order_relaxed) + _waiting.load()
                && _threadsAlive.load() < _ptrParams->getMaxThreads())
            {
                std::lock_guard<std::mutex> lock(_mutex);
                startWorker();
            }
            // A connection handed back to the pool counted this worker free.
            freed = ptrConnection->serve(accepted);
            if (--_busy == 0 && _stopping)
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _connectionDone.notify_all();
            }
        }
        if (!freed)
            ++_idleThreads;
    }
    if (ptrConnection)
    {
        std::lock_guard<std::mutex> lock(_connectionsMutex);
        _connections.erase(std::find(_connections.begin(), _connections.end(), ptrConnection.get()));
    }
    std::lock_guard<std::mutex> lock(_mutex);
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
    // From here on the loops close what reaches them.
    for (auto& pLoop: _loops)
    {
        EventLoop& loop = *pLoop;
        net::post(loop.ioc, [this, &loop] { closePending(loop); });
    }

    std::vector<std::thread> workers;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        std::deque<AcceptedSocket> queued;
        queued.swap(_queue);
        _waiting = 0;
        for (const AcceptedSocket& accepted: queued)
            closeAccepted(accepted);
        {
            std::lock_guard<std::mutex> connectionsLock(_connectionsMutex);
            for (HTTPServerConnection* pConnection: _connections)
                pConnection->closeIfIdle();
        }
        // Every idle worker wakes and ends.
        const std::uint64_t all = std::uint64_t(1) << 40;
        const ssize_t written = ::write(_queueFd, &all, sizeof(all));
        (void) written;
        const bool finished = _connectionDone.wait_for(lock, _ptrParams->getStopTimeout(), [this] { return _busy.load() == 0; });
        if (!finished)
        {
            std::lock_guard<std::mutex> connectionsLock(_connectionsMutex);
            for (HTTPServerConnection* pConnection: _connections)
                pConnection->abort();
        }
        workers.swap(_workers);
    }
    {
        std::lock_guard<std::mutex> lock(_watchMutex);
        _watchEnd = true;
        _watchWake.notify_all();
    }
    for (std::thread& worker: workers)
        worker.join();
    _watchdog.join();
    closeKept();
    // Whatever the workers handed back is closed by now; each loop ends once
    // its last handlers have run.
    for (auto& pLoop: _loops)
    {
        EventLoop& loop = *pLoop;
        net::post(loop.ioc, [this, &loop] { closePending(loop); });
        loop.guard.reset();
        loop.thread.join();
    }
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

int HTTPServer::droppedConnections() const
{
    return _ptrImpl->droppedConnections();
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
