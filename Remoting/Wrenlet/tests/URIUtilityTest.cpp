#include "Tarvo/Remoting/Wrenlet/URIUtility.h"

#include "Tarvo/Exception.h"
#include "Tarvo/Net/DNS.h"

#include <gtest/gtest.h>

#include <string>

using Tarvo::Remoting::Wrenlet::URIUtility;

namespace {

TEST(URIUtilityTest, CreatesTheURIsOfTheSoapTransport)
{
    EXPECT_EQ("/soap/Calculator/calc", URIUtility::createURIPath("Calculator", "calc"));
    EXPECT_EQ("remoting://example.com:8080/soap/Calculator/calc",
              URIUtility::createURI("example.com", 8080, "Calculator", "calc", false));
    // The last argument selects the scheme: true gives "remotings", false gives "remoting".
    EXPECT_EQ("remotings://example.com:8443/soap/Calculator/calc",
              URIUtility::createURI("example.com", 8443, "Calculator", "calc", true));
    EXPECT_EQ("remoting://" + Tarvo::Net::DNS::thisHost().name() + ":9000/soap/Calculator/calc",
              URIUtility::createLocalURI(9000, "Calculator", "calc"));
}

TEST(URIUtilityTest, ParsesWhatItCreates)
{
    for (bool secure: {false, true})
    {
        std::string host, typeId, objectId;
        unsigned short port = 0;
        // Starts as the opposite of the expected value, so the check below fails if parseURI()
        // does not set it.
        bool parsedSecure = !secure;
        URIUtility::parseURI(URIUtility::createURI("10.0.0.7", 1234, "Calculator", "calc", secure), host, port, typeId,
                             objectId, parsedSecure);
        EXPECT_EQ("10.0.0.7", host);
        EXPECT_EQ(1234, port);
        EXPECT_EQ("Calculator", typeId);
        EXPECT_EQ("calc", objectId);
        EXPECT_EQ(secure, parsedSecure);
    }
    std::string typeId, objectId;
    // The query is not part of the object id: "calc?q=1" gives "calc".
    URIUtility::parseURIPath("/soap/Calculator/calc?q=1", typeId, objectId);
    EXPECT_EQ("Calculator", typeId);
    EXPECT_EQ("calc", objectId);
}

TEST(URIUtilityTest, URIsOfAnotherTransportFailTheCheck)
{
    // Recognisable starting values show whether a failed parse has written to its results.
    std::string host = "untouched", typeId = "untouched", objectId = "untouched";
    unsigned short port = 1;
    bool secure = true;
    try
    {
        URIUtility::parseURI("remoting://h:1/other/Calculator/calc", host, port, typeId, objectId, secure);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const Tarvo::AssertionViolationException& exc)
    {
        // The source is named relative to the library, not by the build machine's path.
        EXPECT_EQ(0u, exc.message().find("transport == Transport::ID [in file \"src/URIUtility.cpp\", line "))
            << exc.message();
    }
    EXPECT_EQ("untouched", host);
    EXPECT_EQ("untouched", typeId);
    try
    {
        // The path parser makes the same check on its own, without a scheme or host in front.
        URIUtility::parseURIPath("/other/Calculator/calc", typeId, objectId);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const Tarvo::AssertionViolationException& exc)
    {
        EXPECT_EQ(0u, exc.message().find("transport == Transport::ID [in file ")) << exc.message();
    }
    EXPECT_EQ("untouched", objectId);
}

} // namespace
