#include "Tarvo/Net/HTTPServer.h"

#include "AcceptedSocket.h"
#include "HTTPServerConnection.h"
#include "Tarvo/Bugcheck.h"
#include "Tarvo/Exception.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace Tarvo {
namespace Net {

class HTTPServer::Impl: private WorkerPool
{
public:
    Impl(HTTPRequestHandlerFactory::Ptr pFactory, const ServerSocket& socket, HTTPServerParams::Ptr pParams):
        _ptrFactory(std::move(pFactory)), _socket(socket), _ptrParams(std::move(pParams))
    {
        tarvo_check_ptr(_ptrFactory.get());
        tarvo_check_ptr(_ptrParams.get());
    }

    ~Impl() { stop(); }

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
    void work();
    bool bindToWaiting() noexcept override;
    void releasing() noexcept override;
    void updateUnbound();

    mutable std::mutex              _mutex;
    std::condition_variable         _queueReady;  // a connection was queued, or stop
    std::condition_variable         _connectionDone;
    std::deque<AcceptedSocket>      _queue;
    std::set<HTTPServerConnection*> _active;
    std::vector<std::thread>        _workers;
    std::thread                     _acceptor;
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
    // A connection waits only when no worker is free and no new one may
    // start; the queue limit counts those waiting ones.
    const int maxThreads = _ptrParams->getMaxThreads();
    const std::size_t capacity = static_cast<std::size_t>(_idleThreads + (maxThreads - _threadsAlive)
                                                          + _ptrParams->getMaxQueued());
    if (_queue.size() >= capacity)
    {
        lock.unlock();
        ++_refusedConnections;
        HTTPServerConnection::refuse(accepted);
        return;
    }
    _queue.push_back(accepted);
    _waiting = static_cast<int>(_queue.size());
    if (static_cast<int>(_queue.size()) > _idleThreads && _threadsAlive < maxThreads)
    {
        ++_threadsAlive;
        ++_returning;
        _workers.emplace_back([this] { work(); });
    }
    updateUnbound();
    _queueReady.notify_one();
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
    }
    for (std::thread& worker: workers)
        worker.join();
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
