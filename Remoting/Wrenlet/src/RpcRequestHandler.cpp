#include "Tarvo/Remoting/Wrenlet/RpcRequestHandler.h"

#include "InPlaceStreamBuf.h"

#include "Tarvo/Exception.h"
#include "Tarvo/Net/HTTPMessage.h"
#include "Tarvo/Net/HTTPResponse.h"
#include "Tarvo/Net/HTTPServerParams.h"
#include "Tarvo/Net/HTTPServerRequest.h"
#include "Tarvo/Net/HTTPServerResponse.h"
#include "Tarvo/Remoting/ORB.h"
#include "Tarvo/Remoting/RemotingException.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

namespace {

// A Transport (or a thread's call streams) that read a large request keeps
// the memory of its document; it is not kept for the next request. Below
// this, a thread serving calls of some tens of KB reuses their memory: given
// back, it came back as some 80 page faults for each 64 KB echo.
const std::size_t MAX_KEPT_REQUEST = 256 * 1024;

const std::string EMPTY_ACCEPT;

/// Passes what is written on to a stream in blocks, but keeps flushes from
/// reaching it. The serializer flushes at the end of its document; held back,
/// the last block leaves together with the end of the chunked body when the
/// handler returns: one write instead of two for a small reply.
class HeldFlushBuf: public std::streambuf
{
public:
    HeldFlushBuf() { setp(_buffer, _buffer + sizeof(_buffer)); }

    /// Starts passing to ostr, dropping anything held for another stream.
    void start(std::ostream& ostr)
    {
        _pOstr = &ostr;
        setp(_buffer, _buffer + sizeof(_buffer));
    }

    /// Hands what is held on to the stream, without flushing it.
    void release() { pass(); }

protected:
    int_type overflow(int_type c) override
    {
        pass();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
        {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return 0; }

private:
    void pass()
    {
        const std::streamsize count = pptr() - pbase();
        setp(_buffer, _buffer + sizeof(_buffer));
        if (count > 0)
            _pOstr->write(_buffer, count);
    }

    std::ostream* _pOstr = nullptr; // not owned
    char _buffer[8192];
};

/// Appends what is written to a string: a reply complete in memory before
/// its header goes out, in memory the thread keeps.
class StringAppendBuf: public std::streambuf
{
public:
    explicit StringAppendBuf(std::string& text): _text(text) {}

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            _text.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        _text.append(s, static_cast<std::size_t>(n));
        return n;
    }

private:
    std::string& _text;
};

// The streams of a call, kept by each thread for its next calls: building
// them costs more than a small call. One call at a time uses them.
struct CallStreams
{
    CallStreams()
    {
        reply.exceptions(std::ios::badbit);  // a broken connection ends the request
    }

    std::string  body;
    std::istream request{nullptr};
    HeldFlushBuf held;
    std::ostream reply{&held};
    std::string     wholeReply;              // a reply sent once it is complete
    StringAppendBuf wholeReplyBuf{wholeReply};
    std::ostream    whole{&wholeReplyBuf};
    bool         inUse = false;
};

thread_local CallStreams threadCallStreams;

// A handler serves one request, but building its Transport (serializer,
// deserializer, their XML writer and parser) costs more than a small call.
// Each thread keeps the Transports of its finished handlers for the next
// ones with the same flags; the ORB resets the serializer and deserializer
// before every message, so nothing of one request reaches the next.
class SpareTransports
{
public:
    std::unique_ptr<Transport> take(bool soapMode, bool keepAlive, bool faultInBody)
    {
        for (auto it = _spares.begin(); it != _spares.end(); ++it)
        {
            if (it->soapMode == soapMode && it->keepAlive == keepAlive && it->faultInBody == faultInBody)
            {
                std::unique_ptr<Transport> ptrTransport = std::move(it->ptrTransport);
                _spares.erase(it);
                return ptrTransport;
            }
        }
        return std::unique_ptr<Transport>(new Transport(soapMode, keepAlive, false, faultInBody));
    }

    void keep(std::unique_ptr<Transport> ptrTransport, bool soapMode, bool keepAlive, bool faultInBody) noexcept
    {
        if (_spares.size() >= MAX_SPARES)
            return;
        try
        {
            _spares.push_back(Spare{std::move(ptrTransport), soapMode, keepAlive, faultInBody});
        }
        catch (...)
        {
            // Not kept: it is destroyed here.
        }
    }

private:
    // A thread rarely needs more than one; the flags differ only between listeners.
    static const std::size_t MAX_SPARES = 4;

    struct Spare
    {
        std::unique_ptr<Transport> ptrTransport;
        bool soapMode;
        bool keepAlive;
        bool faultInBody;
    };

    std::vector<Spare> _spares;
};

thread_local SpareTransports spareTransports;


} // namespace

RpcRequestHandler::RpcRequestHandler(bool soapMode, bool keepAlive, bool faultInBody):
    _ptrTransport(spareTransports.take(soapMode, keepAlive, faultInBody)),
    _soapMode(soapMode),
    _keepAlive(keepAlive),
    _faultInBody(faultInBody)
{
}

RpcRequestHandler::~RpcRequestHandler()
{
    if (_keep)
        spareTransports.keep(std::move(_ptrTransport), _soapMode, _keepAlive, _faultInBody);
}

void RpcRequestHandler::handleRequest(Tarvo::Net::HTTPServerRequest& request, Tarvo::Net::HTTPServerResponse& response)
{
    Tarvo::Remoting::ORB& orb = Tarvo::Remoting::ORB::instance();
    const std::string& uri = request.getURI();
    _keep = false; // until the request has been served

    // The Content-Type picks the reader; a body we cannot read is refused
    // before it is read, and its connection ends with the reply.
    const Transport::MediaType requestType = Transport::mediaType(request.getContentType());
    if (requestType == Transport::MEDIA_OTHER)
    {
        response.setStatusAndReason(Tarvo::Net::HTTPResponse::HTTP_UNSUPPORTED_MEDIA_TYPE);
        response.set("Accept", Transport::SERVER_ACCEPT);
        response.setKeepAlive(false);
        response.setContentLength(0);
        response.send();
        _keep = true;
        return;
    }
    const bool fiRequest = requestType == Transport::MEDIA_FASTINFOSET;
    // An XML client offers to read Fast Infoset by naming it in Accept.
    const bool fiReply = fiRequest
                         || request.get("Accept", EMPTY_ACCEPT).find(Transport::FASTINFOSET_CONTENT_TYPE)
                                != std::string::npos;
    _ptrTransport->getDeserializer().setFastInfoset(fiRequest);
    _ptrTransport->getSerializer().setFastInfoset(fiReply);

    const std::uint64_t maxBody = request.serverParams().getMaxBodySize();
    _ptrTransport->getDeserializer().setMaxDocumentSize(static_cast<std::size_t>(
        std::min<std::uint64_t>(maxBody, std::numeric_limits<std::size_t>::max())));

    // The ORB turns every failure while reading into a fault, and in HTTP/1.1
    // the 200 header goes out before the call: the body is read here first,
    // so that an oversized, late or broken one throws from the request stream
    // while the server can still answer with its status for that.
    std::unique_ptr<CallStreams> ptrOwnStreams;
    CallStreams* pStreams = &threadCallStreams;
    if (pStreams->inUse)
    {
        ptrOwnStreams.reset(new CallStreams);
        pStreams = ptrOwnStreams.get();
    }
    struct InUse
    {
        CallStreams& streams;
        explicit InUse(CallStreams& s): streams(s) { streams.inUse = true; }
        ~InUse()
        {
            streams.inUse = false;
            streams.request.rdbuf(nullptr);
            if (streams.body.capacity() > MAX_KEPT_REQUEST)
                std::string().swap(streams.body);
            if (streams.wholeReply.capacity() > MAX_KEPT_REQUEST)
                std::string().swap(streams.wholeReply);
        }
    } inUse(*pStreams);

    std::string& body = pStreams->body;
    body.clear();
    {
        std::istream& in = request.stream();
        char buffer[8192];
        while (in.read(buffer, sizeof(buffer)).gcount() > 0)
            body.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    // The deserializer parses the body where it is.
    InPlaceStreamBuf bodyBuf(body.data(), body.size());
    std::istream& requestBody = pStreams->request;
    requestBody.rdbuf(&bodyBuf);

    response.setContentType(fiReply ? Transport::FASTINFOSET_CONTENT_TYPE : Transport::CONTENT_TYPE);
    // A Fast Infoset fault is always standard: inside Body, with status 500.
    const bool standardFaults = _faultInBody || fiReply;
    if (request.getVersion() != Tarvo::Net::HTTPMessage::HTTP_1_0 && !standardFaults)
    {
        response.setChunkedTransferEncoding(true);
        std::ostream& responseBody = response.send();
        // The header goes out before the call's reply: with it when the call
        // is quick, on its own within about a millisecond when it is not.
        responseBody.flush();
        std::ostream& replyBody = pStreams->reply;
        replyBody.clear();
        pStreams->held.start(responseBody);
        if (!orb.invoke(uri, requestBody, replyBody, *_ptrTransport))
            writeUnknownObject(replyBody, uri);
        pStreams->held.release();
    }
    else
    {
        // The whole reply is known before its header: HTTP/1.0 needs its
        // length, standard faults their status.
        std::string& text = pStreams->wholeReply;
        text.clear();
        std::ostream& reply = pStreams->whole;
        reply.clear();
        bool fault = false;
        try
        {
            if (orb.invoke(uri, requestBody, reply, *_ptrTransport))
                fault = _ptrTransport->getSerializer().faultWritten();
            else
            {
                writeUnknownObject(reply, uri);
                fault = true;
            }
        }
        catch (Tarvo::Exception& exc)
        {
            // Writing the result failed (a type's own serializer threw):
            // nothing has gone out, so the caller still gets a fault.
            text.clear();
            _ptrTransport->getSerializer().reset();
            _ptrTransport->getSerializer().serializeError(reply, "", exc);
            fault = true;
        }
        if (fault && standardFaults)
            response.setStatusAndReason(Tarvo::Net::HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
        response.sendBuffer(text.data(), text.size());
    }
    _keep = body.size() <= MAX_KEPT_REQUEST;
}

void RpcRequestHandler::writeUnknownObject(std::ostream& ostr, const std::string& uri)
{
    Tarvo::Remoting::UnknownObjectException exc("Object not found", uri, 0);
    Serializer& serializer = _ptrTransport->getSerializer();
    serializer.reset();
    serializer.setProperty(Serializer::PROP_REQUEST_FAULT, "true");  // the caller named no object of ours
    serializer.serializeError(ostr, "", exc);
}

} } } // namespace Tarvo::Remoting::Wrenlet
