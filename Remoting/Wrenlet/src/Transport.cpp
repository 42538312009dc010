/*
 * Carries remote calls to a server as HTTP POST requests and hands the replies to the
 * deserializer. After connect(), a prepare method returns the stream the call is written to;
 * doExecuteOneWay() or endExecute() then collects the reply. An XML call streams straight into the
 * session, while a Fast Infoset call is buffered first so that it can be repeated as XML if the
 * server answers 415. The negotiation mode and what replies reveal about the server decide the
 * encoding of later requests.
 */
#include "Tarvo/Remoting/Wrenlet/Transport.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/Converter.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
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
#include "Tarvo/String.h"
#include "Tarvo/URI.h"
#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"

#include <sstream>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

const std::string Transport::ID("soap");
const std::string Transport::CONTENT_TYPE("text/xml; charset=utf-8");
// Must stay lower case: mediaType() compares it with a lower-cased header value.
const std::string Transport::FASTINFOSET_CONTENT_TYPE("application/fastinfoset");
const std::string Transport::FASTINFOSET_ACCEPT("application/fastinfoset, text/xml, multipart/related");
const std::string Transport::SERVER_ACCEPT("text/xml, application/fastinfoset");
const std::string Transport::SOAPACTION("SOAPAction");
const std::string Transport::EXCEPTION_TAG("exception");
const std::string Transport::TYPE_TAG("type");
const std::string Transport::MESSAGE_TAG("message");

namespace {

/// Notes the name of the document element, then stops the parse.
class RootElementProbe: public Tarvo::XML::ContentHandler
{
public:
    // Not derived from Tarvo::Exception, so isMessageDocument() can tell "element seen" from
    // "parse failed" by the catch clause.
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
        // Leaving by exception means the rest of the text is not parsed, so a document cut off
        // after its first start tag still passes the probe.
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
bool isMessageDocument(const std::string& text, bool soapMode, bool fastInfoset)
{
    RootElementProbe probe;
    Tarvo::XML::SAXParser xmlParser;
    Tarvo::FastInfoset::FastInfosetParser fiParser(Tarvo::FastInfoset::DocumentVocabulary::VOC_VECTOR);
    // The cast gives both arms of the conditional a common type; without it the two parser classes
    // would not combine.
    Tarvo::XML::XMLReader& parser = fastInfoset ? static_cast<Tarvo::XML::XMLReader&>(fiParser) : xmlParser;
    // SOAP mode needs the namespace URI and local name. Plain mode turns namespace handling off,
    // and the element name may then arrive as the qualified name alone.
    if (!fastInfoset)
        xmlParser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACES, soapMode);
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
    // The prefix is left out of the test, since a peer may bind any prefix to the SOAP namespace.
    if (soapMode)
        return probe.uri == Serializer::SOAPNAMESPACE && probe.localName == Serializer::ENVELOPE;
    return probe.qname == Transport::EXCEPTION_TAG || probe.localName == Transport::EXCEPTION_TAG;
}

} // namespace

// Cuts off parameters, trims blanks and lower-cases the rest. " Text/XML ; charset=utf-8" ends at
// 10, is trimmed to the range 1 to 9 and gives "text/xml", thus MEDIA_XML. A blank type counts as
// XML too; multipart/related gives MEDIA_OTHER.
Transport::MediaType Transport::mediaType(const std::string& contentType)
{
    std::size_t end = contentType.find(';');
    if (end == std::string::npos)
        end = contentType.size();
    std::size_t begin = 0;
    // The begin < end test stops an all-blank type at its end, which leaves an empty substring.
    while (begin < end && (contentType[begin] == ' ' || contentType[begin] == '\t'))
        ++begin;
    while (end > begin && (contentType[end - 1] == ' ' || contentType[end - 1] == '\t'))
        --end;
    // Media types are case-insensitive.
    const std::string type = Tarvo::toLower(contentType.substr(begin, end - begin));
    if (type.empty() || type == "text/xml")
        return MEDIA_XML;
    if (type == FASTINFOSET_CONTENT_TYPE)
        return MEDIA_FASTINFOSET;
    return MEDIA_OTHER;
}

// Matches exactly and case-sensitively: "none" is accepted, "None" throws.
Transport::ContentNegotiation Transport::parseContentNegotiation(const std::string& name)
{
    if (name == "none")
        return CN_NONE;
    if (name == "pessimistic")
        return CN_PESSIMISTIC;
    if (name == "optimistic")
        return CN_OPTIMISTIC;
    throw Tarvo::InvalidArgumentException("Unknown content negotiation", name);
}

Transport::Transport(bool soapMode, bool keepAlive, bool reserved, bool faultInBody):
    _pNSManager(&Tarvo::Remoting::NameSpaceManager::instance()),
    _serializer(soapMode, false, faultInBody),
    _deserializer(soapMode),
    _soapMode(soapMode),
    _keepAlive(keepAlive),
    _reservedFlag(reserved),
    _timeout(Tarvo::Net::HTTPClientSession::DEFAULT_TIMEOUT),
    _negotiation(CN_NONE),
    _sendFastInfoset(false),
    _requestFastInfoset(false)
{
}

// Optimistic mode starts with Fast Infoset at once; pessimistic mode starts with XML and switches
// after a Fast Infoset reply. Calling this again discards what earlier replies have taught.
void Transport::setContentNegotiation(ContentNegotiation mode)
{
    _negotiation = mode;
    _sendFastInfoset = mode == CN_OPTIMISTIC;
}

Transport::~Transport() = default;

const std::string& Transport::endPoint() const
{
    return _endPoint;
}

void Transport::connect(const std::string& endPoint)
{
    // While a session exists, even a different end point is ignored; call disconnect() first to
    // change servers.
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
    // An HTTP request line needs a target, so an end point with no path asks for "/".
    if (_target.empty())
        _target = "/";
    // Keeps the caller's spelling, with the scheme as it was before the rewriting above.
    _endPoint = endPoint;
    // Assigned last because connected() tests just this pointer: if an earlier step throws, the
    // transport still counts as disconnected.
    _pSession = pSession;
}

// Does nothing when not connected. The negotiation state is kept and carries over to the next
// connect().
void Transport::disconnect()
{
    if (!_pSession)
        return;
    _pSession.reset();
    _endPoint.clear();
    _target.clear();
}

// Stored for sessions connect() creates later, and applied at once to an open one.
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
    // The empty test comes first because back() on an empty string is undefined. "urn:demo" and
    // "urn:demo/" with method "add" both give "urn:demo/add"; an empty namespace gives "/add".
    if (action.empty() || action.back() != '/')
        action += '/';
    action += methodName;
    return action;
}

std::ostream& Transport::startRequest(bool fastInfoset, std::streamsize contentLength)
{
    Tarvo::Net::HTTPRequest request(Tarvo::Net::HTTPRequest::HTTP_POST, _target, Tarvo::Net::HTTPMessage::HTTP_1_1);
    // A negative length means the size is not known yet, so the body goes out in chunks; zero is a
    // real length.
    if (contentLength < 0)
        request.setChunkedTransferEncoding(true);
    else
        request.setContentLength(contentLength);
    request.setContentType(fastInfoset ? FASTINFOSET_CONTENT_TYPE : CONTENT_TYPE);
    // Every request of a negotiating client offers Fast Infoset, as JAX-WS's do.
    if (_negotiation != CN_NONE)
        request.set("Accept", FASTINFOSET_ACCEPT);
    // Unquoted, as the peers of this transport expect; the listener ignores it.
    if (_soapMode)
        request.set(SOAPACTION, _action);
    return _pSession->sendRequest(request);
}

std::ostream& Transport::sendRequest(const std::string& typeId, const std::string& methodName)
{
    tarvo_check_ptr(_pSession.get());
    if (_soapMode)
        _action = soapAction(typeId, methodName);
    // Fixed here for the whole call, so that the serializer, the content type and
    // receiveResponse() agree on the encoding.
    _requestFastInfoset = sendsFastInfoset();
    _serializer.setFastInfoset(_requestFastInfoset);
    if (!_requestFastInfoset)
        return startRequest(false, -1);
    // Kept until the reply says whether the server reads it.
    _requestBuffer.str(std::string());
    // str() replaces the text but not the error flags; a flag left from an earlier call would make
    // writes fail.
    _requestBuffer.clear();
    return _requestBuffer;
}

// An XML request has already been written to the session, so just its reply is fetched. A Fast
// Infoset request is first sent here, with its length known, and may go out twice.
std::istream& Transport::receiveResponse(Tarvo::Net::HTTPResponse& response)
{
    if (!_requestFastInfoset)
        return _pSession->receiveResponse(response);
    const std::string request = _requestBuffer.str();
    _requestBuffer.str(std::string());
    startRequest(true, static_cast<std::streamsize>(request.size())).write(request.data(),
                                                                           static_cast<std::streamsize>(request.size()));
    std::istream& body = _pSession->receiveResponse(response);
    if (response.getStatus() != Tarvo::Net::HTTPResponse::HTTP_UNSUPPORTED_MEDIA_TYPE)
        return body;

    // The server reads no Fast Infoset: this request goes again as XML, and
    // so do the later ones.
    Tarvo::NullOutputStream null;
    // The refusal must be read to its end before the same session can carry the second request.
    Tarvo::StreamCopier::copyStream(body, null, 8192);
    _sendFastInfoset = false;
    _requestFastInfoset = false;
    std::istringstream fiText(request);
    std::ostringstream xmlText;
    Tarvo::FastInfoset::Converter::convertToXML(fiText, xmlText, 0);
    const std::string xml = xmlText.str();
    startRequest(false, static_cast<std::streamsize>(xml.size())).write(xml.data(),
                                                                       static_cast<std::streamsize>(xml.size()));
    // A fresh object keeps headers of the refusal, such as its Content-Type, from being taken for
    // those of the second reply.
    response = Tarvo::Net::HTTPResponse();
    return _pSession->receiveResponse(response);
}

std::ostream& Transport::prepareExecuteOneWay(const std::string&, const std::string& typeId,
                                              const std::string& methodName)
{
    return sendRequest(typeId, methodName);
}

// One-way means no result is handed back, yet the HTTP reply is still awaited; a buffered Fast
// Infoset request leaves only at this point.
void Transport::doExecuteOneWay(const std::string&, const std::string&, const std::string&)
{
    tarvo_check_ptr(_pSession.get());
    Tarvo::Net::HTTPResponse response;
    std::istream& body = receiveResponse(response);
    // Reading the body to its end leaves the connection ready for the next call.
    Tarvo::NullOutputStream null;
    Tarvo::StreamCopier::copyStream(body, null, 8192);
}

std::ostream& Transport::prepareExecute(const std::string&, const std::string& typeId, const std::string& methodName)
{
    return sendRequest(typeId, methodName);
}

// Empty because endExecute() both completes the request and fetches the reply.
void Transport::doExecute(const std::string&, const std::string&, const std::string&)
{
}

// The returned stream belongs to the session or to this object, so read it before starting the
// next call.
std::istream& Transport::endExecute(const std::string&, const std::string&, const std::string&)
{
    tarvo_check_ptr(_pSession.get());
    Tarvo::Net::HTTPResponse response;
    std::istream& body = receiveResponse(response);
    // The reply is read as what it says it is, whatever the request asked for.
    const bool fiReply = response.has("Content-Type") && mediaType(response.getContentType()) == MEDIA_FASTINFOSET;
    // Set for every reply, since the deserializer would otherwise keep the format of the previous
    // one.
    _deserializer.setFastInfoset(fiReply);
    if (fiReply && _negotiation == CN_PESSIMISTIC)
        _sendFastInfoset = true;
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
    // The size is tested before each read, so text can pass the limit by up to one buffer: with a
    // limit of 10000, a long body stops at 16384. A short last read sets the stream's fail state
    // but still has a gcount() to append.
    while (text.size() <= limit && body.read(buffer, sizeof(buffer)).gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(body.gcount()));
    const int status = static_cast<int>(response.getStatus());
    // A 500 holding a SOAP envelope gets through in SOAP mode; a 502 with an HTML page throws with
    // "502", the reason text and code 502.
    if (!isMessageDocument(text, _soapMode, fiReply))
        throw Tarvo::Remoting::RemotingException("Unexpected HTTP reply",
                                                 Tarvo::NumberFormatter::format(status) + " " + response.getReason(),
                                                 status);
    // A document beyond the limit is passed on as read so far: the
    // deserializer refuses it by its size.
    _errorReply.clear();
    // Held in a member because the caller reads the returned stream after the local text is gone.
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
