#include "Tarvo/Remoting/MethodSignature.h"

#include "Tarvo/Exception.h"

#include <algorithm>
#include <vector>

namespace Tarvo {
namespace Remoting {

void MethodSignature::check(std::initializer_list<bool> complex) const
{
    if (name.empty())
        throw Tarvo::InvalidArgumentException("A remote method needs a name");
    if (parameters.size() != complex.size())
        throw Tarvo::InvalidArgumentException("Parameter names do not match the method", name);
    const std::vector<bool> isComplex(complex);
    for (const std::string& header: headers)
    {
        auto it = std::find(parameters.begin(), parameters.end(), header);
        if (it == parameters.end())
            throw Tarvo::InvalidArgumentException("Header is not a parameter of " + name, header);
        const std::size_t position = static_cast<std::size_t>(it - parameters.begin());
        if (!isComplex[position])
            throw Tarvo::InvalidArgumentException("Header must be of a complex type in " + name, header);
        for (std::size_t i = 0; i < position; ++i)
        {
            if (std::find(headers.begin(), headers.end(), parameters[i]) == headers.end())
                throw Tarvo::InvalidArgumentException("Header must come before the other parameters of " + name,
                                                      header);
        }
    }
}

} } // namespace Tarvo::Remoting
