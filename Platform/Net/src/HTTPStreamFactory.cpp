/*
 * Opens http URIs as input streams by sending GET requests and following redirects. Each hop in
 * open() uses a new session; the one that brings a 200 reply moves into the returned stream, which
 * reads from it. Any other final status becomes an HTTPException.
 */
#include "Tarvo/Net/HTTPStreamFactory.h"

#include "Tarvo/Net/HTTPClientSession.h"
#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Net/HTTPResponse.h"
#include "Tarvo/Net/NetException.h"
#include "Tarvo/URI.h"

#include <memory>

namespace Tarvo {
namespace Net {

const int HTTPStreamFactory::MAX_REDIRECTS = 5;

namespace {

// The response body; owns the session it is read from.
class HTTPResponseStream: public std::istream
{
public:
    // Shares the stream buffer of the session's body stream, so the session has to live as long as
    // this stream.
    HTTPResponseStream(std::unique_ptr<HTTPClientSession> ptrSession, std::istream& body):
        std::istream(body.rdbuf()), _ptrSession(std::move(ptrSession))
    {
        // A std::istream catches what its buffer throws and only sets badbit. With this mask the
        // exception reaches the reader, who could otherwise take a broken connection for the end
        // of the body.
        exceptions(std::ios::badbit);
    }

private:
    std::unique_ptr<HTTPClientSession> _ptrSession;
};

// Other 3xx codes, such as 304, are not followed and end in the exception of open().
bool isRedirect(HTTPResponse::HTTPStatus status)
{
    return status == HTTPResponse::HTTP_MOVED_PERMANENTLY || status == HTTPResponse::HTTP_FOUND
        || status == HTTPResponse::HTTP_SEE_OTHER || status == HTTPResponse::HTTP_TEMPORARY_REDIRECT
        || status == HTTPResponse::HTTP_PERMANENT_REDIRECT;
}

} // namespace

HTTPStreamFactory::HTTPStreamFactory(std::chrono::milliseconds timeout): _timeout(timeout)
{
}

HTTPStreamFactory::~HTTPStreamFactory() = default;

std::istream* HTTPStreamFactory::open(const Tarvo::URI& uri)
{
    Tarvo::URI current(uri);
    for (int redirects = 0;; ++redirects)
    {
        // Checked on every hop, so a redirect to https throws here instead of going out
        // unencrypted.
        if (current.getScheme() != "http")
            throw UnknownURISchemeException(current.getScheme(), current.toString());
        std::unique_ptr<HTTPClientSession> ptrSession(new HTTPClientSession(current.getHost(), current.getPort()));
        ptrSession->setTimeout(_timeout);
        // The fragment stays with the client.
        std::string target = current.getRawPath().empty() ? std::string("/") : current.getRawPath();
        if (!current.getRawQuery().empty())
            target.append("?").append(current.getRawQuery());
        HTTPRequest request(HTTPRequest::HTTP_GET, target, HTTPMessage::HTTP_1_1);
        ptrSession->sendRequest(request);
        HTTPResponse response;
        std::istream& body = ptrSession->receiveResponse(response);
        if (response.getStatus() == HTTPResponse::HTTP_OK)
            return new HTTPResponseStream(std::move(ptrSession), body);
        // With a limit of 5, redirects 0 to 4 are followed, so at most six requests go out. A
        // sixth redirect falls through to the throw, as does one without a Location.
        if (isRedirect(response.getStatus()) && response.has(HTTPResponse::LOCATION) && redirects < MAX_REDIRECTS)
        {
            // The base is the URI just asked, not the first one, so a relative Location counts
            // from the latest hop.
            current = Tarvo::URI(current, response.get(HTTPResponse::LOCATION));
            continue;
        }
        // Names the URI the caller passed, which may differ from the one that gave this status.
        throw HTTPException(std::to_string(static_cast<int>(response.getStatus())) + " " + response.getReason(),
                            uri.toString());
    }
}

void HTTPStreamFactory::registerFactory()
{
    Tarvo::URIStreamOpener::defaultOpener().registerStreamFactory("http", new HTTPStreamFactory);
}

void HTTPStreamFactory::unregisterFactory()
{
    Tarvo::URIStreamOpener& opener = Tarvo::URIStreamOpener::defaultOpener();
    if (opener.supportsScheme("http"))
        opener.unregisterStreamFactory("http");
}

} } // namespace Tarvo::Net
