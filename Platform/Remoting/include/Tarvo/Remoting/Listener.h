#ifndef Tarvo_Remoting_Listener_INCLUDED
#define Tarvo_Remoting_Listener_INCLUDED

#include "Tarvo/AutoPtr.h"
#include "Tarvo/RefCountedObject.h"
#include "Tarvo/Remoting/RemoteObject.h"
#include "Tarvo/Remoting/Skeleton.h"

#include <string>

namespace Tarvo {
namespace Remoting {

/// The server side of a transport: receives requests and hands them to the
/// ORB (ORB::invoke), which finds the object by the request's URI path.
///
/// The endpoint string says where the listener can be reached: "host:port" or
/// a port alone (the ORB then names "localhost" in the URIs it creates).
/// A listener is registered with ORB::registerListener(); the ORB tells it of
/// the objects registered through it.
class Listener: public Tarvo::RefCountedObject
{
public:
    using Ptr = Tarvo::AutoPtr<Listener>;

    explicit Listener(const std::string& endPoint);
    ~Listener() override;

    const std::string& endPoint() const { return _endPoint; }

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual const std::string& getTransportId() const = 0;

    /// Called by the ORB when pObject has been registered with this listener
    /// under uri (whose path is path); secure tells whether uri names the
    /// secure scheme.
    virtual void registerObject(RemoteObject::Ptr pObject, Skeleton::Ptr pSkeleton,
                                const std::string& uri, const std::string& path, bool secure) = 0;

    /// Called by the ORB when pObject has been unregistered.
    virtual void unregisterObject(RemoteObject::Ptr pObject) = 0;

private:
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::string _endPoint;
};

} } // namespace Tarvo::Remoting

#endif
