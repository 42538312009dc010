#ifndef Tarvo_Net_HTTPSessionFactory_INCLUDED
#define Tarvo_Net_HTTPSessionFactory_INCLUDED

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Tarvo {

class URI;

namespace Net {

class HTTPClientSession;
class HTTPSessionInstantiator;

/// Creates client sessions for URIs through the instantiator registered for
/// the URI's scheme. Thread-safe.
class HTTPSessionFactory
{
public:
    HTTPSessionFactory();
    ~HTTPSessionFactory();

    HTTPSessionFactory(const HTTPSessionFactory&) = delete;
    HTTPSessionFactory& operator=(const HTTPSessionFactory&) = delete;

    /// Takes ownership of the instantiator. When the scheme is registered
    /// already, the new instantiator is deleted and the registration counted
    /// once more; unregisterProtocol() removes it when the count drops to 0.
    void registerProtocol(const std::string& protocol, HTTPSessionInstantiator* pInstantiator);
    /// Throws NotFoundException when the scheme is not registered.
    void unregisterProtocol(const std::string& protocol);
    bool supportsProtocol(const std::string& protocol) const;

    /// A new session for the URI, owned by the caller. Throws
    /// UnknownURISchemeException for a scheme without instantiator.
    HTTPClientSession* createClientSession(const Tarvo::URI& uri);

    static HTTPSessionFactory& defaultFactory();

private:
    struct Registration
    {
        std::unique_ptr<HTTPSessionInstantiator> ptrInstantiator;
        int count;
    };
    std::map<std::string, Registration> _instantiators;
    mutable std::mutex _mutex;
};

} } // namespace Tarvo::Net

#endif
