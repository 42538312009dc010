#ifndef Tarvo_Remoting_ORB_INCLUDED
#define Tarvo_Remoting_ORB_INCLUDED

#include "Tarvo/Remoting/Listener.h"
#include "Tarvo/Remoting/RemoteObject.h"
#include "Tarvo/Remoting/Skeleton.h"

#include <istream>
#include <map>
#include <ostream>
#include <shared_mutex>
#include <string>

namespace Tarvo {
namespace Remoting {

class Transport;

/// The object request broker: the registry of the objects that can be called
/// remotely, and the dispatcher of their requests.
///
/// An object is registered with its skeleton through a listener and gets the
/// URI createURI(host, port, typeId, objectId, transport) of URIUtility, for
/// example "remoting://localhost:8080/soap/Calculator/calc". Requests find it
/// by the path of that URI ("/soap/Calculator/calc"), whichever listener they
/// arrive at.
///
/// Registration and lookup are thread-safe; invoke() holds no lock while it
/// reads, calls and writes, so the worker threads of a server run calls in
/// parallel (on their own transports).
class ORB
{
public:
    static ORB& instance();

    ORB();
    ~ORB();

    /// Keeps pListener and returns its id, "<transportId>:<endPoint>".
    /// Throws RemotingException when a listener with that id is registered.
    std::string registerListener(Listener::Ptr pListener);

    /// Unregisters the objects registered through the listener, then drops it.
    /// Throws UnknownTransportException when no listener has the id.
    void unregisterListener(const std::string& listenerId);

    /// Registers pObject, called through pSkeleton, with the listener of
    /// listenerId (or, when only one listener of that transport is registered,
    /// a transport id). Returns the object's URI; secure selects the secure
    /// scheme for it.
    /// Throws UnknownTransportException for an unknown listener, RemotingException
    /// when an object is registered under the same path, InvalidArgumentException
    /// for ids that cannot be part of a URI.
    std::string registerObject(RemoteObject::Ptr pObject, Skeleton::Ptr pSkeleton,
                               const std::string& listenerId, bool secure = false);

    /// Unregisters the object of uri (a URI or its path; the query is ignored).
    /// Throws UnknownObjectException when none is registered.
    void unregisterObject(const std::string& uri);

    /// The object of uri (a URI or its path; the query is ignored); null when none.
    RemoteObject::Ptr findObject(const std::string& uri) const;

    /// Runs one request for the object of uri: reads requestBody with the
    /// transport's deserializer, calls the object and writes the reply onto
    /// replyBody with the transport's serializer. When the request cannot be
    /// read or the object throws, the error document is written instead
    /// (Serializer::serializeError) and true returned; for a request that
    /// could not be read or called, the serializer has the property
    /// Serializer::PROP_REQUEST_FAULT then. Returns false, having read and
    /// written nothing, when no object is registered for uri.
    bool invoke(const std::string& uri, std::istream& requestBody, std::ostream& replyBody, Transport& transport);

private:
    ORB(const ORB&) = delete;
    ORB& operator=(const ORB&) = delete;

    struct Entry
    {
        RemoteObject::Ptr pObject;
        Skeleton::Ptr pSkeleton;
        Listener::Ptr pListener;
        std::string listenerId;
    };

    static std::string pathOf(const std::string& uri);
    static void writeError(Serializer& serializer, std::ostream& replyBody, const std::string& name,
                           Tarvo::Exception& exc, bool requestFault);

    mutable std::shared_mutex _mutex;
    std::map<std::string, Listener::Ptr> _listeners;  // by listener id
    std::map<std::string, Entry> _objects;            // by URI path
};

} } // namespace Tarvo::Remoting

#endif
