#include "Tarvo/Remoting/Skeleton.h"

#include "Tarvo/Exception.h"

#include <algorithm>

namespace Tarvo {
namespace Remoting {

Skeleton::Call::Call(const MethodSignature& signature): _signature(signature)
{
}

Skeleton::Call::~Call() = default;

void Skeleton::Call::prepare(Deserializer& deserializer)
{
    for (const std::string& header: _signature.headers)
        deserializer.pushProperty(Serializer::PROP_HEADER, header);
}

Skeleton::Skeleton() = default;

Skeleton::~Skeleton() = default;

std::unique_ptr<Skeleton::Call> Skeleton::createCall(const std::string& name) const
{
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
                   const std::vector<bool>& complex)
{
    // Mistakes in a skeleton's table show at its construction, not at the first call.
    if (signature.name.empty())
        throw Tarvo::InvalidArgumentException("A remote method needs a name");
    if (signature.parameters.size() != complex.size())
        throw Tarvo::InvalidArgumentException("Parameter names do not match the method", signature.name);
    for (const std::string& header: signature.headers)
    {
        auto it = std::find(signature.parameters.begin(), signature.parameters.end(), header);
        if (it == signature.parameters.end())
            throw Tarvo::InvalidArgumentException("Header is not a parameter of " + signature.name, header);
        // A header travels in a block ahead of the body, closed when its
        // element ends: a simple value or a vector has no element of its own
        // to end it, and a header after a body parameter would come too late.
        // Either would reach the object in the wrong parameter or not at all.
        const std::size_t position = static_cast<std::size_t>(it - signature.parameters.begin());
        if (!complex[position])
            throw Tarvo::InvalidArgumentException("Header must be of a complex type in " + signature.name, header);
        for (std::size_t i = 0; i < position; ++i)
        {
            if (std::find(signature.headers.begin(), signature.headers.end(), signature.parameters[i]) ==
                signature.headers.end())
                throw Tarvo::InvalidArgumentException(
                    "Header must come before the other parameters of " + signature.name, header);
        }
    }
    if (!_methods.emplace(signature.name, std::move(pEntry)).second)
        throw Tarvo::InvalidArgumentException("Method defined twice", signature.name);
}

} } // namespace Tarvo::Remoting
