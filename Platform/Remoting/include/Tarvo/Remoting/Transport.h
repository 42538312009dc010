#ifndef Tarvo_Remoting_Transport_INCLUDED
#define Tarvo_Remoting_Transport_INCLUDED

#include "Tarvo/Config.h"
#include <istream>
#include <ostream>
#include <string>

namespace Tarvo {
namespace Remoting {

class Serializer;
class Deserializer;

/// Carries calls to one remote endpoint and owns the serializer and
/// deserializer of its format.
///
/// A call goes: connect() (a connected transport ignores further calls),
/// prepareExecute() returns the stream for the request, the serializer writes
/// the request onto it, doExecute(), endExecute() returns the stream of the
/// reply, the deserializer reads it. A one-way call uses prepareExecuteOneWay()
/// and doExecuteOneWay(), which ends the call.
///
/// The execute operations take the object's URI, the type id of the service
/// (NameSpaceManager maps it to the service namespace) and the method name.
///
/// One call at a time: callers that share a transport between threads must
/// serialize their calls.
class Transport
{
public:
    Transport();
    virtual ~Transport();

    /// The endpoint passed to connect(); "" when not connected.
    virtual const std::string& endPoint() const = 0;
    virtual void connect(const std::string& endPoint) = 0;
    virtual void disconnect() = 0;
    virtual bool connected() const = 0;

    virtual std::ostream& prepareExecuteOneWay(const std::string& uri, const std::string& typeId, const std::string& methodName) = 0;
    virtual void doExecuteOneWay(const std::string& uri, const std::string& typeId, const std::string& methodName) = 0;
    virtual std::ostream& prepareExecute(const std::string& uri, const std::string& typeId, const std::string& methodName) = 0;
    virtual void doExecute(const std::string& uri, const std::string& typeId, const std::string& methodName) = 0;
    virtual std::istream& endExecute(const std::string& uri, const std::string& typeId, const std::string& methodName) = 0;

    virtual Serializer& getSerializer() = 0;
    virtual Deserializer& getDeserializer() = 0;

private:
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;
};

} } // namespace Tarvo::Remoting

#endif
