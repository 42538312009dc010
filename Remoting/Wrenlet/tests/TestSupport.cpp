/*
 * Turns messages into strings and back for the tests, converts them between XML and Fast Infoset,
 * and plays a whole remote call in memory. LoopbackTransport collects the request in a string
 * stream, doExecute hands it to the ORB together with a server-side transport, and endExecute
 * offers the stored reply for reading. Both ends are built with the same mode flags, so that one
 * reads what the other writes. The steps must run in the order prepareExecute, doExecute,
 * endExecute, because they share the request stream and the last reply.
 */
#include "TestSupport.h"

#include "Tarvo/FastInfoset/Converter.h"
#include "Tarvo/Remoting/ORB.h"
#include "Tarvo/Remoting/RemotingException.h"

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {
namespace Test {

std::string writeMessage(Serializer& serializer, const std::function<void(Serializer&)>& body)
{
    // The stream is local to this call, so body has to finish its message before it returns.
    std::ostringstream out;
    serializer.reset();
    serializer.setOutputStream(out);
    body(serializer);
    return out.str();
}

void readDocument(Deserializer& deserializer, const std::string& document)
{
    std::istringstream in(document);
    deserializer.reset();
    deserializer.setInputStream(in);
}

std::string toFastInfoset(const std::string& xml)
{
    std::istringstream in(xml);
    std::ostringstream out;
    Tarvo::FastInfoset::Converter::convertToFIS(in, out, 16, 0);
    return out.str();
}

std::string fastInfosetAsXml(const std::string& document)
{
    std::istringstream in(document);
    std::ostringstream out;
    Tarvo::FastInfoset::Converter::convertToXML(in, out, 0);
    std::string xml = out.str();
    const std::string prefixed = " soap:encodingStyle=";
    // Rewrites the first match alone; the leading space and the equals sign in the pattern tie it
    // to a whole attribute name. Text without the prefixed attribute comes back just as converted.
    const std::size_t at = xml.find(prefixed);
    if (at != std::string::npos)
        xml.replace(at, prefixed.size(), " encodingStyle=");
    return xml;
}

std::string envelope(const std::string& body)
{
    // body is pasted in unescaped, so it must already be well-formed markup; it may use the soap
    // prefix declared here.
    return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">" + body + "</soap:Envelope>";
}

/// The transport object a server request handler owns: the ORB takes its
/// serializer and deserializer; nothing else of it is used.
class LoopbackTransport::ServerSide: public Tarvo::Remoting::Transport
{
public:
    ServerSide(bool soapMode, bool faultInBody, bool fastInfoset):
        _serializer(soapMode, false, faultInBody), _deserializer(soapMode)
    {
        _serializer.setFastInfoset(fastInfoset);
        _deserializer.setFastInfoset(fastInfoset);
    }

    const std::string& endPoint() const override { return _endPoint; }
    void connect(const std::string&) override {}
    void disconnect() override {}
    bool connected() const override { return true; }
    std::ostream& prepareExecuteOneWay(const std::string&, const std::string&, const std::string&) override
    {
        // Operations that must return a stream throw, as there is none to give; the void ones can
        // simply do nothing.
        throw Tarvo::NotImplementedException("server side");
    }
    void doExecuteOneWay(const std::string&, const std::string&, const std::string&) override {}
    std::ostream& prepareExecute(const std::string&, const std::string&, const std::string&) override
    {
        throw Tarvo::NotImplementedException("server side");
    }
    void doExecute(const std::string&, const std::string&, const std::string&) override {}
    std::istream& endExecute(const std::string&, const std::string&, const std::string&) override
    {
        throw Tarvo::NotImplementedException("server side");
    }
    Tarvo::Remoting::Serializer& getSerializer() override { return _serializer; }
    Tarvo::Remoting::Deserializer& getDeserializer() override { return _deserializer; }

private:
    std::string  _endPoint;
    Serializer   _serializer;
    Deserializer _deserializer;
};

LoopbackTransport::LoopbackTransport(bool soapMode, bool faultInBody, bool fastInfoset):
    _serializer(soapMode, false, faultInBody),
    _deserializer(soapMode),
    _pServer(new ServerSide(soapMode, faultInBody, fastInfoset))
{
    _serializer.setFastInfoset(fastInfoset);
    _deserializer.setFastInfoset(fastInfoset);
}

// Defined here because the unique_ptr needs the complete ServerSide to delete it, and the header
// only declares that class.
LoopbackTransport::~LoopbackTransport()
{
}

const std::string& LoopbackTransport::endPoint() const
{
    return _endPoint;
}

void LoopbackTransport::connect(const std::string& endPoint)
{
    // The first endpoint stays until disconnect. An empty string leaves the transport unconnected,
    // since the endpoint text is also the connected flag.
    if (_endPoint.empty())
        _endPoint = endPoint;
}

void LoopbackTransport::disconnect()
{
    _endPoint.clear();
}

bool LoopbackTransport::connected() const
{
    return !_endPoint.empty();
}

std::ostream& LoopbackTransport::prepareExecuteOneWay(const std::string& uri, const std::string& typeId,
                                                      const std::string& methodName)
{
    return prepareExecute(uri, typeId, methodName);
}

void LoopbackTransport::doExecuteOneWay(const std::string& uri, const std::string& typeId,
                                        const std::string& methodName)
{
    // A one-way call still runs to its end and replaces the stored reply; the caller just does not
    // fetch it.
    doExecute(uri, typeId, methodName);
}

std::ostream& LoopbackTransport::prepareExecute(const std::string&, const std::string&, const std::string&)
{
    // str() empties the text and clear() resets the error flags; neither does the work of the
    // other.
    _request.str(std::string());
    _request.clear();
    return _request;
}

void LoopbackTransport::doExecute(const std::string& uri, const std::string&, const std::string&)
{
    // Stored before the call, so the request can be inspected even when invoke fails; the last
    // reply then remains that of the earlier exchange.
    _lastRequest = _request.str();
    std::istringstream requestBody(_lastRequest);
    std::ostringstream replyBody;
    if (!Tarvo::Remoting::ORB::instance().invoke(uri, requestBody, replyBody, *_pServer))
        throw Tarvo::Remoting::UnknownObjectException("No object registered", uri);
    _lastReply = replyBody.str();
}

std::istream& LoopbackTransport::endExecute(const std::string&, const std::string&, const std::string&)
{
    _reply.str(_lastReply);
    // Reading the previous reply to its end leaves eofbit set, and new text does not remove it:
    // without this, reading a second reply would fail at once.
    _reply.clear();
    return _reply;
}

Tarvo::Remoting::Serializer& LoopbackTransport::getSerializer()
{
    return _serializer;
}

Tarvo::Remoting::Deserializer& LoopbackTransport::getDeserializer()
{
    return _deserializer;
}

} } } } // namespace Tarvo::Remoting::Wrenlet::Test
