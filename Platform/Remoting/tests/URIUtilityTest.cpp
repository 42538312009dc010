#include "Tarvo/Remoting/URIUtility.h"

#include "TestSupport.h"

#include "Tarvo/Remoting/RemotingException.h"

#include <gtest/gtest.h>

using namespace Tarvo::Remoting;
using namespace Tarvo::Remoting::Test;

namespace {

// One row of the table: the parts of a URI and the exact text they must produce. name only labels
// the row in failure output.
struct Parts { const char* name; const char* host; unsigned short port; const char* typeId; const char* objectId;
               const char* transport; bool secure; const char* uri; };

// Port 0 stands for "no port": the NoPort row writes no colon and number, and parses back to 0. An
// IPv6 host is passed bare; the brackets exist only in the text, so ::1 becomes [::1] and returns
// as ::1.
const Parts ROUND_TRIPS[] = {
    {"Plain", "example.com", 8080, "Calculator", "calc", "soap", false, "remoting://example.com:8080/soap/Calculator/calc"},
    {"Secure", "example.com", 443, "Calculator", "calc", "soap", true, "remotings://example.com:443/soap/Calculator/calc"},
    {"IPv4", "127.0.0.1", 1, "T", "o", "memory", false, "remoting://127.0.0.1:1/memory/T/o"},
    {"IPv6", "::1", 65535, "T", "o", "soap", false, "remoting://[::1]:65535/soap/T/o"},
    {"NoPort", "h", 0, "T", "o", "soap", false, "remoting://h/soap/T/o"},
    {"SpecialCharacters", "h", 9, "a-b.c_d~e", "!$&'()*+,;=:@", "soap", false, "remoting://h:9/soap/a-b.c_d~e/!$&'()*+,;=:@"},
};

} // namespace


// parseURI of createURI gives back every part.
TEST(URIUtilityTest, ParseGivesBackWhatCreateWrote)
{
    for (const Parts& p: ROUND_TRIPS)
    {
        SCOPED_TRACE(p.name);
        const std::string uri = URIUtility::createURI(p.host, p.port, p.typeId, p.objectId, p.transport, p.secure);
        EXPECT_EQ(p.uri, uri);
        std::string host, typeId, objectId, transport;
        // Port and secure start with values that differ from the row's, so a parser that left them
        // unset would fail the checks below.
        unsigned short port = 1234;
        bool secure = !p.secure;
        URIUtility::parseURI(uri, host, port, typeId, objectId, transport, secure);
        EXPECT_EQ(p.host, host);
        EXPECT_EQ(p.port, port);
        EXPECT_EQ(p.typeId, typeId);
        EXPECT_EQ(p.objectId, objectId);
        EXPECT_EQ(p.transport, transport);
        EXPECT_EQ(p.secure, secure);

        const std::string path = URIUtility::createURIPath(p.typeId, p.objectId, p.transport);
        EXPECT_EQ(std::string("/") + p.transport + "/" + p.typeId + "/" + p.objectId, path);
        std::string pathTypeId, pathObjectId, pathTransport;
        URIUtility::parseURIPath(path, pathTypeId, pathObjectId, pathTransport);
        EXPECT_EQ(p.typeId, pathTypeId);
        EXPECT_EQ(p.objectId, pathObjectId);
        EXPECT_EQ(p.transport, pathTransport);
    }
}

TEST(URIUtilityTest, HttpSchemesAndQueriesAreAccepted)
{
    std::string host, typeId, objectId, transport;
    unsigned short port = 0;
    bool secure = true;
    // Without a port, http yields 80 and https 443, unlike the remoting scheme, which yields 0.
    // The query and fragment are cut off, so calc?wsdl#top gives calc.
    URIUtility::parseURI("http://h/soap/Calculator/calc?wsdl#top", host, port, typeId, objectId, transport, secure);
    EXPECT_EQ("h", host);
    EXPECT_EQ(80, port);
    EXPECT_EQ("Calculator", typeId);
    EXPECT_EQ("calc", objectId);
    EXPECT_FALSE(secure);
    // The upper-case scheme shows that scheme names match regardless of case.
    URIUtility::parseURI("HTTPS://h/soap/T/o", host, port, typeId, objectId, transport, secure);
    EXPECT_EQ(443, port);
    EXPECT_TRUE(secure);
    URIUtility::parseURIPath("/soap/T/o?x=1", typeId, objectId, transport);
    EXPECT_EQ("o", objectId);
}

TEST(URIUtilityTest, OtherLayoutsAreRefused)
{
    // Covers a foreign scheme, a missing host, too few or too many segments, an empty segment,
    // percent escapes, a space, and text with no scheme. Escapes are refused, not decoded: %6F is
    // the letter o, yet it does not pass.
    for (const char* uri: {"ftp://h/soap/T/o", "remoting:///soap/T/o", "remoting://h/soap/T", "remoting://h/soap/T/o/x",
                           "remoting://h/soap/T/o/", "remoting://h/soap//o", "remoting://h/soap/T%2Fo/x",
                           "remoting://h/soap/T/%6F", "remoting://h/soap/T/o x", "/soap/T/o", ""})
    {
        SCOPED_TRACE(uri);
        std::string host, typeId = "kept", objectId, transport;
        unsigned short port = 0;
        bool secure = false;
        expectThrowWithMessage<RemotingException>(
            [&] { URIUtility::parseURI(uri, host, port, typeId, objectId, transport, secure); },
            *uri ? std::string("Invalid remoting URI: ") + uri : std::string("Invalid remoting URI"));
        EXPECT_EQ("kept", typeId);
    }
    // A path must start with a slash and hold three non-empty segments. Dot segments are refused
    // because generic URI handling may resolve them away, changing the number of segments.
    for (const char* path: {"soap/T/o", "/soap/T", "/soap/T/o/", "//T/o", "/soap/./o", "/soap/../o"})
    {
        SCOPED_TRACE(path);
        std::string typeId, objectId, transport;
        expectThrowWithMessage<RemotingException>([&] { URIUtility::parseURIPath(path, typeId, objectId, transport); },
                                                  std::string("Invalid remoting URI path: ") + path);
    }
}

TEST(URIUtilityTest, IdsThatWouldChangeTheLayoutAreRefused)
{
    // Each id would be split, cut short, decoded or normalized in a URI, or is a character a URI
    // cannot hold as is. A dot within a longer id is fine, as a-b.c_d~e in the table shows; only
    // "." and ".." as whole ids are refused.
    for (const char* id: {"", "a/b", "a?b", "a#b", "a%20b", "a b", "caf\xC3\xA9", ".", "..", "a\nb"})
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(URIUtility::isValidId(id));
        const std::string message = *id ? std::string("Invalid remoting identifier: ") + id
                                        : std::string("Invalid remoting identifier");
        expectThrowWithMessage<Tarvo::InvalidArgumentException>(
            [&] { URIUtility::createURIPath(id, "o", "soap"); }, message);
        // The bad id is tried here as object id and above as type id, since both obey the same
        // rule.
        expectThrowWithMessage<Tarvo::InvalidArgumentException>(
            [&] { URIUtility::createURI("h", 1, "T", id, "soap", false); }, message);
    }
    expectThrowWithMessage<Tarvo::InvalidArgumentException>(
        [&] { URIUtility::createURI("", 1, "T", "o", "soap", false); }, "A remoting URI needs a host");
}

TEST(URIUtilityTest, ConstantsHaveTheirValues)
{
    // The prefixes hold the scheme name alone, without the colon and slashes that follow it in a
    // URI.
    EXPECT_EQ("/", URIUtility::SEPARATOR);
    EXPECT_EQ("remoting", URIUtility::KEYSCHEMEPREFIX);
    EXPECT_EQ("http", URIUtility::KEYHTTPPREFIX);
    EXPECT_EQ("remotings", URIUtility::KEYSECURESCHEMEPREFIX);
    EXPECT_EQ("https", URIUtility::KEYSECUREHTTPPREFIX);
}
