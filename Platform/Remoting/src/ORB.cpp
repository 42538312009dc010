#include "Tarvo/Remoting/ORB.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/Exception.h"
#include "Tarvo/Remoting/Deserializer.h"
#include "Tarvo/Remoting/NameSpaceManager.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/Serializer.h"
#include "Tarvo/Remoting/Transport.h"
#include "Tarvo/Remoting/URIUtility.h"
#include "Tarvo/URI.h"

#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace Tarvo {
namespace Remoting {

namespace {

// The limit of five digits keeps std::stoul from overflowing. "99999" still passes here, so the
// caller has to check the range.
bool allDigits(const std::string& text)
{
    if (text.empty() || text.size() > 5)
        return false;
    for (char c: text)
    {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

/// "host:port", "[v6]:port" or a port alone (host "localhost").
void splitEndPoint(const std::string& endPoint, std::string& host, unsigned short& port)
{
    std::string portText = endPoint;
    host = "localhost";
    // The last colon marks the port, since an IPv6 host has colons of its own: "[::1]:8080" splits
    // into "[::1]" and "8080", and the brackets are then removed to give "::1".
    std::string::size_type colon = endPoint.rfind(':');
    if (colon != std::string::npos)
    {
        host = endPoint.substr(0, colon);
        portText = endPoint.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
    }
    // allDigits() must come before std::stoul, which would throw an exception of its own on text
    // without digits. ":8080" is refused for its empty host, while "8080" alone keeps "localhost".
    if (host.empty() || !allDigits(portText) || std::stoul(portText) > 65535)
        throw RemotingException("Invalid listener endpoint", endPoint);
    port = static_cast<unsigned short>(std::stoul(portText));
}

} // namespace

ORB& ORB::instance()
{
    static ORB orb;
    return orb;
}

ORB::ORB() = default;

ORB::~ORB() = default;


// Gives the key of _objects for a full URI or a plain path.
std::string ORB::pathOf(const std::string& uri)
{
    if (Tarvo::URI::isPlainPath(uri))
        return uri;
    try
    {
        return Tarvo::URI(uri).getPath();
    }
    catch (const Tarvo::SyntaxException&)
    {
        return std::string();  // matches no object
    }
}

std::string ORB::registerListener(Listener::Ptr pListener)
{
    tarvo_check_ptr(pListener.get());
    // The id joins transport and endpoint, as in "soap:localhost:8080", so one transport can have
    // listeners on several endpoints.
    const std::string id = pListener->getTransportId() + ":" + pListener->endPoint();
    std::unique_lock<std::shared_mutex> lock(_mutex);
    // emplace() leaves an existing entry alone: the second listener is refused and the first stays
    // in use.
    if (!_listeners.emplace(id, pListener).second)
        throw RemotingException("Listener already registered", id);
    return id;
}

void ORB::unregisterListener(const std::string& listenerId)
{
    Listener::Ptr pListener;
    std::vector<RemoteObject::Ptr> objects;
    {
        std::unique_lock<std::shared_mutex> lock(_mutex);
        auto it = _listeners.find(listenerId);
        if (it == _listeners.end())
            throw UnknownTransportException("No listener registered", listenerId);
        // The copied pointers keep the listener and its objects alive for the calls made after
        // their entries are gone.
        pListener = it->second;
        _listeners.erase(it);
        // The listener's objects are removed under the same lock as the listener itself. erase()
        // returns the next entry, so the iterator advances only when nothing was erased.
        for (auto entry = _objects.begin(); entry != _objects.end();)
        {
            if (entry->second.listenerId == listenerId)
            {
                objects.push_back(entry->second.pObject);
                entry = _objects.erase(entry);
            }
            else ++entry;
        }
    }
    // Listeners are told outside the lock, so they may call back into the ORB.
    for (const RemoteObject::Ptr& pObject: objects)
        pListener->unregisterObject(pObject);
}

std::string ORB::registerObject(RemoteObject::Ptr pObject, Skeleton::Ptr pSkeleton,
                                const std::string& listenerId, bool secure)
{
    tarvo_check_ptr(pObject.get());
    tarvo_check_ptr(pSkeleton.get());

    Listener::Ptr pListener;
    std::string id;
    std::string uri;
    std::string path;
    {
        std::unique_lock<std::shared_mutex> lock(_mutex);
        // listenerId may be the full id from registerListener() or just a transport id. The latter
        // works only while a single listener has that transport; with two, the choice would be
        // arbitrary and is refused.
        auto it = _listeners.find(listenerId);
        if (it != _listeners.end())
        {
            id = it->first;
            pListener = it->second;
        }
        else
        {
            for (const auto& listener: _listeners)
            {
                if (listener.second->getTransportId() != listenerId)
                    continue;
                if (pListener)
                    throw RemotingException("Several listeners registered for transport", listenerId);
                // The full id is recorded even when the caller gave a transport id, because
                // unregisterListener() compares full ids.
                id = listener.first;
                pListener = listener.second;
            }
        }
        if (!pListener)
            throw UnknownTransportException("No listener registered", listenerId);

        // A bad endpoint or object id throws in the steps before emplace(), while _objects is
        // still unchanged.
        std::string host;
        unsigned short port = 0;
        splitEndPoint(pListener->endPoint(), host, port);
        const std::string& transport = pListener->getTransportId();
        // The path holds neither host, port nor scheme. The same type and object id can therefore
        // be registered only once per transport, even with another listener or another value of
        // secure.
        path = URIUtility::createURIPath(pObject->typeId(), pObject->objectId(), transport);
        uri = URIUtility::createURI(host, port, pObject->typeId(), pObject->objectId(), transport, secure);
        if (!_objects.emplace(path, Entry{pObject, pSkeleton, pListener, id}).second)
            throw RemotingException("Object already registered", uri);
    }
    // The entry already exists here, so a request that arrives during this call finds the object.
    // If the listener throws, the entry is taken back and the registration can be tried again; the
    // lock was released above and has to be taken anew.
    try
    {
        pListener->registerObject(pObject, pSkeleton, uri, path, secure);
    }
    catch (...)
    {
        std::unique_lock<std::shared_mutex> lock(_mutex);
        _objects.erase(path);
        throw;
    }
    return uri;
}

void ORB::unregisterObject(const std::string& uri)
{
    Entry entry;
    {
        std::unique_lock<std::shared_mutex> lock(_mutex);
        auto it = _objects.find(pathOf(uri));
        if (it == _objects.end())
            throw UnknownObjectException("Object not registered", uri);
        // A copy, since the entry is erased before the listener is called; it also keeps the
        // object alive until then.
        entry = it->second;
        _objects.erase(it);
    }
    entry.pListener->unregisterObject(entry.pObject);
}

// Returns null when nothing matches. A malformed URI counts as no match, because pathOf() catches
// the syntax error.
RemoteObject::Ptr ORB::findObject(const std::string& uri) const
{
    const std::string path = pathOf(uri);
    std::shared_lock<std::shared_mutex> lock(_mutex);
    auto it = _objects.find(path);
    return it == _objects.end() ? RemoteObject::Ptr() : it->second.pObject;
}

bool ORB::invoke(const std::string& uri, std::istream& requestBody, std::ostream& replyBody, Transport& transport)
{
    RemoteObject::Ptr pObject;
    Skeleton::Ptr pSkeleton;
    {
        // A plain path is looked up as it is, without a copy.
        std::string parsed;
        const std::string& path = Tarvo::URI::isPlainPath(uri) ? uri : (parsed = pathOf(uri));
        std::shared_lock<std::shared_mutex> lock(_mutex);
        auto it = _objects.find(path);
        if (it == _objects.end())
            return false;
        // The references keep object and skeleton alive through the call,
        // even if they are unregistered meanwhile; no lock is held from here.
        pObject = it->second.pObject;
        pSkeleton = it->second.pSkeleton;
    }

    Deserializer& deserializer = transport.getDeserializer();
    Serializer& serializer = transport.getSerializer();
    std::string name;
    std::unique_ptr<Skeleton::Call> pCall;
    bool requestRead = false;
    try
    {
        deserializer.reset();
        deserializer.setInputStream(requestBody);
        name = deserializer.detectRequestName();
        pCall = pSkeleton->createCall(name);
        pCall->prepare(deserializer);
        deserializer.deserializeRequestStart(name);
        pCall->deserializeParameters(deserializer);
        deserializer.deserializeRequestEnd(name);
        requestRead = true;
        pCall->execute(*pObject);
    }
    catch (Tarvo::Exception& exc)
    {
        // An unreadable request or a failing call becomes the error document,
        // which the caller's deserializer turns into an exception.
        writeError(serializer, replyBody, name, exc, !requestRead);
        return true;
    }
    catch (std::exception& exc)
    {
        RemotingException wrapped(exc.what());
        writeError(serializer, replyBody, name, wrapped, !requestRead);
        return true;
    }

    serializer.reset();
    serializer.setOutputStream(replyBody);
    const std::string nameSpace = NameSpaceManager::instance().getNameSpace(pObject->typeId());
    if (!nameSpace.empty())
        serializer.setProperty(Serializer::PROP_NAMESPACE, nameSpace);
    const std::string replyName = name + MethodSignature::REPLY_SUFFIX;
    serializer.serializeReplyStart(replyName);
    pCall->serializeResult(serializer);
    serializer.serializeReplyEnd(replyName);
    return true;
}

void ORB::writeError(Serializer& serializer, std::ostream& replyBody, const std::string& name,
                     Tarvo::Exception& exc, bool requestFault)
{
    serializer.reset();
    if (requestFault)
        serializer.setProperty(Serializer::PROP_REQUEST_FAULT, "true");
    serializer.serializeError(replyBody, name, exc);
}

} } // namespace Tarvo::Remoting
