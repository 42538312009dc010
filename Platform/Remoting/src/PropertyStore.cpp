#include "Tarvo/Remoting/PropertyStore.h"

#include "Tarvo/Exception.h"

namespace Tarvo {
namespace Remoting {

PropertyStore::PropertyStore() = default;

PropertyStore::~PropertyStore() = default;

bool PropertyStore::hasProperty(const std::string& name) const
{
    return _properties.find(name) != _properties.end();
}

std::string PropertyStore::getProperty(const std::string& name) const
{
    auto it = _properties.find(name);
    if (it == _properties.end())
        throw Tarvo::NotFoundException("No such property", name);
    return it->second.back();
}

const std::string* PropertyStore::findProperty(const std::string& name) const noexcept
{
    auto it = _properties.find(name);
    return it == _properties.end() ? nullptr : &it->second.back();
}

void PropertyStore::setProperty(const std::string& name, const std::string& value)
{
    std::vector<std::string>& values = _properties[name];
    values.clear();
    values.push_back(value);
}

void PropertyStore::pushProperty(const std::string& name, const std::string& value)
{
    _properties[name].push_back(value);
}

void PropertyStore::popProperty(const std::string& name)
{
    auto it = _properties.find(name);
    if (it == _properties.end())
        throw Tarvo::NotFoundException("No such property", name);
    // A name never maps to an empty stack: it goes with its last value.
    it->second.pop_back();
    if (it->second.empty())
        _properties.erase(it);
}

void PropertyStore::clearAllProperties()
{
    _properties.clear();
}

} } // namespace Tarvo::Remoting
