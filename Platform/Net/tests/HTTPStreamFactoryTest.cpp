/*
 * Opens http URIs as streams against a local test server and checks the body, the redirects and
 * the errors. The fixture's handler logs each request target and picks its answer by path: a
 * document, a redirect to it, a redirect to itself, or 404. The tests judge the factory by the
 * stream or exception it gives, and two of them also by the log.
 */
#include "Tarvo/Net/HTTPStreamFactory.h"

#include "TestSupport.h"
#include "Tarvo/Net/HTTPResponse.h"
#include "Tarvo/Net/NetException.h"
#include "Tarvo/URI.h"

#include <memory>

using namespace Tarvo::Net;
using namespace Tarvo::Net::Test;

namespace {

class HTTPStreamFactoryTest: public testing::Test
{
protected:
    HTTPStreamFactoryTest():
        _server([this](HTTPServerRequest& request, HTTPServerResponse& response) {
            _targets.push_back(request.getURI());
            // A prefix test, so that "/doc?v=1" with its query gets the document too.
            if (request.getURI().rfind("/doc", 0) == 0)
                response.sendBuffer("<doc/>", 6);
            else if (request.getURI() == "/old")
                response.redirect("/doc");
            else if (request.getURI() == "/loop")
                response.redirect("/loop");
            else
            {
                response.setStatusAndReason(HTTPResponse::HTTP_NOT_FOUND);
                response.sendBuffer("none", 4);
            }
        })
    {
    }

    std::string uri(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(_server.port()) + path;
    }

    // Declared before _server, so that it exists before the handler can run and is destroyed only
    // after the server has been stopped.
    std::vector<std::string> _targets;
    TestServer _server;
};

} // namespace

// Registered with the opener, an http URI opens as the body of its GET; the
// fragment stays with the client.
TEST_F(HTTPStreamFactoryTest, OpensThroughTheDefaultOpener)
{
    HTTPStreamFactory::registerFactory();
    std::unique_ptr<std::istream> ptrStream(Tarvo::URIStreamOpener::defaultOpener().open(uri("/doc?v=1#part")));
    EXPECT_EQ("<doc/>", readAll(*ptrStream));
    HTTPStreamFactory::unregisterFactory();
    EXPECT_FALSE(Tarvo::URIStreamOpener::defaultOpener().supportsScheme("http"));
    // Removing the factory again when it is no longer registered must not throw.
    HTTPStreamFactory::unregisterFactory();
    EXPECT_EQ(std::vector<std::string>{"/doc?v=1"}, _targets);
}

TEST_F(HTTPStreamFactoryTest, FollowsRedirectsUpToTheLimit)
{
    HTTPStreamFactory factory;
    std::unique_ptr<std::istream> ptrStream(factory.open(Tarvo::URI(uri("/old"))));
    EXPECT_EQ("<doc/>", readAll(*ptrStream));
    expectThrowWithMessage<HTTPException>([&] { factory.open(Tarvo::URI(uri("/loop"))); },
                                          "302 Found: " + uri("/loop"));
    // "/old" costs 2 requests, itself and "/doc"; "/loop" costs its first request plus one for
    // each redirect followed.
    EXPECT_EQ(2u + 1u + HTTPStreamFactory::MAX_REDIRECTS, _targets.size());
}

TEST_F(HTTPStreamFactoryTest, StatusOtherThanOKThrows)
{
    HTTPStreamFactory factory;
    expectThrowWithMessage<HTTPException>([&] { factory.open(Tarvo::URI(uri("/missing"))); },
                                          "404 Not Found: " + uri("/missing"));
}
