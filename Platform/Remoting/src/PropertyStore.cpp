#include "Tarvo/Remoting/PropertyStore.h"

#include "Tarvo/Exception.h"
#include <map>
#include <vector>

namespace Tarvo {
namespace Remoting {

namespace {

// What clearAllProperties() keeps for the next properties: a few, each with
// at most this much string memory.
const std::size_t MAX_SPARE_PROPERTIES = 8;
const std::size_t MAX_SPARE_PROPERTY_SIZE = 512;

} // namespace

/// The properties and the memory kept for the next ones. Here, not in the
/// header, so that tuning the store changes no installed header.
class PropertyStore::Impl final
{
public:
    using Map = std::map<std::string, std::vector<std::string>>;

    /// The values of name, made when absent; fresh tells whether they were.
    std::vector<std::string>& values(const std::string& name, bool& fresh);

    Map                         _properties;
    std::vector<Map::node_type> _spare; // emptied properties, for the next ones
};

PropertyStore::PropertyStore(): _ptrImpl(new Impl)
{
}

// A copy takes the properties, not the memory kept for others.
PropertyStore::PropertyStore(const PropertyStore& other): _ptrImpl(new Impl)
{
    _ptrImpl->_properties = other._ptrImpl->_properties;
}

PropertyStore& PropertyStore::operator=(const PropertyStore& other)
{
    _ptrImpl->_properties = other._ptrImpl->_properties;
    return *this;
}

PropertyStore::~PropertyStore() = default;

bool PropertyStore::hasProperty(const std::string& name) const
{
    return _ptrImpl->_properties.find(name) != _ptrImpl->_properties.end();
}

std::string PropertyStore::getProperty(const std::string& name) const
{
    auto it = _ptrImpl->_properties.find(name);
    if (it == _ptrImpl->_properties.end())
        throw Tarvo::NotFoundException("No such property", name);
    return it->second.back();
}

const std::string* PropertyStore::findProperty(const std::string& name) const noexcept
{
    auto it = _ptrImpl->_properties.find(name);
    return it == _ptrImpl->_properties.end() ? nullptr : &it->second.back();
}

std::vector<std::string>& PropertyStore::Impl::values(const std::string& name, bool& fresh)
{
    auto it = _properties.lower_bound(name);
    fresh = it == _properties.end() || it->first != name;
    if (!fresh)
        return it->second;
    if (_spare.empty())
        return _properties.emplace_hint(it, name, std::vector<std::string>())->second;
    // A kept property still holds its last values: their strings keep their
    // memory for the new ones.
    Map::node_type node = std::move(_spare.back());
    _spare.pop_back();
    node.key() = name;
    return _properties.insert(it, std::move(node))->second;
}

void PropertyStore::setProperty(const std::string& name, const std::string& value)
{
    bool fresh = false;
    std::vector<std::string>& stack = _ptrImpl->values(name, fresh);
    try
    {
        // The top takes the value first (a kept string keeps its memory), so
        // that a failure leaves the property as it was.
        if (stack.empty())
        {
            stack.push_back(value);
        }
        else
        {
            stack.back() = value;
            stack.erase(stack.begin(), stack.end() - 1);
        }
    }
    catch (...)
    {
        // A new property must not stay empty, nor a reused one show its old value.
        if (fresh)
            _ptrImpl->_properties.erase(name);
        throw;
    }
}

void PropertyStore::pushProperty(const std::string& name, const std::string& value)
{
    bool fresh = false;
    std::vector<std::string>& stack = _ptrImpl->values(name, fresh);
    if (fresh)
        stack.clear();
    try
    {
        stack.push_back(value);
    }
    catch (...)
    {
        if (fresh)
            _ptrImpl->_properties.erase(name); // a property without a value would have no top
        throw;
    }
}

void PropertyStore::popProperty(const std::string& name)
{
    auto it = _ptrImpl->_properties.find(name);
    if (it == _ptrImpl->_properties.end())
        throw Tarvo::NotFoundException("No such property", name);
    // A name never maps to an empty stack: it goes with its last value.
    it->second.pop_back();
    if (it->second.empty())
        _ptrImpl->_properties.erase(it);
}

void PropertyStore::clearAllProperties()
{
    if (_ptrImpl->_spare.capacity() < MAX_SPARE_PROPERTIES)
        _ptrImpl->_spare.reserve(MAX_SPARE_PROPERTIES); // before anything changes: may throw
    while (!_ptrImpl->_properties.empty())
    {
        Impl::Map::node_type node = _ptrImpl->_properties.extract(_ptrImpl->_properties.begin());
        std::size_t size = node.key().capacity();
        for (const std::string& value: node.mapped())
            size += value.capacity();
        if (_ptrImpl->_spare.size() < MAX_SPARE_PROPERTIES && node.mapped().size() <= 1 && size <= MAX_SPARE_PROPERTY_SIZE)
            _ptrImpl->_spare.push_back(std::move(node));
    }
}

} } // namespace Tarvo::Remoting
