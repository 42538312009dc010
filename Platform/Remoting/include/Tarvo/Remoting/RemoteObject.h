#ifndef Tarvo_Remoting_RemoteObject_INCLUDED
#define Tarvo_Remoting_RemoteObject_INCLUDED

#include "Tarvo/AutoPtr.h"
#include "Tarvo/RefCountedObject.h"

#include <string>

namespace Tarvo {
namespace Remoting {

/// The base of every object that can be called remotely.
///
/// The type id names the service (it selects the service namespace through
/// NameSpaceManager and is part of the object's URI); the object id tells
/// objects of one type apart. Both must be valid URI path segments without
/// "/" (see URIUtility). A service is usually an abstract class derived from
/// RemoteObject, implemented by the application and called through a Skeleton.
/// Its methods may be called from several threads at once.
class RemoteObject: public Tarvo::RefCountedObject
{
public:
    using Ptr = Tarvo::AutoPtr<RemoteObject>;

    RemoteObject(const std::string& typeId, const std::string& objectId);

    const std::string& typeId() const { return _typeId; }
    const std::string& objectId() const { return _objectId; }

protected:
    ~RemoteObject() override;

private:
    std::string _typeId;
    std::string _objectId;
};

} } // namespace Tarvo::Remoting

#endif
