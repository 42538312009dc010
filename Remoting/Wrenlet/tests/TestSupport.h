#ifndef Tarvo_Wrenlet_TestSupport_INCLUDED
#define Tarvo_Wrenlet_TestSupport_INCLUDED

#include "Tarvo/Remoting/Transport.h"
#include "Tarvo/Remoting/Wrenlet/Deserializer.h"
#include "Tarvo/Remoting/Wrenlet/Serializer.h"

#include "Foundation/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {
namespace Test {

// Foundation's test helpers serve the tests of every library.
using ::Tarvo::Test::expectThrowWithMessage;

/// Writes one message: reset, output stream, the properties and calls of
/// body (which starts and ends the message itself). Returns the document.
std::string writeMessage(Serializer& serializer, const std::function<void(Serializer&)>& body);

/// Resets the deserializer and gives it document as its input.
void readDocument(Deserializer& deserializer, const std::string& document);

/// The SOAP envelope around body, as our serializer writes it without pretty printing.
std::string envelope(const std::string& body);

/// XML text in Fast Infoset, short text entered into the tables.
std::string toFastInfoset(const std::string& xml);

/// A Fast Infoset document as XML text. The Fast Infoset writer names the
/// envelope's encodingStyle attribute by its namespace, where our XML form
/// leaves it unprefixed for older peers: it comes back unprefixed, so that
/// the text compares with envelope().
std::string fastInfosetAsXml(const std::string& document);

/// A client transport that hands each request to the ORB in memory, with a
/// server-side transport of the same mode, and returns the reply: the
/// serializers and deserializers of both sides are the real ones.
class LoopbackTransport: public Tarvo::Remoting::Transport
{
public:
    /// fastInfoset: both sides write and read Fast Infoset documents.
    LoopbackTransport(bool soapMode, bool faultInBody = false, bool fastInfoset = false);
    ~LoopbackTransport() override;

    const std::string& endPoint() const override;
    void connect(const std::string& endPoint) override;
    void disconnect() override;
    bool connected() const override;
    std::ostream& prepareExecuteOneWay(const std::string& uri, const std::string& typeId,
                                       const std::string& methodName) override;
    void doExecuteOneWay(const std::string& uri, const std::string& typeId, const std::string& methodName) override;
    std::ostream& prepareExecute(const std::string& uri, const std::string& typeId,
                                 const std::string& methodName) override;
    void doExecute(const std::string& uri, const std::string& typeId, const std::string& methodName) override;
    std::istream& endExecute(const std::string& uri, const std::string& typeId,
                             const std::string& methodName) override;
    Tarvo::Remoting::Serializer& getSerializer() override;
    Tarvo::Remoting::Deserializer& getDeserializer() override;

    /// The documents of the last exchange.
    const std::string& lastRequest() const { return _lastRequest; }
    const std::string& lastReply() const { return _lastReply; }

private:
    class ServerSide;

    std::string                 _endPoint;
    Serializer                  _serializer;
    Deserializer                _deserializer;
    std::unique_ptr<ServerSide> _pServer;
    std::ostringstream          _request;
    std::istringstream          _reply;
    std::string                 _lastRequest;
    std::string                 _lastReply;
};

} } } } // namespace Tarvo::Remoting::Wrenlet::Test

#endif
