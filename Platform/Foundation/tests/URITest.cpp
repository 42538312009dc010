/*
 * Checks how URI splits a text into parts, composes it again, resolves relative references and
 * refuses malformed input. Tables drive the parsing and resolving tests, and each row goes through
 * more than one route that must agree. The setters and the encode and decode functions are tested
 * directly. Two distinctions run through the checks: raw parts keep their percent escapes while
 * the others are decoded, and a failed change leaves the object as it was.
 */
#include "Tarvo/URI.h"

#include "Tarvo/Exception.h"

#include <gtest/gtest.h>

using namespace Tarvo;

namespace {

// One text and the parts expected from it. An empty string stands for a part that is absent, and
// port 0 for a URI that gives none and whose scheme has no default here, as in the ftp and ldap
// rows.
struct ParseCase
{
    const char* text;
    const char* scheme;
    const char* userInfo;
    const char* host;
    unsigned short port; // getPort(): given or default
    const char* path;    // decoded
    const char* query;   // raw
    // Decoded, unlike the query: "frag%21" is expected as "frag!".
    const char* fragment;
    // Differs from the text where composing normalizes: the scheme becomes lower case and an empty
    // port loses its colon, but the host keeps its case, as "Host" shows.
    const char* composed; // toString()
};

const ParseCase PARSE_CASES[] = {
    // The well-known examples, one per kind of URI.
    {"ftp://ftp.is.co.za/rfc/rfc1808.txt", "ftp", "", "ftp.is.co.za", 0, "/rfc/rfc1808.txt", "", "",
     "ftp://ftp.is.co.za/rfc/rfc1808.txt"},
    {"http://www.ietf.org/rfc/rfc2396.txt", "http", "", "www.ietf.org", 80, "/rfc/rfc2396.txt", "", "",
     "http://www.ietf.org/rfc/rfc2396.txt"},
    {"ldap://[2001:db8::7]/c=GB?objectClass?one", "ldap", "", "2001:db8::7", 0, "/c=GB", "objectClass?one", "",
     "ldap://[2001:db8::7]/c=GB?objectClass?one"},
    {"mailto:John.Doe@example.com", "mailto", "", "", 0, "John.Doe@example.com", "", "",
     "mailto:John.Doe@example.com"},
    {"news:comp.infosystems.www.servers.unix", "news", "", "", 0, "comp.infosystems.www.servers.unix", "", "",
     "news:comp.infosystems.www.servers.unix"},
    {"tel:+1-816-555-1212", "tel", "", "", 0, "+1-816-555-1212", "", "", "tel:+1-816-555-1212"},
    {"telnet://192.0.2.16:80/", "telnet", "", "192.0.2.16", 80, "/", "", "", "telnet://192.0.2.16:80/"},
    {"urn:isbn:0-486-27557-4", "urn", "", "", 0, "isbn:0-486-27557-4", "", "", "urn:isbn:0-486-27557-4"},
    {"foo://example.com:8042/over/there?name=ferret#nose", "foo", "", "example.com", 8042, "/over/there",
     "name=ferret", "nose", "foo://example.com:8042/over/there?name=ferret#nose"},
    // Ours.
    {"HTTP://user:pw@Host:8080/a%20b/c?x=1&y=%26#frag%21", "http", "user:pw", "Host", 8080, "/a b/c", "x=1&y=%26",
     "frag!", "http://user:pw@Host:8080/a%20b/c?x=1&y=%26#frag%21"},
    {"https://secure.example", "https", "", "secure.example", 443, "", "", "", "https://secure.example"},
    {"http://h:/p", "http", "", "h", 80, "/p", "", "", "http://h/p"}, // empty port: none
    {"http://[::1]:8443/soap", "http", "", "::1", 8443, "/soap", "", "", "http://[::1]:8443/soap"},
    {"file:///tmp/voc%20one.fi", "file", "", "", 0, "/tmp/voc one.fi", "", "", "file:///tmp/voc%20one.fi"},
    {"//host/path", "", "", "host", 0, "/path", "", "", "//host/path"},
    {"/soap/Calculator/calc?wsdl", "", "", "", 0, "/soap/Calculator/calc", "wsdl", "", "/soap/Calculator/calc?wsdl"},
    {"a/../b", "", "", "", 0, "a/../b", "", "", "a/../b"}, // parsing never removes dot segments
    {"?q", "", "", "", 0, "", "q", "", "?q"},
    {"#f", "", "", "", 0, "", "", "f", "#f"},
    {"", "", "", "", 0, "", "", "", ""},
};

} // namespace

TEST(URITest, ParsesAndComposesTheParts)
{
    for (const ParseCase& c: PARSE_CASES)
    {
        SCOPED_TRACE(c.text);
        const URI uri(c.text);
        EXPECT_EQ(c.scheme, uri.getScheme());
        EXPECT_EQ(c.userInfo, uri.getUserInfo());
        EXPECT_EQ(c.host, uri.getHost());
        EXPECT_EQ(c.port, uri.getPort());
        EXPECT_EQ(c.path, uri.getPath());
        EXPECT_EQ(c.query, uri.getRawQuery());
        EXPECT_EQ(c.fragment, uri.getFragment());
        EXPECT_EQ(c.composed, uri.toString());
        // Parsing the composed text must give an equal URI, also where that text differs from the
        // input.
        EXPECT_EQ(uri, URI(uri.toString()));
    }
}

TEST(URITest, PathEtcIsTheEncodedRequestTarget)
{
    const URI uri("http://host:8080/a%20b/c?x=%26&y#top");
    EXPECT_EQ("/a%20b/c?x=%26&y#top", uri.getPathEtc());
    EXPECT_EQ("/a%20b/c?x=%26&y", uri.getPathAndQuery());
    EXPECT_EQ("/a%20b/c", uri.getRawPath());
    // Once decoded, the %26 looks like the "&" that separates parameters, so a query has to be
    // split in its raw form.
    EXPECT_EQ("x=&&y", uri.getQuery());
    EXPECT_EQ("host:8080", uri.getAuthority());
    EXPECT_EQ(8080, uri.getSpecifiedPort());
    // getPort() would give the default 80 here; this getter tells that the text named no port.
    EXPECT_EQ(0, URI("http://host/").getSpecifiedPort());
}

TEST(URITest, SettersEncodeWhatTheirPartCannotHold)
{
    URI uri;
    uri.setScheme("HTTP");
    // The host is set without brackets; toString() adds them, since the colons would otherwise run
    // into the port.
    uri.setHost("::1");
    uri.setPort(8080);
    // The setter takes decoded text, so "?" becomes %3F and cannot start a query, and "%" becomes
    // %25. The slashes stay, as they separate segments.
    uri.setPath("/a b/\xC3\xBC?%");
    // Only what a query cannot hold is escaped, here the space and "#"; "=" and "&" keep their
    // meaning as separators.
    uri.setQuery("x=a b&y=1#");
    uri.setFragment("top");
    EXPECT_EQ("http://[::1]:8080/a%20b/%C3%BC%3F%25?x=a%20b&y=1%23#top", uri.toString());
    EXPECT_EQ("/a b/\xC3\xBC?%", uri.getPath());
    EXPECT_EQ("x=a b&y=1#", uri.getQuery());

    uri.setRawQuery("k=%41");
    // Replaces user info, host and port together, so nothing of [::1]:8080 remains.
    uri.setAuthority("me@example.org:81");
    // Replaces path, query and fragment at once; the raw query set above is gone from the result.
    uri.setPathEtc("/p?q#f");
    EXPECT_EQ("http://me@example.org:81/p?q#f", uri.toString());
    // Port 0 means none given: toString() then leaves it out, and getPort() follows the new scheme
    // to 443.
    uri.setPort(0);
    uri.setScheme("https");
    EXPECT_EQ("https://me@example.org/p?q#f", uri.toString());
    EXPECT_EQ(443, uri.getPort());

    EXPECT_EQ("http://h/x?y", URI("http", "h", "/x?y").toString());
    EXPECT_EQ("urn:x:y", URI("urn", "x:y").toString());
    EXPECT_THROW(uri.setScheme("1x"), SyntaxException);
    EXPECT_THROW(uri.setHost("a/b"), SyntaxException);
    EXPECT_THROW(uri.setRawQuery("%zz"), SyntaxException);
    EXPECT_EQ("https://me@example.org/p?q#f", uri.toString()); // refused setters change nothing
}

namespace {

// A reference and what it resolves to. Example: "../g" is merged with the base directory /b/c/ to
// /b/c/../g, which reduces to /b/g. Surplus ".." segments stop at the root, so "../../../g" gives
// /g, and dots in a query or fragment are left alone.
struct ResolveCase { const char* relative; const char* target; };

// The well-known normal and abnormal references, against the base "http://a/b/c/d;p?q".
const ResolveCase RESOLVE_CASES[] = {
    {"g:h", "g:h"},
    {"g", "http://a/b/c/g"},
    {"./g", "http://a/b/c/g"},
    {"g/", "http://a/b/c/g/"},
    {"/g", "http://a/g"},
    {"//g", "http://g"},
    {"?y", "http://a/b/c/d;p?y"},
    {"g?y", "http://a/b/c/g?y"},
    {"#s", "http://a/b/c/d;p?q#s"},
    {"g#s", "http://a/b/c/g#s"},
    {"g?y#s", "http://a/b/c/g?y#s"},
    {";x", "http://a/b/c/;x"},
    {"g;x", "http://a/b/c/g;x"},
    {"g;x?y#s", "http://a/b/c/g;x?y#s"},
    {"", "http://a/b/c/d;p?q"},
    {".", "http://a/b/c/"},
    {"./", "http://a/b/c/"},
    {"..", "http://a/b/"},
    {"../", "http://a/b/"},
    {"../g", "http://a/b/g"},
    {"../..", "http://a/"},
    {"../../", "http://a/"},
    {"../../g", "http://a/g"},
    {"../../../g", "http://a/g"},
    {"../../../../g", "http://a/g"},
    {"/./g", "http://a/g"},
    {"/../g", "http://a/g"},
    {"g.", "http://a/b/c/g."},
    {".g", "http://a/b/c/.g"},
    {"g..", "http://a/b/c/g.."},
    {"..g", "http://a/b/c/..g"},
    {"./../g", "http://a/b/g"},
    {"./g/.", "http://a/b/c/g/"},
    {"g/./h", "http://a/b/c/g/h"},
    {"g/../h", "http://a/b/c/h"},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"g;x=1/../y", "http://a/b/c/y"},
    {"g?y/./x", "http://a/b/c/g?y/./x"},
    {"g?y/../x", "http://a/b/c/g?y/../x"},
    {"g#s/./x", "http://a/b/c/g#s/./x"},
    {"g#s/../x", "http://a/b/c/g#s/../x"},
    {"http:g", "http:g"},
};

} // namespace

TEST(URITest, ResolvesReferencesAgainstABase)
{
    const URI base("http://a/b/c/d;p?q");
    for (const ResolveCase& c: RESOLVE_CASES)
    {
        SCOPED_TRACE(c.relative);
        // resolve() changes its object, so each row starts from a fresh copy of the base. The two
        // constructors below must give the same target.
        URI target(base);
        target.resolve(c.relative);
        EXPECT_EQ(c.target, target.toString());
        EXPECT_EQ(c.target, URI(base, c.relative).toString());
        EXPECT_EQ(c.target, URI(base, URI(c.relative)).toString());
    }
    // A base with an authority and no path.
    EXPECT_EQ("http://a/g", URI(URI("http://a"), "g").toString());
    // The last segment, doc.fi, gives way to the reference, and the empty authority is still
    // written as three slashes.
    EXPECT_EQ("file:///voc/x.fi", URI(URI("file:///voc/doc.fi"), "x.fi").toString());
}

TEST(URITest, MalformedReferencesAreRefused)
{
    // Each text breaks one part: 99999 exceeds the 65535 a port can hold, "%2" lacks a digit,
    // "a_b" is no scheme name, and octets outside ASCII must come escaped.
    const char* const texts[] = {
        "http://a b/",
        "http://host/a b",
        "http://host:99999/",
        "http://host:8a/",
        "http://host:-1/",
        "http://[::1/",
        "http://[]/",
        "http://[::1]x/",
        "http://h/%zz",
        "http://h/%2",
        "http://h/100%",
        "1http://x",
        ":x",
        "a_b:c",
        "http://h/a\x01",
        "http://h/\xC3\xA9",
        "http://h/a[b]",
        "http://h/p#f#g",
        "http://h/p?q\"",
        "http://a@b@c/",
        "http://h/{x}",
    };
    for (const char* text: texts)
    {
        SCOPED_TRACE(text);
        // The braces matter: as a statement, URI(text) would declare a new variable called text
        // and parse nothing.
        EXPECT_THROW(URI{text}, SyntaxException);
        URI uri("http://kept/");
        // Assigning over a good value shows that a text refused halfway leaves no part of itself
        // behind.
        EXPECT_THROW(uri = text, SyntaxException);
        EXPECT_EQ("http://kept/", uri.toString());
    }
}

TEST(URITest, EncodeAndDecode)
{
    std::string encoded;
    // The second argument names further characters to escape, which is why the slash becomes %2F
    // here.
    URI::encode("a b/\xC3\xA9%", "/", encoded);
    EXPECT_EQ("a%20b%2F%C3%A9%25", encoded);
    std::string decoded;
    URI::decode(encoded, decoded);
    EXPECT_EQ("a b/\xC3\xA9%", decoded);
    std::string rest;
    // An escape needs two hex digits: the first text ends too early, the second has a G.
    EXPECT_THROW(URI::decode("%4", rest), SyntaxException);
    EXPECT_THROW(URI::decode("%G0", rest), SyntaxException);
}

// A plain path must be exactly what parsing would give as the path, so
// anything with another part or an escape is not one.
TEST(URITest, PlainPathsAreTheirOwnPath)
{
    // Dot segments count as plain, because parsing leaves them in the path.
    for (const std::string text: {"/", "/soap/Calculator/calc", "/a-b.c_d~e/1/", "/a/../b"})
    {
        EXPECT_TRUE(URI::isPlainPath(text)) << text;
        EXPECT_EQ(text, URI(text).getPath()) << text;
    }
    // "//host/calc" starts with a slash too, but parses as a host and a path, so looking at the
    // first character alone is not enough.
    for (const std::string text: {"", "soap/calc", "//host/calc", "/a%20b", "/a?q", "/a#f", "http://h/a", "/a b",
                                  "/a:b", "/a\xC3\xA9"})
        EXPECT_FALSE(URI::isPlainPath(text)) << text;
}
