#ifndef Tarvo_Remoting_PropertyStore_INCLUDED
#define Tarvo_Remoting_PropertyStore_INCLUDED

#include <memory>
#include <string>

namespace Tarvo {
namespace Remoting {

/// Named string properties of a serializer or deserializer.
///
/// Every name holds a stack of values: setProperty replaces the whole stack
/// with one value, pushProperty adds a value on top, getProperty reads the
/// top and popProperty removes it; the name is gone when its last value is
/// popped. A stacked property thus carries a list of values (for example one
/// per header parameter) that a reader drains:
///
///     while (hasProperty(Serializer::PROP_HEADER))
///     {
///         headers.insert(getProperty(Serializer::PROP_HEADER));
///         popProperty(Serializer::PROP_HEADER);
///     }
///
/// clearAllProperties() keeps the memory of a few small properties for the
/// next ones: a serializer that is reset per message and given the same
/// properties again allocates nothing for them.
///
/// Not thread-safe: a serializer serves one message at a time.
class PropertyStore
{
public:
    bool hasProperty(const std::string& name) const;

    /// The top value of name. Throws Tarvo::NotFoundException when absent.
    std::string getProperty(const std::string& name) const;

    /// Makes value the only value of name.
    void setProperty(const std::string& name, const std::string& value);

    /// Adds value on top of the values of name.
    void pushProperty(const std::string& name, const std::string& value);

    /// Removes the top value of name. Throws Tarvo::NotFoundException when absent.
    void popProperty(const std::string& name);

    void clearAllProperties();

protected:
    PropertyStore();
    PropertyStore(const PropertyStore& other);
    PropertyStore& operator=(const PropertyStore& other);
    ~PropertyStore();

    /// The top value of name, or null when absent; valid until the next
    /// change of the store. Spares a copy where a value is only read.
    const std::string* findProperty(const std::string& name) const noexcept;

private:
    class Impl;
    std::unique_ptr<Impl> _ptrImpl;
};

} } // namespace Tarvo::Remoting

#endif
