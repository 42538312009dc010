/*
 * Maps type ids to service namespaces for the whole process; Proxy and ORB look one up for each
 * message. Lookups share the lock, changes hold it alone.
 */
#include "Tarvo/Remoting/NameSpaceManager.h"

#include <mutex>

namespace Tarvo {
namespace Remoting {

NameSpaceManager& NameSpaceManager::instance()
{
    static NameSpaceManager manager;
    return manager;
}

NameSpaceManager::NameSpaceManager() = default;

NameSpaceManager::~NameSpaceManager() = default;

void NameSpaceManager::registerNameSpace(const std::string& typeId, const std::string& nameSpaceURI)
{
    std::unique_lock<std::shared_mutex> lock(_mutex);
    _nameSpaces[typeId] = nameSpaceURI;
}

void NameSpaceManager::unregisterNameSpace(const std::string& typeId)
{
    std::unique_lock<std::shared_mutex> lock(_mutex);
    _nameSpaces.erase(typeId);
}

// Returns a copy, since a reference could dangle once the lock is released. An unknown type id
// gives "", which callers take as no namespace to set.
std::string NameSpaceManager::getNameSpace(const std::string& typeId) const
{
    std::shared_lock<std::shared_mutex> lock(_mutex);
    auto it = _nameSpaces.find(typeId);
    return it == _nameSpaces.end() ? std::string() : it->second;
}

} } // namespace Tarvo::Remoting
