#include "HostileDocuments.h"

#include "Tarvo/Exception.h"

#include <string>

namespace Tarvo {
namespace Fuzz {

const char* const SECRET_FILE = "/tmp/tarvo-hostile-secret.txt";
const char* const SECRET_TEXT = "tarvo-secret-4f1c";
const char DESERIALIZER_SOAP_REQUEST = '\x03';

namespace {

const int DEEP = 100000;
const int WIDE = 100000;

std::string repeat(const std::string& s, int n)
{
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string billionLaughs()
{
    std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i)
        doc += "<!ENTITY lol" + std::to_string(i) + " \"" + repeat("&lol" + std::to_string(i - 1) + ";", 10) + "\">\n";
    doc += "]>\n<lolz>&lol9;</lolz>\n";
    return doc;
}

// One large entity referenced many times: no nesting, but the same growth.
std::string quadraticBlowup()
{
    return "<!DOCTYPE q [<!ENTITY big \"" + repeat("x", 50000) + "\">]><q>" + repeat("&big;", 50000) + "</q>";
}

std::string externalEntity()
{
    return std::string("<!DOCTYPE r [<!ENTITY secret SYSTEM \"file://") + SECRET_FILE + "\">]><r>&secret;</r>";
}

std::string externalParameterEntity()
{
    return std::string("<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://") + SECRET_FILE + "\"> %p;]><r>&q;</r>";
}

std::string externalDTD()
{
    return std::string("<!DOCTYPE r SYSTEM \"file://") + SECRET_FILE + "\"><r>&q;</r>";
}

std::string nested(const std::string& open, const std::string& close, int depth)
{
    return repeat(open, depth) + repeat(close, depth);
}

std::string wideAttributes(const std::string& element, int count)
{
    std::string doc = "<" + element;
    for (int i = 0; i < count; ++i)
        doc += " a" + std::to_string(i) + "=\"v\"";
    return doc + "/>";
}

const char* const SOAP_OPEN = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";
const char* const SOAP_CLOSE = "</soap:Body></soap:Envelope>";

std::string soap(const std::string& prolog, const std::string& body)
{
    return prolog + SOAP_OPEN + body + SOAP_CLOSE;
}

std::string billionLaughsProlog()
{
    const std::string doc = billionLaughs();
    return doc.substr(0, doc.find("<lolz>"));
}

// The start of a TLS client hello, which a client sends to a plain HTTP port by mistake.
const char GARBAGE[] = "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 not HTTP at all\r\n\r\n";

std::string http(const std::string& s)
{
    return s;
}

std::vector<HostileDocument> build()
{
    typedef HostileDocument H;
    std::vector<HostileDocument> table;
    const std::string sax = "SAXParserFuzzer";
    const std::string deser = "DeserializerFuzzer";
    const std::string httpTarget = "HTTPRequestFuzzer";

    // XML text
    table.push_back({"xml-billion-laughs", H::XML_TEXT, billionLaughs(), sax, "nested entity expansion to 3 GB"});
    table.push_back({"xml-quadratic-blowup", H::XML_TEXT, quadraticBlowup(), sax, "one 50 KB entity used 50 000 times"});
    table.push_back({"xml-external-entity", H::XML_TEXT, externalEntity(), sax, "external general entity naming a local file"});
    table.push_back({"xml-external-parameter-entity", H::XML_TEXT, externalParameterEntity(), sax,
                     "external parameter entity naming a local file"});
    table.push_back({"xml-external-dtd", H::XML_TEXT, externalDTD(), sax, "external DTD naming a local file"});
    table.push_back({"xml-nested-100000", H::XML_TEXT, nested("<a>", "</a>", DEEP), sax, "100 000 nested elements"});
    table.push_back({"xml-attributes-100000", H::XML_TEXT, wideAttributes("a", WIDE), sax, "100 000 attributes on one element"});

    // SOAP requests; the first byte of each selects the deserializer's mode
    // in the fuzz target, the tests skip it.
    const std::string sel(1, DESERIALIZER_SOAP_REQUEST);
    table.push_back({"soap-billion-laughs", H::SOAP_REQUEST,
                     sel + soap(billionLaughsProlog(), "<add><a>&lol9;</a><b>1</b></add>"), deser,
                     "entity bomb inside a request"});
    table.push_back({"soap-external-entity", H::SOAP_REQUEST,
                     sel + soap(std::string("<!DOCTYPE soap:Envelope [<!ENTITY secret SYSTEM \"file://") + SECRET_FILE + "\">]>",
                                "<add><a>&secret;</a><b>1</b></add>"), deser,
                     "external entity inside a request"});
    table.push_back({"soap-nested-100000", H::SOAP_REQUEST,
                     sel + soap("", "<add><a>1</a><b>" + nested("<x>", "</x>", DEEP) + "</b></add>"), deser,
                     "100 000 nested elements inside a parameter"});
    table.push_back({"soap-attributes-100000", H::SOAP_REQUEST,
                     sel + soap("", "<add>" + wideAttributes("a", WIDE) + "<b>1</b></add>"), deser,
                     "100 000 attributes on a parameter"});

    // HTTP requests
    table.push_back({"http-chunk-size-64-hex-digits", H::HTTP_REQUEST,
                     http("POST /echo HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
                          + repeat("F", 64) + "\r\nabc\r\n0\r\n\r\n"), httpTarget, "chunk size beyond 64 bits"});
    table.push_back({"http-header-line-64k", H::HTTP_REQUEST,
                     http("GET /echo HTTP/1.1\r\nHost: h\r\nX-Long: " + repeat("a", 64 * 1024) + "\r\n\r\n"), httpTarget,
                     "one header line of 64 KB"});
    table.push_back({"http-headers-10000", H::HTTP_REQUEST,
                     http("GET /echo HTTP/1.1\r\nHost: h\r\n" + repeat("X-A: b\r\n", 10000) + "\r\n"), httpTarget,
                     "10 000 header fields"});
    table.push_back({"http-garbage", H::HTTP_REQUEST,
                     http(std::string(GARBAGE, sizeof(GARBAGE) - 1)), httpTarget,
                     "binary garbage instead of a request line (a TLS hello)"});
    table.push_back({"http-content-length-huge", H::HTTP_REQUEST,
                     http("POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 99999999999999999999\r\n\r\nabc"), httpTarget,
                     "a content length beyond 64 bits"});
    table.push_back({"http-content-length-twice", H::HTTP_REQUEST,
                     http("POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde"), httpTarget,
                     "two different content lengths (request smuggling)"});
    table.push_back({"http-chunked-and-length", H::HTTP_REQUEST,
                     http("POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "3\r\nabc\r\n0\r\n\r\n"), httpTarget, "chunked and a content length at once"});
    table.push_back({"http-pipelined-after-error", H::HTTP_REQUEST,
                     http("GET /throw HTTP/1.1\r\nHost: h\r\n\r\nGET /echo HTTP/1.1\r\nHost: h\r\n\r\n"), httpTarget,
                     "a second request behind one whose handler fails"});
    return table;
}

} // namespace

const std::vector<HostileDocument>& hostileDocuments()
{
    static const std::vector<HostileDocument> table = build();
    return table;
}

std::vector<const HostileDocument*> hostileDocuments(HostileDocument::Kind kind)
{
    std::vector<const HostileDocument*> result;
    for (const auto& d : hostileDocuments())
        if (d.kind == kind)
            result.push_back(&d);
    return result;
}

const HostileDocument& hostileDocument(const std::string& name)
{
    for (const auto& d : hostileDocuments())
        if (d.name == name)
            return d;
    throw Tarvo::NotFoundException("no hostile document", name);
}

} } // namespace Tarvo::Fuzz
