#include "Tarvo/Remoting/Wrenlet/RpcRequestHandler.h"

#include "Tarvo/Net/HTTPMessage.h"
#include "Tarvo/Net/HTTPServerParams.h"
#include "Tarvo/Net/HTTPServerRequest.h"
#include "Tarvo/Net/HTTPServerResponse.h"
#include "Tarvo/Remoting/ORB.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/StreamCopier.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

namespace {

/// Passes what is written on to a stream in blocks, but keeps flushes from
/// reaching it. The serializer flushes at the end of its document; held back,
/// the last block leaves together with the end of the chunked body when the
/// handler returns: one write instead of two for a small reply.
class HeldFlushBuf: public std::streambuf
{
public:
    explicit HeldFlushBuf(std::ostream& ostr): _ostr(ostr) { setp(_buffer, _buffer + sizeof(_buffer)); }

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
        _ostr.write(pbase(), pptr() - pbase());
        setp(_buffer, _buffer + sizeof(_buffer));
    }

    std::ostream& _ostr;
    char _buffer[8192];
};

} // namespace

RpcRequestHandler::RpcRequestHandler(bool soapMode, bool keepAlive, bool faultInBody):
    _transport(soapMode, keepAlive, false, faultInBody)
{
}

RpcRequestHandler::~RpcRequestHandler() = default;

void RpcRequestHandler::handleRequest(Tarvo::Net::HTTPServerRequest& request, Tarvo::Net::HTTPServerResponse& response)
{
    Tarvo::Remoting::ORB& orb = Tarvo::Remoting::ORB::instance();
    const std::string& uri = request.getURI();

    const std::uint64_t maxBody = request.serverParams().getMaxBodySize();
    _transport.getDeserializer().setMaxDocumentSize(static_cast<std::size_t>(
        std::min<std::uint64_t>(maxBody, std::numeric_limits<std::size_t>::max())));

    // The ORB turns every failure while reading into a fault, and in HTTP/1.1
    // the 200 header goes out before the call: the body is read here first,
    // so that an oversized, late or broken one throws from the request stream
    // while the server can still answer with its status for that.
    std::string body;
    {
        std::istream& in = request.stream();
        char buffer[8192];
        while (in.read(buffer, sizeof(buffer)).gcount() > 0)
            body.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    std::istringstream requestBody(body);

    response.setContentType(Transport::CONTENT_TYPE);
    if (request.getVersion() != Tarvo::Net::HTTPMessage::HTTP_1_0)
    {
        response.setChunkedTransferEncoding(true);
        std::ostream& responseBody = response.send();
        // The header goes out now, before the call runs.
        responseBody.flush();
        HeldFlushBuf held(responseBody);
        std::ostream replyBody(&held);
        replyBody.exceptions(std::ios::badbit);  // a broken connection ends the request
        if (!orb.invoke(uri, requestBody, replyBody, _transport))
            writeUnknownObject(replyBody, uri);
        held.release();
    }
    else
    {
        std::ostringstream reply;
        if (!orb.invoke(uri, requestBody, reply, _transport))
            writeUnknownObject(reply, uri);
        const std::string text = reply.str();
        response.setContentLength(static_cast<std::streamsize>(text.size()));
        std::ostream& replyBody = response.send();
        std::istringstream replyText(text);
        Tarvo::StreamCopier::copyStream(replyText, replyBody, 8192);
    }
}

void RpcRequestHandler::writeUnknownObject(std::ostream& ostr, const std::string& uri)
{
    Tarvo::Remoting::UnknownObjectException exc("Object not found", uri, 0);
    _transport.getSerializer().serializeError(ostr, "", exc);
}

} } } // namespace Tarvo::Remoting::Wrenlet
