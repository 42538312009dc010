#include "Tarvo/Remoting/Skeleton.h"

#include "Tarvo/Exception.h"

namespace Tarvo {
namespace Remoting {

Skeleton::Call::Call(const MethodSignature& signature): _signature(signature)
{
}

Skeleton::Call::~Call() = default;

// Must run after the deserializer's reset(), which would clear these names, and before the request
// is read.
void Skeleton::Call::prepare(Deserializer& deserializer)
{
    for (const std::string& header: _signature.headers)
        deserializer.pushProperty(Serializer::PROP_HEADER, header);
}

Skeleton::Skeleton() = default;

Skeleton::~Skeleton() = default;

std::unique_ptr<Skeleton::Call> Skeleton::createCall(const std::string& name) const
{
    // During ORB::invoke() this exception becomes an error document for the client.
    auto it = _methods.find(name);
    if (it == _methods.end())
        throw RemotingException("Unknown method", name);
    return it->second->createCall();
}

bool Skeleton::hasMethod(const std::string& name) const
{
    return _methods.find(name) != _methods.end();
}

void Skeleton::add(std::unique_ptr<MethodEntry> pEntry, const MethodSignature& signature,
                   std::initializer_list<bool> complex)
{
    // Mistakes in a skeleton's table show at its construction, not at the first call.
    signature.check(complex);
    if (!_methods.emplace(signature.name, std::move(pEntry)).second)
        throw Tarvo::InvalidArgumentException("Method defined twice", signature.name);
}

} } // namespace Tarvo::Remoting
