#include "Tarvo/Remoting/Proxy.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/Exception.h"
#include "Tarvo/Remoting/NameSpaceManager.h"
#include "Tarvo/Remoting/TransportManager.h"

namespace Tarvo {
namespace Remoting {

Proxy::Proxy(const std::string& uri, const std::string& transportId, const std::string& typeId):
    Proxy(uri, TransportManager::instance().createTransport(transportId), typeId)
{
}

Proxy::Proxy(const std::string& uri, std::unique_ptr<Transport> pTransport, const std::string& typeId):
    _uri(uri),
    _typeId(typeId),
    _ptrTransport(std::move(pTransport))
{
    tarvo_check_ptr(_ptrTransport.get());
}

Proxy::~Proxy() = default;

Serializer& Proxy::beginRequest(const MethodSignature& signature, std::initializer_list<bool> complex, bool oneWay)
{
    // A stub whose names do not match its arguments would write a message
    // the other end cannot read; refuse it before anything is sent.
    signature.check(complex);

    _ptrTransport->connect(_uri);
    std::ostream& requestBody = oneWay
        ? _ptrTransport->prepareExecuteOneWay(_uri, _typeId, signature.name)
        : _ptrTransport->prepareExecute(_uri, _typeId, signature.name);

    Serializer& ser = _ptrTransport->getSerializer();
    ser.reset();
    ser.setOutputStream(requestBody);
    const std::string nameSpace = NameSpaceManager::instance().getNameSpace(_typeId);
    if (!nameSpace.empty())
        ser.setProperty(Serializer::PROP_NAMESPACE, nameSpace);
    for (const std::string& header: signature.headers)
        ser.pushProperty(Serializer::PROP_HEADER, header);
    ser.serializeRequestStart(signature.name);
    return ser;
}

Deserializer& Proxy::endRequest(const MethodSignature& signature)
{
    // The request has to be complete before doExecute(), and the reply can be read only from the
    // stream that endExecute() returns.
    _ptrTransport->getSerializer().serializeRequestEnd(signature.name);
    _ptrTransport->doExecute(_uri, _typeId, signature.name);
    std::istream& replyBody = _ptrTransport->endExecute(_uri, _typeId, signature.name);

    Deserializer& deser = _ptrTransport->getDeserializer();
    deser.reset();
    deser.setInputStream(replyBody);
    deser.deserializeReplyStart(signature.replyName());
    return deser;
}

void Proxy::endReply(const MethodSignature& signature)
{
    _ptrTransport->getDeserializer().deserializeReplyEnd(signature.replyName());
}

void Proxy::endOneWay(const MethodSignature& signature)
{
    _ptrTransport->getSerializer().serializeRequestEnd(signature.name);
    _ptrTransport->doExecuteOneWay(_uri, _typeId, signature.name);
}

// Disconnecting discards a half-written request or half-read reply, so that the next call does not
// continue in the middle of it.
void Proxy::abandon()
{
    try
    {
        _ptrTransport->disconnect();
    }
    catch (...)
    {
        // The original failure is what the caller needs to see.
    }
}

} } // namespace Tarvo::Remoting
