#include "Tarvo/Remoting/Wrenlet/Transport.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/Net/HTTPClientSession.h"
#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Net/HTTPResponse.h"
#include "Tarvo/Net/HTTPSessionFactory.h"
#include "Tarvo/NullStream.h"
#include "Tarvo/NumberFormatter.h"
#include "Tarvo/Remoting/NameSpaceManager.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/URIUtility.h"
#include "Tarvo/StreamCopier.h"
#include "Tarvo/URI.h"
#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

const std::string Transport::ID("soap");
const std::string Transport::CONTENT_TYPE("text/xml; charset=utf-8");
const std::string Transport::SOAPACTION("SOAPAction");
const std::string Transport::EXCEPTION_TAG("exception");
const std::string Transport::TYPE_TAG("type");
const std::string Transport::MESSAGE_TAG("message");

namespace {

/// Notes the name of the document element, then stops the parse.
class RootElementProbe: public Tarvo::XML::ContentHandler
{
public:
    struct Found {};

    std::string uri;
    std::string localName;
    std::string qname;

    void setDocumentLocator(const Tarvo::XML::Locator*) override {}
    void startDocument() override {}
    void endDocument() override {}
    void startElement(const Tarvo::XML::XMLString& elementURI, const Tarvo::XML::XMLString& elementLocalName,
                      const Tarvo::XML::XMLString& elementQName, const Tarvo::XML::Attributes&) override
    {
        uri = elementURI;
        localName = elementLocalName;
        qname = elementQName;
        throw Found();
    }
    void endElement(const Tarvo::XML::XMLString&, const Tarvo::XML::XMLString&, const Tarvo::XML::XMLString&) override {}
    void characters(const Tarvo::XML::XMLChar[], int, int) override {}
    void ignorableWhitespace(const Tarvo::XML::XMLChar[], int, int) override {}
    void processingInstruction(const Tarvo::XML::XMLString&, const Tarvo::XML::XMLString&) override {}
    void startPrefixMapping(const Tarvo::XML::XMLString&, const Tarvo::XML::XMLString&) override {}
    void endPrefixMapping(const Tarvo::XML::XMLString&) override {}
    void skippedEntity(const Tarvo::XML::XMLString&) override {}
};

/// Whether text starts as one of our messages: a SOAP envelope, or in plain
/// mode the exception document. Only the document element is looked at.
bool isMessageDocument(const std::string& text, bool soapMode)
{
    RootElementProbe probe;
    Tarvo::XML::SAXParser parser;
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACES, soapMode);
    parser.setContentHandler(&probe);
    try
    {
        parser.parseMemoryNP(text.data(), text.size());
        return false;  // no element at all
    }
    catch (const RootElementProbe::Found&)
    {
    }
    catch (const Tarvo::Exception&)
    {
        return false;  // not XML, or broken before its first element
    }
    if (soapMode)
        return probe.uri == Serializer::SOAPNAMESPACE && probe.localName == Serializer::ENVELOPE;
    return probe.qname == Transport::EXCEPTION_TAG;
}

} // namespace

Transport::Transport(bool soapMode, bool keepAlive, bool reserved, bool faultInBody):
    _pNSManager(&Tarvo::Remoting::NameSpaceManager::instance()),
    _serializer(soapMode, false, faultInBody),
    _deserializer(soapMode),
    _soapMode(soapMode),
    _keepAlive(keepAlive),
    _reservedFlag(reserved),
    _timeout(Tarvo::Net::HTTPClientSession::DEFAULT_TIMEOUT)
{
}

Transport::~Transport() = default;

const std::string& Transport::endPoint() const
{
    return _endPoint;
}

void Transport::connect(const std::string& endPoint)
{
    if (_pSession)
        return;
    // The framework's own URIs name the remoting schemes; on the wire they are HTTP.
    Tarvo::URI uri(endPoint);
    if (uri.getScheme() == Tarvo::Remoting::URIUtility::KEYSECURESCHEMEPREFIX)
        uri.setScheme(Tarvo::Remoting::URIUtility::KEYSECUREHTTPPREFIX);
    else if (uri.getScheme() == Tarvo::Remoting::URIUtility::KEYSCHEMEPREFIX)
        uri.setScheme(Tarvo::Remoting::URIUtility::KEYHTTPPREFIX);
    std::shared_ptr<Tarvo::Net::HTTPClientSession> pSession(
        Tarvo::Net::HTTPSessionFactory::defaultFactory().createClientSession(uri));
    pSession->setKeepAlive(_keepAlive);
    pSession->setTimeout(_timeout);
    _target = uri.getPathEtc();
    if (_target.empty())
        _target = "/";
    _endPoint = endPoint;
    _pSession = pSession;
}

void Transport::disconnect()
{
    if (!_pSession)
        return;
    _pSession.reset();
    _endPoint.clear();
    _target.clear();
}

void Transport::setTimeout(std::chrono::milliseconds timeout)
{
    _timeout = timeout;
    if (_pSession)
        _pSession->setTimeout(timeout);
}

bool Transport::connected() const
{
    return static_cast<bool>(_pSession);
}

std::string Transport::soapAction(const std::string& typeId, const std::string& methodName) const
{
    std::string action = _pNSManager->getNameSpace(typeId);
    if (action.empty() || action.back() != '/')
        action += '/';
    action += methodName;
    return action;
}

std::ostream& Transport::sendRequest(const std::string& typeId, const std::string& methodName)
{
    tarvo_check_ptr(_pSession.get());
    Tarvo::Net::HTTPRequest request(Tarvo::Net::HTTPRequest::HTTP_POST, _target, Tarvo::Net::HTTPMessage::HTTP_1_1);
    request.setChunkedTransferEncoding(true);
    request.setContentType(CONTENT_TYPE);
    // Unquoted, as the peers of this transport expect; the listener ignores it.
    if (_soapMode)
        request.set(SOAPACTION, soapAction(typeId, methodName));
    return _pSession->sendRequest(request);
}

std::ostream& Transport::prepareExecuteOneWay(const std::string&, const std::string& typeId,
                                              const std::string& methodName)
{
    return sendRequest(typeId, methodName);
}

void Transport::doExecuteOneWay(const std::string&, const std::string&, const std::string&)
{
    tarvo_check_ptr(_pSession.get());
    Tarvo::Net::HTTPResponse response;
    std::istream& body = _pSession->receiveResponse(response);
    // Reading the body to its end leaves the connection ready for the next call.
    Tarvo::NullOutputStream null;
    Tarvo::StreamCopier::copyStream(body, null, 8192);
}

std::ostream& Transport::prepareExecute(const std::string&, const std::string& typeId, const std::string& methodName)
{
    return sendRequest(typeId, methodName);
}

void Transport::doExecute(const std::string&, const std::string&, const std::string&)
{
}

std::istream& Transport::endExecute(const std::string&, const std::string&, const std::string&)
{
    tarvo_check_ptr(_pSession.get());
    Tarvo::Net::HTTPResponse response;
    std::istream& body = _pSession->receiveResponse(response);
    // Our listener answers faults with 200 by default, other SOAP stacks (and
    // ours with standard faults) with 500: both
    // are documents for the deserializer. Anything else that is not 200 (a
    // proxy's error page, a server's own error text) would only give a parse
    // error about the wrong document, so it is reported by its status.
    if (response.getStatus() == Tarvo::Net::HTTPResponse::HTTP_OK)
        return body;

    const std::size_t limit = _deserializer.getMaxDocumentSize();
    std::string text;
    char buffer[8192];
    while (text.size() <= limit && body.read(buffer, sizeof(buffer)).gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(body.gcount()));
    const int status = static_cast<int>(response.getStatus());
    if (!isMessageDocument(text, _soapMode))
        throw Tarvo::Remoting::RemotingException("Unexpected HTTP reply",
                                                 Tarvo::NumberFormatter::format(status) + " " + response.getReason(),
                                                 status);
    // A document beyond the limit is passed on as read so far: the
    // deserializer refuses it by its size.
    _errorReply.clear();
    _errorReply.str(text);
    return _errorReply;
}

Serializer& Transport::getSerializer()
{
    return _serializer;
}

Deserializer& Transport::getDeserializer()
{
    return _deserializer;
}

} } } // namespace Tarvo::Remoting::Wrenlet
