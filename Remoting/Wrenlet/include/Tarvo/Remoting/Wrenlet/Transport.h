#ifndef Tarvo_Wrenlet_Transport_INCLUDED
#define Tarvo_Wrenlet_Transport_INCLUDED

#include "Tarvo/Remoting/Transport.h"
#include "Tarvo/Remoting/Wrenlet/Deserializer.h"
#include "Tarvo/Remoting/Wrenlet/Serializer.h"

#include <chrono>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

namespace Tarvo {
namespace Net {
class HTTPClientSession;
class HTTPRequest;
class HTTPResponse;
} // namespace Net

namespace Remoting {

class NameSpaceManager;

namespace Wrenlet {

/// The remoting framework's transport "soap": sends one call at a time to a
/// remote endpoint as an HTTP POST whose body is the document our Serializer
/// writes, and hands the reply body to our Deserializer.
///
/// A call goes connect(), prepareExecute() (sends the request header with the
/// SOAPAction and returns the request body stream, chunked), the serializer's
/// calls, doExecute(), endExecute() (returns the reply body), the
/// deserializer's calls. connect() takes "http", "https" and the framework's
/// "remoting"/"remotings" URIs; the latter become HTTP(S) here.
///
/// A reply whose status is not 200 is read as a fault only when its body is a
/// SOAP envelope (an exception document in plain mode); anything else, such as
/// the HTML error page of a proxy, throws RemotingException from endExecute()
/// with the status and reason, and the status as its code.
///
/// Each connect, read and write of a call may take up to the timeout, 60
/// seconds unless setTimeout() says otherwise (the HTTP session's default);
/// a server that accepts and never answers makes endExecute() throw the
/// foundation's TimeoutException after that time.
///
/// Fast Infoset is negotiated as JAX-WS clients do (setContentNegotiation()):
/// CN_NONE sends XML and asks for XML; CN_PESSIMISTIC sends XML that offers
/// Fast Infoset in its Accept header and switches to Fast Infoset requests
/// once a reply came as such; CN_OPTIMISTIC sends Fast Infoset from the first
/// request and, when the server answers 415, resends that request as XML and
/// stays with XML. A reply is read by its Content-Type, whatever was asked.
/// A Fast Infoset request is complete in memory before it is sent, with a
/// Content-Length, so that it can be sent again.
///
/// The listener also uses a Transport, only as the holder of a serializer and
/// a deserializer; it never connects.
///
/// Owns its session, serializer and deserializer. One call at a time: threads
/// that share a transport must serialize their calls.
class Transport: public Tarvo::Remoting::Transport
{
public:
    static const std::string ID;            ///< "soap": transport id, URI segment and request path prefix
    static const std::string CONTENT_TYPE;  ///< "text/xml; charset=utf-8": requests, replies and WSDL files
    static const std::string FASTINFOSET_CONTENT_TYPE; ///< "application/fastinfoset": SOAP 1.1 in Fast Infoset
    static const std::string FASTINFOSET_ACCEPT; ///< "application/fastinfoset, text/xml, multipart/related"
    static const std::string SERVER_ACCEPT; ///< "text/xml, application/fastinfoset": what a 415 names
    static const std::string SOAPACTION;    ///< "SOAPAction": request header naming the action
    static const std::string EXCEPTION_TAG; ///< "exception": document element of a plain-mode error
    static const std::string TYPE_TAG;      ///< "type": class name of the exception
    static const std::string MESSAGE_TAG;   ///< "message": display text of the exception

    /// How requests and replies are encoded (see the class comment).
    enum ContentNegotiation
    {
        CN_NONE,         ///< XML only
        CN_PESSIMISTIC,  ///< XML offering Fast Infoset, then Fast Infoset once the server answered so
        CN_OPTIMISTIC    ///< Fast Infoset, then XML after a 415
    };

    /// What a Content-Type names, by its media type (parameters ignored,
    /// case-insensitive): "text/xml" and no type at all are XML,
    /// "application/fastinfoset" Fast Infoset, everything else MEDIA_OTHER.
    enum MediaType
    {
        MEDIA_XML,
        MEDIA_FASTINFOSET,
        MEDIA_OTHER
    };
    static MediaType mediaType(const std::string& contentType);

    /// "none", "pessimistic", "optimistic"; anything else throws
    /// InvalidArgumentException.
    static ContentNegotiation parseContentNegotiation(const std::string& name);

    /// soapMode: SOAP envelopes, faults and the SOAPAction header (true) or
    /// plain documents (false); keepAlive: keep the HTTP connection between
    /// calls; the third flag is reserved and has no effect. faultInBody makes
    /// the serializer write standard SOAP 1.1 faults (see Serializer); only
    /// the server side writes faults.
    Transport(bool soapMode, bool keepAlive, bool reserved, bool faultInBody = false);
    ~Transport() override;

    /// The endpoint passed to connect(), unchanged; "" when not connected.
    const std::string& endPoint() const override;
    /// Creates the HTTP session for endPoint; does nothing when connected.
    /// Throws UnknownURISchemeException for a scheme without a session
    /// instantiator (TransportFactory::registerFactory() registers "http").
    void connect(const std::string& endPoint) override;
    /// Drops the session; does nothing when not connected.
    void disconnect() override;
    bool connected() const override;

    /// Sends the POST header and returns the stream for the request body.
    /// The first argument is not used: the target is that of endPoint().
    std::ostream& prepareExecuteOneWay(const std::string& uri, const std::string& typeId,
                                       const std::string& methodName) override;
    /// Receives the response and discards its body.
    void doExecuteOneWay(const std::string& uri, const std::string& typeId, const std::string& methodName) override;
    /// As prepareExecuteOneWay().
    std::ostream& prepareExecute(const std::string& uri, const std::string& typeId,
                                 const std::string& methodName) override;
    /// Nothing: the reply is read by endExecute().
    void doExecute(const std::string& uri, const std::string& typeId, const std::string& methodName) override;
    /// Receives the response and returns the stream of its body.
    std::istream& endExecute(const std::string& uri, const std::string& typeId,
                             const std::string& methodName) override;

    Serializer& getSerializer() override;
    Deserializer& getDeserializer() override;

    /// The time allowed for connecting and for each read and write of a
    /// call; applies to the current connection and to later ones.
    void setTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds getTimeout() const { return _timeout; }

    /// Starts the negotiation over: the next request is encoded as mode says.
    void setContentNegotiation(ContentNegotiation mode);
    ContentNegotiation getContentNegotiation() const { return _negotiation; }
    /// Whether the next request is sent as Fast Infoset.
    bool sendsFastInfoset() const { return _negotiation != CN_NONE && _sendFastInfoset; }

    bool soapMode() const { return _soapMode; }
    bool keepAlive() const { return _keepAlive; }

private:
    std::ostream& sendRequest(const std::string& typeId, const std::string& methodName);
    std::ostream& startRequest(bool fastInfoset, std::streamsize contentLength);
    std::istream& receiveResponse(Tarvo::Net::HTTPResponse& response);
    std::string soapAction(const std::string& typeId, const std::string& methodName) const;

    Tarvo::Remoting::NameSpaceManager*           _pNSManager; // not owned
    std::shared_ptr<Tarvo::Net::HTTPClientSession> _pSession; // empty when not connected
    Serializer                                   _serializer;
    Deserializer                                 _deserializer;
    std::string                                  _endPoint;
    bool                                         _soapMode;
    bool                                         _keepAlive;
    [[maybe_unused]] bool                        _reservedFlag; // kept, read by nothing: the flag is reserved
    std::chrono::milliseconds                    _timeout;
    std::string                                  _target;     // path, query and fragment of the endpoint
    std::istringstream                           _errorReply; // a non-200 SOAP reply, read ahead to be checked
    ContentNegotiation                           _negotiation;
    bool                                         _sendFastInfoset; // the negotiation's state: the next request is FI
    bool                                         _requestFastInfoset; // the request being written is FI
    std::string                                  _action;     // SOAPAction of the request being written
    std::ostringstream                           _requestBuffer; // a Fast Infoset request until it is sent
};

} } } // namespace Tarvo::Remoting::Wrenlet

#endif
