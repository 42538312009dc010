// WSDL files from a directory in a scratch tree:
//   <tmp>/secret.wsdl                   outside: must never be served
//   <tmp>/wsdl/calc.wsdl
//   <tmp>/wsdl/inner.wsdl -> calc.wsdl  a link that stays inside
//   <tmp>/wsdl/link.wsdl -> ../secret.wsdl
//   <tmp>/wsdl/dir.wsdl/                a directory, not a file
//   <tmp>/wsdl/a\b.wsdl                 exists, but no request may name it

#include "Tarvo/Remoting/Wrenlet/WSDLRequestHandler.h"

#include "HTTPTestSupport.h"

#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Net/HTTPResponse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using Tarvo::Net::HTTPRequest;
using Tarvo::Net::HTTPResponse;
using Tarvo::Remoting::Wrenlet::WSDLRequestHandler;
using Tarvo::Remoting::Wrenlet::Test::CalculatorServer;
using Tarvo::Remoting::Wrenlet::Test::Reply;
using Tarvo::Remoting::Wrenlet::Test::exchange;

namespace fs = std::filesystem;

namespace {

const std::string CALC = "<definitions name=\"calc\"/>\n";

class WSDLRequestHandlerTest: public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the template must be a writable
        // string, and _root takes it only after the call has filled it in.
        std::string pattern = (fs::temp_directory_path() / "wrenlet-wsdl-XXXXXX").string();
        ASSERT_NE(nullptr, ::mkdtemp(&pattern[0]));
        _root = pattern;
        // Kept without a trailing separator, because the expected paths are built as _dir +
        // "/missing.wsdl".
        _dir = (_root / "wsdl").string();
        fs::create_directory(_dir);
        std::ofstream(_root / "secret.wsdl") << "<secret/>";
        std::ofstream(fs::path(_dir) / "calc.wsdl") << CALC;
        // A relative link target is resolved from the directory that holds the link, so this one
        // names its neighbour while the next climbs to _root.
        fs::create_symlink("calc.wsdl", fs::path(_dir) / "inner.wsdl");
        fs::create_symlink("../secret.wsdl", fs::path(_dir) / "link.wsdl");
        fs::create_directory(fs::path(_dir) / "dir.wsdl");
        std::ofstream(fs::path(_dir) / "a\\b.wsdl") << CALC;  // a name that is a path elsewhere
    }

    void TearDown() override
    {
        // The error_code overload reports failures without throwing, and remove_all deletes the
        // links themselves, not what they point to.
        std::error_code ec;
        fs::remove_all(_root, ec);
    }

    // Builds the exact body expected with a 404. The path goes in as given, so callers must pass
    // it already escaped for HTML.
    static std::string notFoundPage(const std::string& shownPath)
    {
        return "<html><head><title>WSDL Document Not Found</title></head><body><h1>WSDL Document Not Found</h1>"
               "<p>No such file: " + shownPath + "</p></body></html>";
    }

    fs::path _root;
    std::string _dir;
};

TEST_F(WSDLRequestHandlerTest, ServesTheLastComponentAsWsdlFile)
{
    CalculatorServer server(true, _dir);
    // Each target ends at the same content: an extension is replaced by .wsdl or a missing one
    // added, the query plays no part, and %63 decodes to c.
    for (const char* target: {"/soap/Calculator/calc", "/soap/Calculator/calc.xml", "/soap/a/b/c/calc.wsdl",
                              "/soap/calc?wsdl", "/soap/Calculator/inner", "/soap/%63alc"})
    {
        SCOPED_TRACE(target);
        Reply reply = exchange(server.port(), HTTPRequest::HTTP_GET, target);
        EXPECT_EQ(HTTPResponse::HTTP_OK, reply.header.getStatus());
        EXPECT_EQ("text/xml; charset=utf-8", reply.header.getContentType());
        EXPECT_EQ(CALC, reply.body);
    }
}

TEST_F(WSDLRequestHandlerTest, MissingAndForbiddenFilesGet404)
{
    CalculatorServer server(true, _dir);
    // The shown paths follow from decoding first and escaping last. In "Nul" the last extension
    // .txt gives way to .wsdl and the zero octet appears as &#xFFFD;. In "Markup" the target holds
    // a literal &amp;, whose ampersand is escaped again to &amp;amp;. For ".." the base name is
    // empty, which leaves "/.wsdl".
    const struct { const char* name; const char* target; std::string shown; } cases[] = {
        {"Missing", "/soap/Calculator/missing", _dir + "/missing.wsdl"},
        {"Directory", "/soap/dir", _dir + "/dir.wsdl"},
        {"LinkOutside", "/soap/Calculator/link", _dir + "/link.wsdl"},
        {"DotDot", "/soap/Calculator/..", _dir + "/.wsdl"},
        // Escaped separators decode into more components: only the last one counts.
        {"EncodedTraversal", "/soap/..%2F..%2Fsecret", _dir + "/secret.wsdl"},
        {"Backslash", "/soap/a%5Cb", _dir + "/a\\b.wsdl"},
        {"Nul", "/soap/calc.wsdl%00.txt", _dir + "/calc.wsdl&#xFFFD;.wsdl"},
        {"Markup", "/soap/%3Cb%20id=%22x%22%3E&amp;'", _dir + "/&lt;b id=&quot;x&quot;&gt;&amp;amp;&#39;.wsdl"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        Reply reply = exchange(server.port(), HTTPRequest::HTTP_GET, c.target);
        EXPECT_EQ(HTTPResponse::HTTP_NOT_FOUND, reply.header.getStatus());
        EXPECT_EQ("Not Found", reply.header.getReason());
        EXPECT_FALSE(reply.header.has("Content-Type"));
        EXPECT_FALSE(reply.header.getChunkedTransferEncoding());
        EXPECT_EQ(notFoundPage(c.shown), reply.body);
        EXPECT_EQ(static_cast<std::streamsize>(reply.body.size()), reply.header.getContentLength());
    }
}

TEST(WSDLRequestHandlerEscapeTest, EscapesMarkupAndControlCharacters)
{
    EXPECT_EQ("a&amp;b&lt;c&gt;d&quot;e&#39;f", WSDLRequestHandler::escapeHTML("a&b<c>d\"e'f"));
    // The length of 4 is given because the leading zero octet would otherwise end the literal.
    // Three control characters are replaced and the x stays.
    EXPECT_EQ("&#xFFFD;x&#xFFFD;&#xFFFD;", WSDLRequestHandler::escapeHTML(std::string("\0x\n\x7F", 4)));
    // The octets C3 A9 are one UTF-8 character; octets above 7F must pass unchanged.
    EXPECT_EQ("caf\xC3\xA9", WSDLRequestHandler::escapeHTML("caf\xC3\xA9"));
}

} // namespace
