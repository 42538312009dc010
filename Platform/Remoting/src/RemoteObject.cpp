/*
 * Stores the two ids from which the ORB builds the object's path and URI.
 */
#include "Tarvo/Remoting/RemoteObject.h"

namespace Tarvo {
namespace Remoting {

RemoteObject::RemoteObject(const std::string& typeId, const std::string& objectId):
    _typeId(typeId),
    _objectId(objectId)
{
}

RemoteObject::~RemoteObject() = default;

} } // namespace Tarvo::Remoting
