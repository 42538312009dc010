#ifndef Tarvo_Remoting_NameSpaceManager_INCLUDED
#define Tarvo_Remoting_NameSpaceManager_INCLUDED

#include <map>
#include <shared_mutex>
#include <string>

namespace Tarvo {
namespace Remoting {

/// Maps the type id of a service to the namespace URI of its messages.
/// Thread-safe.
class NameSpaceManager
{
public:
    static NameSpaceManager& instance();

    NameSpaceManager();
    ~NameSpaceManager();

    /// Sets the namespace of typeId, replacing an earlier one.
    void registerNameSpace(const std::string& typeId, const std::string& nameSpaceURI);

    /// Forgets the namespace of typeId; does nothing when there is none.
    void unregisterNameSpace(const std::string& typeId);

    /// The namespace of typeId; "" when none is registered.
    std::string getNameSpace(const std::string& typeId) const;

private:
    NameSpaceManager(const NameSpaceManager&) = delete;
    NameSpaceManager& operator=(const NameSpaceManager&) = delete;

    mutable std::shared_mutex _mutex;
    std::map<std::string, std::string> _nameSpaces;
};

} } // namespace Tarvo::Remoting

#endif
