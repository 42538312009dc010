#ifndef Tarvo_Remoting_Proxy_INCLUDED
#define Tarvo_Remoting_Proxy_INCLUDED

#include "Tarvo/Remoting/Deserializer.h"
#include "Tarvo/Remoting/MethodSignature.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/Serializer.h"
#include "Tarvo/Remoting/Transport.h"
#include "Tarvo/Remoting/TypeSerializer.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

namespace Tarvo {
namespace Remoting {

/// The base of client stubs: calls the methods of one remote object through a
/// transport of its own. A stub is a few lines per method:
///
///     class CalculatorProxy: public Proxy
///     {
///     public:
///         CalculatorProxy(const std::string& uri, const std::string& transportId):
///             Proxy(uri, transportId, "Calculator") {}
///         int add(int a, int b) { return invoke<int>({"add", {"a", "b"}}, a, b); }
///     };
///
/// A call goes: connect, prepareExecute, the serializer writes the request,
/// doExecute, endExecute, the deserializer reads the reply (one-way calls:
/// prepareExecuteOneWay, the request, doExecuteOneWay). An error document in
/// the reply arrives as RemoteException. Calls through one proxy are
/// serialized by a mutex; threads that want parallel calls use a proxy each.
class Proxy
{
public:
    /// A proxy for the object at uri, with a new transport of transportId from
    /// TransportManager. typeId names the service (its namespace).
    Proxy(const std::string& uri, const std::string& transportId, const std::string& typeId);

    /// A proxy that uses pTransport.
    Proxy(const std::string& uri, std::unique_ptr<Transport> pTransport, const std::string& typeId);

    virtual ~Proxy();

    const std::string& remoteURI() const { return _uri; }
    const std::string& typeId() const { return _typeId; }
    Transport& transport() { return *_ptrTransport; }

protected:
    /// Calls the method of signature with args and returns its result.
    template <class R, class... Args>
    R invoke(const MethodSignature& signature, const Args&... args);

    /// Sends the method of signature with args without awaiting a result.
    template <class... Args>
    void invokeOneWay(const MethodSignature& signature, const Args&... args);

private:
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

    /// Checks signature against the arguments (complex: whether each is of a
    /// complex type), then connect, prepareExecute (or its one-way form) and
    /// the serializer's start: returns the serializer.
    Serializer& beginRequest(const MethodSignature& signature, std::initializer_list<bool> complex, bool oneWay);
    /// The request's end, doExecute, endExecute and the deserializer's start.
    Deserializer& endRequest(const MethodSignature& signature);
    void endReply(const MethodSignature& signature);
    void endOneWay(const MethodSignature& signature);
    /// Drops the connection after a failed exchange, so the next call starts clean.
    void abandon();

    template <class... Args, std::size_t... I>
    void writeArguments(Serializer& ser, const MethodSignature& signature, std::index_sequence<I...>, const Args&... args)
    {
        (void) ser;
        (void) signature;
        (TypeSerializer<typename std::decay<Args>::type>::serialize(signature.parameters[I], args, ser), ...);
    }

    std::string _uri;
    std::string _typeId;
    std::unique_ptr<Transport> _ptrTransport;
    std::mutex _mutex;
};


//
// inlines
//

template <class R, class... Args>
R Proxy::invoke(const MethodSignature& signature, const Args&... args)
{
    std::lock_guard<std::mutex> lock(_mutex);
    try
    {
        Serializer& ser = beginRequest(signature, {Impl::IsComplexType<Args>::value...}, false);
        writeArguments(ser, signature, std::index_sequence_for<Args...>(), args...);
        Deserializer& deser = endRequest(signature);
        if constexpr (std::is_void<R>::value)
        {
            (void) deser;
            endReply(signature);
        }
        else
        {
            typename std::decay<R>::type result{};
            TypeSerializer<typename std::decay<R>::type>::deserialize(signature.result, true, deser, result);
            endReply(signature);
            return result;
        }
    }
    catch (RemoteException&)
    {
        throw;  // the exchange itself went well: the connection stays usable
    }
    catch (...)
    {
        abandon();
        throw;
    }
}


template <class... Args>
void Proxy::invokeOneWay(const MethodSignature& signature, const Args&... args)
{
    std::lock_guard<std::mutex> lock(_mutex);
    try
    {
        Serializer& ser = beginRequest(signature, {Impl::IsComplexType<Args>::value...}, true);
        writeArguments(ser, signature, std::index_sequence_for<Args...>(), args...);
        endOneWay(signature);
    }
    catch (...)
    {
        abandon();
        throw;
    }
}

} } // namespace Tarvo::Remoting

#endif
