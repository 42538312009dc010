/*
 * Maps transport ids to factories and makes transports from them, through one shared instance. A
 * single mutex guards the map and is held just for lookups and changes to it. Creating a transport
 * and destroying a displaced factory happen after the lock is released, on shared pointers, so a
 * factory can be replaced or removed while another thread is still creating with it.
 */
#include "Tarvo/Remoting/TransportManager.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/Transport.h"
#include "Tarvo/Remoting/TransportFactory.h"

namespace Tarvo {
namespace Remoting {

TransportManager& TransportManager::instance()
{
    static TransportManager manager;
    return manager;
}

TransportManager::TransportManager() = default;

TransportManager::~TransportManager() = default;

void TransportManager::registerFactory(const std::string& id, TransportFactory* pFactory)
{
    std::shared_ptr<TransportFactory> ptrFactory(pFactory);  // owned from here on, even if we throw
    tarvo_check_ptr(pFactory);
    std::shared_ptr<TransportFactory> ptrOld;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // For a new id this inserts an empty pointer, so the swap below then leaves ptrOld empty.
        std::shared_ptr<TransportFactory>& slot = _factories[id];
        ptrOld.swap(slot);
        slot = std::move(ptrFactory);
    }
    // ptrOld goes here, outside the lock, unless a createTransport() still holds it.
}

void TransportManager::unregisterFactory(const std::string& id)
{
    // Declared before the locked block so that the factory's destructor runs after the mutex is
    // released.
    std::shared_ptr<TransportFactory> ptrOld;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _factories.find(id);
        if (it == _factories.end())
            return;
        ptrOld = std::move(it->second);
        _factories.erase(it);
    }
}

bool TransportManager::hasFactory(const std::string& id) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _factories.find(id) != _factories.end();
}

std::unique_ptr<Transport> TransportManager::createTransport(const std::string& id) const
{
    std::shared_ptr<TransportFactory> ptrFactory;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _factories.find(id);
        if (it == _factories.end())
            throw UnknownTransportException("No transport factory registered", id);
        // The copy keeps the factory alive if another thread unregisters it before create()
        // returns.
        ptrFactory = it->second;
    }
    // Creating a transport may be costly (parsers, sessions): not under the lock.
    std::unique_ptr<Transport> pTransport(ptrFactory->create());
    tarvo_check_ptr(pTransport.get());
    return pTransport;
}

} } // namespace Tarvo::Remoting
