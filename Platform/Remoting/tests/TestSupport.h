#ifndef Tarvo_Remoting_TestSupport_INCLUDED
#define Tarvo_Remoting_TestSupport_INCLUDED

#include "Tarvo/Remoting/Deserializer.h"
#include "Tarvo/Remoting/Listener.h"
#include "Tarvo/Remoting/Serializer.h"
#include "Tarvo/Remoting/Transport.h"
#include "Tarvo/Remoting/TransportFactory.h"

#include "Foundation/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace Tarvo {
namespace Remoting {
namespace Test {

// Foundation's test helpers serve the tests of every library.
using ::Tarvo::Test::expectThrowWithMessage;

/// A text as one field of the test format ("=" and the text with spaces,
/// line ends and backslashes escaped).
std::string encodeField(const std::string& text);

/// The calls a serializer, deserializer or transport received, one line each
/// ("serializeRequestStart(add)"), so that a test can compare the order.
using CallLog = std::vector<std::string>;

/// A serializer writing a line-based text format, one record per line:
/// "request <name>", "reply <name>", "end <name>", "value <name> <text>",
/// "complex <name>", "endcomplex <name>", "vector <name> <size>",
/// "endvector <name>", "null <name>", "error <name> <exception name> <message>".
/// At a message start it writes "namespace <uri>" and "header <name>" for
/// the properties it finds. Texts are escaped so that a record is one line.
class TextSerializer: public Serializer
{
public:
    explicit TextSerializer(CallLog& log);

    void pushAttribute(const std::string& namespaceURI, const std::string& name) override;
    void serializeRequestStart(const std::string& name) override;
    void serializeRequestEnd(const std::string& name) override;
    void serializeReplyStart(const std::string& name) override;
    void serializeReplyEnd(const std::string& name) override;
    void serializeComplexTypeStart(const std::string& name) override;
    void serializeComplexTypeEnd(const std::string& name) override;
    void serializeError(std::ostream& ostr, const std::string& name, Tarvo::Exception& exc) override;
    void serialize(const std::string& name, signed char value) override;
    void serialize(const std::string& name, unsigned char value) override;
    void serialize(const std::string& name, short value) override;
    void serialize(const std::string& name, unsigned short value) override;
    void serialize(const std::string& name, int value) override;
    void serialize(const std::string& name, unsigned int value) override;
    void serialize(const std::string& name, long value) override;
    void serialize(const std::string& name, unsigned long value) override;
    void serialize(const std::string& name, long long value) override;
    void serialize(const std::string& name, unsigned long long value) override;
    void serialize(const std::string& name, bool value) override;
    void serialize(const std::string& name, float value) override;
    void serialize(const std::string& name, double value) override;
    void serialize(const std::string& name, char value) override;
    void serialize(const std::string& name, const char* value) override;
    void serialize(const std::string& name, const std::string& value) override;
    void serialize(const std::string& name, const std::vector<char>& value) override;
    void serializeVectorBegin(const std::string& name, unsigned size) override;
    void serializeVectorEnd(const std::string& name) override;
    void serializeNullElement(const std::string& name) override;

protected:
    void resetImpl() override;
    void setOutputStreamImpl(std::ostream& ostr) override;

private:
    void messageStart(const std::string& kind, const std::string& name);
    void record(const std::string& line);
    void value(const std::string& type, const std::string& name, const std::string& text);

    CallLog& _log;
    std::ostream* _pOstr = nullptr;  // not owned
};

/// Reads what TextSerializer writes. A value is present when the next record
/// is a value of that name; "error" documents become RemoteException with
/// the message "<exception name>: <message>".
class TextDeserializer: public Deserializer
{
public:
    explicit TextDeserializer(CallLog& log);

    void pushAttribute(const std::string& namespaceURI, const std::string& name, bool mandatory) override;
    void deserializeRequestStart(const std::string& name) override;
    const std::string& detectRequestName() override;
    void deserializeReplyStart(const std::string& name) override;
    const std::string& detectReplyName() override;
    void deserializeRequestEnd(const std::string& name) override;
    void deserializeReplyEnd(const std::string& name) override;
    bool deserializeComplexTypeStart(const std::string& name, bool mandatory) override;
    void deserializeComplexTypeEnd(const std::string& name) override;
    bool deserialize(const std::string& name, bool mandatory, signed char& value) override;
    bool deserialize(const std::string& name, bool mandatory, unsigned char& value) override;
    bool deserialize(const std::string& name, bool mandatory, short& value) override;
    bool deserialize(const std::string& name, bool mandatory, unsigned short& value) override;
    bool deserialize(const std::string& name, bool mandatory, int& value) override;
    bool deserialize(const std::string& name, bool mandatory, unsigned int& value) override;
    bool deserialize(const std::string& name, bool mandatory, long& value) override;
    bool deserialize(const std::string& name, bool mandatory, unsigned long& value) override;
    bool deserialize(const std::string& name, bool mandatory, long long& value) override;
    bool deserialize(const std::string& name, bool mandatory, unsigned long long& value) override;
    bool deserialize(const std::string& name, bool mandatory, float& value) override;
    bool deserialize(const std::string& name, bool mandatory, double& value) override;
    bool deserialize(const std::string& name, bool mandatory, bool& value) override;
    bool deserialize(const std::string& name, bool mandatory, char& value) override;
    bool deserialize(const std::string& name, bool mandatory, std::string& value) override;
    bool deserialize(const std::string& name, bool mandatory, std::vector<char>& value) override;
    bool deserializeVectorBegin(const std::string& name, bool mandatory, unsigned& size) override;
    void deserializeVectorEnd(const std::string& name) override;
    void deserializeNullElement(const std::string& name) override;

protected:
    void resetImpl() override;
    void setInputStreamImpl(std::istream& istr) override;

private:
    struct Record
    {
        std::string kind;
        std::string name;
        std::vector<std::string> args;
    };

    const std::string& detect(const std::string& kind);
    void messageStart(const std::string& kind, const std::string& name);
    /// The next record when it is of kind and name (and consumes it), else null.
    const Record* take(const std::string& kind, const std::string& name);
    /// The text of the value name, or null when absent (MissingParamException when mandatory).
    const std::string* valueText(const std::string& name, bool mandatory, const char* call);
    template <class T>
    bool number(const std::string& name, bool mandatory, T& value, const char* call);

    CallLog& _log;
    std::vector<Record> _records;
    std::size_t _next = 0;
};

/// A transport within the process: the request goes to ORB::instance().invoke()
/// on a server-side transport of its own (as a listener's worker would), the
/// reply comes back from memory. With no object for the URI, the server side
/// writes the error document for UnknownObjectException "Object not found".
class InMemoryTransport: public Transport
{
public:
    static const std::string ID;  ///< "memory"

    InMemoryTransport();
    ~InMemoryTransport() override;

    const std::string& endPoint() const override;
    void connect(const std::string& endPoint) override;
    void disconnect() override;
    bool connected() const override;
    std::ostream& prepareExecuteOneWay(const std::string& uri, const std::string& typeId, const std::string& methodName) override;
    void doExecuteOneWay(const std::string& uri, const std::string& typeId, const std::string& methodName) override;
    std::ostream& prepareExecute(const std::string& uri, const std::string& typeId, const std::string& methodName) override;
    void doExecute(const std::string& uri, const std::string& typeId, const std::string& methodName) override;
    std::istream& endExecute(const std::string& uri, const std::string& typeId, const std::string& methodName) override;
    Serializer& getSerializer() override;
    Deserializer& getDeserializer() override;

    /// The calls of this side: transport, serializer and deserializer.
    const CallLog& log() const { return _log; }
    /// The calls of the server side of the last request.
    const CallLog& serverLog() const;
    const std::string& lastRequest() const { return _lastRequest; }
    const std::string& lastReply() const { return _lastReply; }

    /// Whether the last request found an object (ORB::invoke's result).
    bool lastInvokeFound() const { return _found; }

    /// Adds line to the log of the server side that runs a request on this
    /// thread (for remote objects that want to show when they are called).
    static void note(const std::string& line);

private:
    void runServer();

    CallLog _log;
    TextSerializer _serializer;
    TextDeserializer _deserializer;
    std::string _endPoint;
    bool _connected = false;
    std::stringstream _request;
    std::stringstream _reply;
    std::string _lastRequest;
    std::string _lastReply;
    bool _found = false;
    std::unique_ptr<InMemoryTransport> _ptrServer;  // made on first use
};

class InMemoryTransportFactory: public TransportFactory
{
public:
    Transport* create() override;
};

/// A listener of the "memory" transport that only records what the ORB tells it.
class InMemoryListener: public Listener
{
public:
    explicit InMemoryListener(const std::string& endPoint);

    void start() override {}
    void stop() override {}
    const std::string& getTransportId() const override;
    void registerObject(RemoteObject::Ptr pObject, Skeleton::Ptr pSkeleton,
                        const std::string& uri, const std::string& path, bool secure) override;
    void unregisterObject(RemoteObject::Ptr pObject) override;

    /// "register <objectId> <uri> <path>[ secure]" and "unregister <objectId>" lines.
    CallLog events() const;

private:
    mutable std::mutex _mutex;
    CallLog _events;
};

} } } // namespace Tarvo::Remoting::Test

#endif
