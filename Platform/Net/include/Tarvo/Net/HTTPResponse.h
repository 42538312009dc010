/*
 * Adds a status code and a reason phrase to the version and header fields that HTTPMessage keeps.
 * The two are stored separately and nothing ties them together: a caller changes either one alone,
 * or both in one call through setStatusAndReason. HTTPServerResponse builds on this class, so a
 * handler fills in these same members before it calls send().
 */
#ifndef Tarvo_Net_HTTPResponse_INCLUDED
#define Tarvo_Net_HTTPResponse_INCLUDED

#include "Tarvo/Net/HTTPMessage.h"

namespace Tarvo {
namespace Net {

/// An HTTP response header: status code, reason phrase and the message fields.
class HTTPResponse: public HTTPMessage
{
public:
    // A fixed underlying type: a peer may send any three-digit code.
    enum HTTPStatus: int
    {
        // The list names only some codes. A value such as 418, cast from int, is still a valid
        // HTTPStatus, so a switch over it needs a default branch.
        HTTP_CONTINUE                        = 100,
        HTTP_SWITCHING_PROTOCOLS             = 101,
        HTTP_OK                              = 200,
        HTTP_CREATED                         = 201,
        HTTP_ACCEPTED                        = 202,
        HTTP_NO_CONTENT                      = 204,
        HTTP_MOVED_PERMANENTLY               = 301,
        HTTP_FOUND                           = 302,
        HTTP_SEE_OTHER                       = 303,
        HTTP_NOT_MODIFIED                    = 304,
        HTTP_TEMPORARY_REDIRECT              = 307,
        HTTP_PERMANENT_REDIRECT              = 308,
        HTTP_BAD_REQUEST                     = 400,
        HTTP_UNAUTHORIZED                    = 401,
        HTTP_FORBIDDEN                       = 403,
        HTTP_NOT_FOUND                       = 404,
        HTTP_METHOD_NOT_ALLOWED              = 405,
        HTTP_REQUEST_TIMEOUT                 = 408,
        HTTP_LENGTH_REQUIRED                 = 411,
        HTTP_REQUEST_ENTITY_TOO_LARGE        = 413,
        HTTP_UNSUPPORTED_MEDIA_TYPE          = 415,
        HTTP_EXPECTATION_FAILED              = 417,
        HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE = 431,
        HTTP_INTERNAL_SERVER_ERROR           = 500,
        HTTP_NOT_IMPLEMENTED                 = 501,
        HTTP_BAD_GATEWAY                     = 502,
        HTTP_SERVICE_UNAVAILABLE             = 503,
        HTTP_GATEWAY_TIMEOUT                 = 504,
        HTTP_VERSION_NOT_SUPPORTED           = 505
    };

    static const std::string DATE;     // "Date"
    static const std::string LOCATION; // "Location"

    /// 200 OK, HTTP/1.1.
    HTTPResponse();
    explicit HTTPResponse(HTTPStatus status);
    HTTPResponse(HTTPStatus status, const std::string& reason);
    HTTPResponse(const std::string& version, HTTPStatus status);
    HTTPResponse(const std::string& version, HTTPStatus status, const std::string& reason);
    ~HTTPResponse() override;

    // The base class keeps its copy operations protected, so copying is opened here for whole
    // responses. Declaring them also suppresses the implicit moves: std::move on a response copies
    // it.
    HTTPResponse(const HTTPResponse&) = default;
    HTTPResponse& operator=(const HTTPResponse&) = default;

    /// Sets the status and leaves the reason.
    void setStatus(HTTPStatus status) noexcept { _status = status; }
    HTTPStatus getStatus() const noexcept { return _status; }

    // Leaves the code alone. Call it after setStatusAndReason(status), which would otherwise
    // replace a custom phrase with the standard one.
    void setReason(const std::string& reason) { _reason = reason; }
    const std::string& getReason() const noexcept { return _reason; }

    /// Sets the status with its standard reason phrase.
    void setStatusAndReason(HTTPStatus status);
    void setStatusAndReason(HTTPStatus status, const std::string& reason);

    /// The standard reason phrase ("OK", "Not Found"); "???" for a code
    /// without one.
    static const std::string& getReasonForStatus(HTTPStatus status);

private:
    HTTPStatus  _status;
    // Can disagree with _status: a default response given setStatus(HTTP_NOT_FOUND) holds 404 but
    // still "OK" here.
    std::string _reason;
};

} } // namespace Tarvo::Net

#endif
