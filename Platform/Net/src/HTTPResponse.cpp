/*
 * Adds a status and its reason phrase to the message. The two are set together: the phrase either
 * comes from the caller or is looked up from the status in a fixed table. Constructors that take
 * no version leave the choice to the base class, which uses HTTP/1.1. The status is never derived
 * from the phrase, so a caller's own wording has no effect on it.
 */
#include "Tarvo/Net/HTTPResponse.h"

#include <string>

namespace Tarvo {
namespace Net {

const std::string HTTPResponse::DATE("Date");
const std::string HTTPResponse::LOCATION("Location");

HTTPResponse::HTTPResponse(): _status(HTTP_OK), _reason(getReasonForStatus(HTTP_OK))
{
}

HTTPResponse::HTTPResponse(HTTPStatus status): _status(status), _reason(getReasonForStatus(status))
{
}

// The reason is stored as given, even if it is empty or differs from the usual phrase for the
// status.
HTTPResponse::HTTPResponse(HTTPStatus status, const std::string& reason): _status(status), _reason(reason)
{
}

HTTPResponse::HTTPResponse(const std::string& version, HTTPStatus status):
    HTTPMessage(version), _status(status), _reason(getReasonForStatus(status))
{
}

HTTPResponse::HTTPResponse(const std::string& version, HTTPStatus status, const std::string& reason):
    HTTPMessage(version), _status(status), _reason(reason)
{
}

HTTPResponse::~HTTPResponse() = default;

// Also replaces a reason the caller had chosen earlier, so that an old phrase can't stay beside a
// new status.
void HTTPResponse::setStatusAndReason(HTTPStatus status)
{
    _status = status;
    _reason = getReasonForStatus(status);
}

void HTTPResponse::setStatusAndReason(HTTPStatus status, const std::string& reason)
{
    _status = status;
    _reason = reason;
}

// Returns a reference to a string that lives until the program ends, so callers may keep it
// without a copy.
const std::string& HTTPResponse::getReasonForStatus(HTTPStatus status)
{
    // Built once, on the first call; the language makes that initialization thread-safe. The
    // switch below picks entries by position, so a phrase inserted in the middle shifts all later
    // indices, and those cases must change with it. For example, a new entry before "Not Found"
    // would move it from 15 to 16.
    static const std::string reasons[] = {
        "Continue", "Switching Protocols", "OK", "Created", "Accepted", "No Content",
        "Moved Permanently", "Found", "See Other", "Not Modified", "Temporary Redirect",
        "Permanent Redirect", "Bad Request", "Unauthorized", "Forbidden", "Not Found",
        "Method Not Allowed", "Request Timeout", "Length Required", "Request Entity Too Large",
        "Unsupported Media Type", "Expectation Failed", "Request Header Fields Too Large",
        "Internal Server Error", "Not Implemented", "Bad Gateway", "Service Unavailable",
        "Gateway Timeout", "HTTP Version Not Supported", "???"};
    // There is no default label, so a compiler can warn when an enumerator has no case. A new
    // status needs a phrase in the table and a case here.
    switch (status)
    {
    case HTTP_CONTINUE:                        return reasons[0];
    case HTTP_SWITCHING_PROTOCOLS:             return reasons[1];
    case HTTP_OK:                              return reasons[2];
    case HTTP_CREATED:                         return reasons[3];
    case HTTP_ACCEPTED:                        return reasons[4];
    case HTTP_NO_CONTENT:                      return reasons[5];
    case HTTP_MOVED_PERMANENTLY:               return reasons[6];
    case HTTP_FOUND:                           return reasons[7];
    case HTTP_SEE_OTHER:                       return reasons[8];
    case HTTP_NOT_MODIFIED:                    return reasons[9];
    case HTTP_TEMPORARY_REDIRECT:              return reasons[10];
    case HTTP_PERMANENT_REDIRECT:              return reasons[11];
    case HTTP_BAD_REQUEST:                     return reasons[12];
    case HTTP_UNAUTHORIZED:                    return reasons[13];
    case HTTP_FORBIDDEN:                       return reasons[14];
    case HTTP_NOT_FOUND:                       return reasons[15];
    case HTTP_METHOD_NOT_ALLOWED:              return reasons[16];
    case HTTP_REQUEST_TIMEOUT:                 return reasons[17];
    case HTTP_LENGTH_REQUIRED:                 return reasons[18];
    case HTTP_REQUEST_ENTITY_TOO_LARGE:        return reasons[19];
    case HTTP_UNSUPPORTED_MEDIA_TYPE:          return reasons[20];
    case HTTP_EXPECTATION_FAILED:              return reasons[21];
    case HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE: return reasons[22];
    case HTTP_INTERNAL_SERVER_ERROR:           return reasons[23];
    case HTTP_NOT_IMPLEMENTED:                 return reasons[24];
    case HTTP_BAD_GATEWAY:                     return reasons[25];
    case HTTP_SERVICE_UNAVAILABLE:             return reasons[26];
    case HTTP_GATEWAY_TIMEOUT:                 return reasons[27];
    case HTTP_VERSION_NOT_SUPPORTED:           return reasons[28];
    }
    return reasons[29];
}

} } // namespace Tarvo::Net
