/*
 * Checks how an HTTP response keeps its status and reason text in step. Setting both together, or
 * constructing with a status, looks up the standard reason unless one is given, while setting the
 * status alone changes only the number.
 */
#include "Tarvo/Net/HTTPResponse.h"

#include "TestSupport.h"

using namespace Tarvo::Net;

TEST(HTTPResponseTest, StatusAndReason)
{
    HTTPResponse response;
    EXPECT_EQ(HTTPResponse::HTTP_OK, response.getStatus());
    EXPECT_EQ("OK", response.getReason());
    EXPECT_EQ("HTTP/1.1", response.getVersion());

    response.setStatusAndReason(HTTPResponse::HTTP_NOT_FOUND);
    EXPECT_EQ(404, response.getStatus());
    EXPECT_EQ("Not Found", response.getReason());
    response.setStatusAndReason(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, "Broken");
    EXPECT_EQ("500 Broken", std::to_string(response.getStatus()) + " " + response.getReason());
    response.setStatus(HTTPResponse::HTTP_OK);
    EXPECT_EQ("Broken", response.getReason()); // setStatus leaves the reason

    // This constructor takes no reason, so the text is derived from the status.
    HTTPResponse versioned(HTTPMessage::HTTP_1_0, HTTPResponse::HTTP_SERVICE_UNAVAILABLE);
    EXPECT_EQ("HTTP/1.0 Service Unavailable", versioned.getVersion() + " " + versioned.getReason());
}

TEST(HTTPResponseTest, ReasonsForStatus)
{
    struct Case { int status; const char* reason; };
    for (const Case& c: {Case{100, "Continue"}, Case{200, "OK"}, Case{302, "Found"}, Case{400, "Bad Request"},
                         Case{404, "Not Found"}, Case{413, "Request Entity Too Large"},
                         Case{431, "Request Header Fields Too Large"}, Case{500, "Internal Server Error"},
                         Case{503, "Service Unavailable"}, Case{418, "???"}, Case{999, "???"}})
    {
        EXPECT_EQ(c.reason, HTTPResponse::getReasonForStatus(static_cast<HTTPResponse::HTTPStatus>(c.status)))
            << c.status;
    }
}
