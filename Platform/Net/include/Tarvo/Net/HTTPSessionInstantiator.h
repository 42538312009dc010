#ifndef Tarvo_Net_HTTPSessionInstantiator_INCLUDED
#define Tarvo_Net_HTTPSessionInstantiator_INCLUDED

namespace Tarvo {

class URI;

namespace Net {

class HTTPClientSession;

/// Creates client sessions for the "http" scheme on behalf of
/// HTTPSessionFactory. An application registers subclasses for other schemes
/// ("https" with its own TLS sessions) with the factory directly.
class HTTPSessionInstantiator
{
public:
    HTTPSessionInstantiator();
    virtual ~HTTPSessionInstantiator();

    HTTPSessionInstantiator(const HTTPSessionInstantiator&) = delete;
    HTTPSessionInstantiator& operator=(const HTTPSessionInstantiator&) = delete;

    /// A new session for the URI's host and port (80 when it names none),
    /// owned by the caller.
    virtual HTTPClientSession* createClientSession(const Tarvo::URI& uri);

    /// Registers an instance for "http" with the default factory. Calls are
    /// counted: "http" stays registered until as many unregisterInstantiator()
    /// calls have followed.
    static void registerInstantiator();
    static void unregisterInstantiator();
};

} } // namespace Tarvo::Net

#endif
