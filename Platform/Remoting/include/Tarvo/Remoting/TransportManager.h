#ifndef Tarvo_Remoting_TransportManager_INCLUDED
#define Tarvo_Remoting_TransportManager_INCLUDED

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Tarvo {
namespace Remoting {

class Transport;
class TransportFactory;

/// The registry of transport factories by transport id ("soap", ...).
/// Thread-safe.
class TransportManager
{
public:
    static TransportManager& instance();

    /// Registers pFactory under id and takes ownership of it. A factory
    /// already registered under id is replaced and deleted once no
    /// createTransport() call uses it any more.
    void registerFactory(const std::string& id, TransportFactory* pFactory);

    /// Removes and deletes the factory of id; does nothing when there is none.
    void unregisterFactory(const std::string& id);

    bool hasFactory(const std::string& id) const;

    /// A new transport from the factory of id.
    /// Throws UnknownTransportException when no factory is registered for id.
    std::unique_ptr<Transport> createTransport(const std::string& id) const;

    TransportManager();
    ~TransportManager();

private:
    TransportManager(const TransportManager&) = delete;
    TransportManager& operator=(const TransportManager&) = delete;

    mutable std::mutex _mutex;
    std::map<std::string, std::shared_ptr<TransportFactory>> _factories;
};

} } // namespace Tarvo::Remoting

#endif
