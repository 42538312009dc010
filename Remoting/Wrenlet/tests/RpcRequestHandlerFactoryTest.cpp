// Routing of the listener's requests, seen from a client.

#include "Tarvo/Remoting/Wrenlet/RpcRequestHandlerFactory.h"

#include "HTTPTestSupport.h"
#include "TestSupport.h"

#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Net/HTTPResponse.h"

#include <gtest/gtest.h>

#include <string>

using Tarvo::Net::HTTPRequest;
using Tarvo::Net::HTTPResponse;
using Tarvo::Remoting::Wrenlet::Test::CalculatorServer;
using Tarvo::Remoting::Wrenlet::Test::Reply;
using Tarvo::Remoting::Wrenlet::Test::envelope;
using Tarvo::Remoting::Wrenlet::Test::exchange;

namespace {

// It ends just before the name of the file, so a case compares the fixed opening of the page and
// leaves open what follows.
const std::string WSDL_PAGE_START = "<html><head><title>WSDL Document Not Found</title></head><body>"
                                    "<h1>WSDL Document Not Found</h1><p>No such file: ";

// Mode and method together pick the handler. In SOAP mode the table has POST under /soap/ run the
// call, while GET and PUT on the same path get the WSDL page with a 404. In plain mode GET runs
// the call too: a=1 and b=2 in its body give 3.
TEST(RpcRequestHandlerFactoryTest, RoutesByPrefixAndMethod)
{
    const std::string soapAdd = envelope("<soap:Body><ns1:add xmlns:ns1=\"http://example.com/calculator\">"
                                         "<ns1:a>1</ns1:a><ns1:b>2</ns1:b></ns1:add></soap:Body>");
    const std::string plainAdd = "<add><a>1</a><b>2</b></add>";
    const struct
    {
        const char* name;
        bool soapMode;
        const std::string method;
        const char* target;
        // A reference, so soapAdd and plainAdd must be declared before the table. The "" entries
        // bind to temporary strings, which live as long as the table because it is initialized
        // with braces.
        const std::string& body;
        HTTPResponse::HTTPStatus status;
        const char* bodyStart;  // the reply body starts with it
    } cases[] = {
        {"SoapPost", true, HTTPRequest::HTTP_POST, "/soap/Calculator/calc", soapAdd, HTTPResponse::HTTP_OK,
         "<soap:Envelope"},
        {"SoapPostElsewhere", true, HTTPRequest::HTTP_POST, "/other/Calculator/calc", soapAdd,
         HTTPResponse::HTTP_NOT_FOUND, "404 Not Found"},
        {"PrefixWithoutSeparator", true, HTTPRequest::HTTP_POST, "/soapy/Calculator/calc", soapAdd,
         HTTPResponse::HTTP_NOT_FOUND, "404 Not Found"},
        {"SoapGetIsWsdl", true, HTTPRequest::HTTP_GET, "/soap/Calculator/calc", "", HTTPResponse::HTTP_NOT_FOUND,
         WSDL_PAGE_START.c_str()},
        {"SoapPutIsWsdl", true, HTTPRequest::HTTP_PUT, "/soap/Calculator/calc", soapAdd,
         HTTPResponse::HTTP_NOT_FOUND, WSDL_PAGE_START.c_str()},
        {"PlainPost", false, HTTPRequest::HTTP_POST, "/soap/Calculator/calc", plainAdd, HTTPResponse::HTTP_OK,
         "<addResponse><return>3</return>"},
        {"PlainGetIsACall", false, HTTPRequest::HTTP_GET, "/soap/Calculator/calc", plainAdd, HTTPResponse::HTTP_OK,
         "<addResponse><return>3</return>"},
        {"PlainGetElsewhere", false, HTTPRequest::HTTP_GET, "/calc", "", HTTPResponse::HTTP_NOT_FOUND,
         "404 Not Found"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        // The mode is fixed when the server is built, so each case starts its own.
        CalculatorServer server(c.soapMode);
        Reply reply = exchange(server.port(), c.method, c.target, c.body);
        EXPECT_EQ(c.status, reply.header.getStatus());
        // Position 0 means the body starts with the text; a match further in fails, as does no
        // match.
        EXPECT_EQ(0u, reply.body.find(c.bodyStart)) << reply.body;
    }
}

} // namespace
