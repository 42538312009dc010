#include "HostileDocuments.h"

#include "Tarvo/Exception.h"

#include <initializer_list>
#include <string>

namespace Tarvo {
namespace Fuzz {

// These constants are visible to other files only because the header declares them extern; a const
// at namespace scope would otherwise be local to this file.
const char* const SECRET_FILE = "/tmp/tarvo-hostile-secret.txt";
// Must not occur in SECRET_FILE, because refusals quote that name and the tests search them for
// this text. It also stands inside a quoted entity value, so it must stay free of quotes, "&" and
// "%".
const char* const SECRET_TEXT = "tarvo-secret-4f1c";
const char* const SELF_VOCABULARY_FILE = "/tmp/tarvo-hostile-vocabulary.fi";
const char DESERIALIZER_SOAP_REQUEST = '\x03';

namespace {

// Lies between the parser's default depth limit of 10,000 and the 200,000 that one test sets. The
// entry names contain the number, so a change here means renaming them and the expectations.
const int DEEP = 100000;
const int WIDE = 100000;

// Reserves the exact size first, so the large documents are built without reallocation. Zero gives
// an empty string; n must not be negative, since the cast would turn it into a huge size.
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
    // Each entity refers ten times to the one before: lol0 has 3 bytes, lol1 30, lol2 300, and
    // lol9 reaches 3,000,000,000, from a document of less than 1 KB.
    for (int i = 1; i <= 9; ++i)
        doc += "<!ENTITY lol" + std::to_string(i) + " \"" + repeat("&lol" + std::to_string(i - 1) + ";", 10) + "\">\n";
    doc += "]>\n<lolz>&lol9;</lolz>\n";
    return doc;
}

// One large entity referenced many times: no nesting, but the same growth.
std::string quadraticBlowup()
{
    // About 300 KB of input stand for 50,000 times 50,000, or 2.5 billion, bytes of text. A limit
    // on nesting depth alone does not catch this, as the entity contains no other.
    return "<!DOCTYPE q [<!ENTITY big \"" + repeat("x", 50000) + "\">]><q>" + repeat("&big;", 50000) + "</q>";
}

// The path starts with a slash, so the URI gets the three slashes of a local file without a host.
std::string externalEntity()
{
    return std::string("<!DOCTYPE r [<!ENTITY secret SYSTEM \"file://") + SECRET_FILE + "\">]><r>&secret;</r>";
}

// The document never declares q itself. Because it refers to a parameter entity, XML lets a parser
// that does not read external entities skip &q; rather than report an error, which is why the test
// can expect "accepted".
std::string externalParameterEntity()
{
    return std::string("<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://") + SECRET_FILE + "\"> %p;]><r>&q;</r>";
}

// As with the parameter entity, q could only be declared in the external part, so a parser that
// leaves the DTD unread may skip the reference.
std::string externalDTD()
{
    return std::string("<!DOCTYPE r SYSTEM \"file://") + SECRET_FILE + "\"><r>&q;</r>";
}

// Writes all opening tags and then all closing tags: depth 2 gives <a><a></a></a>. The innermost
// element is thus the only empty one, which the XMLWriter test relies on.
std::string nested(const std::string& open, const std::string& close, int depth)
{
    return repeat(open, depth) + repeat(close, depth);
}

// The attributes are numbered because XML forbids the same name twice on one element. A count of 2
// gives <a a0="v" a1="v"/>.
std::string wideAttributes(const std::string& element, int count)
{
    std::string doc = "<" + element;
    for (int i = 0; i < count; ++i)
        doc += " a" + std::to_string(i) + "=\"v\"";
    return doc + "/>";
}

const char* const SOAP_OPEN = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";
const char* const SOAP_CLOSE = "</soap:Body></soap:Envelope>";

// The prolog goes in front of the envelope, since an XML declaration must be at the very start and
// a DOCTYPE before the root element. It is empty for requests without one.
std::string soap(const std::string& prolog, const std::string& body)
{
    return prolog + SOAP_OPEN + body + SOAP_CLOSE;
}

std::string billionLaughsProlog()
{
    const std::string doc = billionLaughs();
    // Cuts at the root element; the DOCTYPE has "lolz" without the angle bracket, so it does not
    // match. That the DOCTYPE then names another root than soap:Envelope matters only to a
    // validating parser.
    return doc.substr(0, doc.find("<lolz>"));
}

// The start of a TLS client hello, which a client sends to a plain HTTP port by mistake.
const char GARBAGE[] = "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 not HTTP at all\r\n\r\n";

std::string http(const std::string& s)
{
    return s;
}

// Fast Infoset pieces, bit for bit: the identification and version, a
// header without optional parts, and the start of an element <r> with a
// literal name (which enters the element-name table at index 1).
const std::string FI_START("\xE0\x00\x00\x01\x00", 5);
// The explicit length keeps the zero byte, at which a plain C string would end. The hex escape
// stops at "r"; before an "a", which is a hex digit, the literal has to be split, as in
// fiNested().
const std::string FI_ELEMENT_R("\x3C\x00r", 3);

// Takes values from 0 to 255, zero included, which a string literal without a length would lose.
std::string bytes(std::initializer_list<unsigned> values)
{
    std::string s;
    for (unsigned v : values)
        s += static_cast<char>(v);
    return s;
}

// A header whose initial vocabulary names uri as the external vocabulary.
std::string fiExternalVocabulary(const std::string& uri)
{
    // The length is stored as size minus one in a single byte, a form that holds 1 to 64 bytes.
    // The longest URI used has 39, so it is stored as 38. The final 0xFF closes the element and
    // the document, four bits each.
    return std::string("\xE0\x00\x00\x01", 4) + bytes({0x20, 0x10, 0x00})
        + static_cast<char>(uri.size() - 1) + uri + FI_ELEMENT_R + "\xFF";
}

// Needs a depth of at least 1, as depth - 1 is converted to an unsigned size. The default of
// 100,000 gives 99,999 zero bytes, each an element without attributes.
std::string fiNested(int depth)
{
    // The first element enters "a" into the table; the others refer to index 1.
    std::string doc = FI_START + std::string("\x3C\x00" "a", 3) + std::string(static_cast<std::size_t>(depth - 1), '\0');
    // depth element terminators and the document's, two to a byte.
    doc += std::string(static_cast<std::size_t>((depth + 1) / 2), '\xFF');
    // An odd number of terminators leaves half a byte over. For 100,000 levels there are 100,001:
    // 50,000 bytes of 0xFF and then this one.
    if ((depth + 1) % 2)
        doc += '\xF0';
    return doc;
}

std::string fiAttributes(int count)
{
    std::string doc = FI_START + std::string("\x7C\x00" "a", 3);
    for (int i = 0; i < count; ++i)
    {
        const std::string name = "a" + std::to_string(i);
        doc += '\x78';                                 // an attribute with a literal name
        // Holds the length minus one, so "a0" gives 1 and "a99999" gives 5, well within the
        // one-byte form.
        doc += static_cast<char>(name.size() - 1);     // its local name
        doc += name;
        doc += '\x00';                                 // a literal one-byte value, not indexed
        doc += 'v';
    }
    return doc + "\xFF\xF0"; // the attribute list, the element and the document end
}

// divide(1, 0) in Fast Infoset as JAX-WS RI writes it, split where the text
// of <a> goes ("\x90" "1": a one-octet literal entered into the table).
// Element names 1 to 5 are Envelope, Body, divide, a, b.
const std::string FI_SOAP_HEAD = std::string("\xE0\x00\x00\x01\x00\x38\xCF\x00S\x28", 10)
    + "http://schemas.xmlsoap.org/soap/envelope/" + std::string("\xF0\x3F\x81\x81\x07", 5) + "Envelope"
    + std::string("\x3F\x81\x81\x03", 4) + "Body" + std::string("\x38\xCD\x1C", 3) + "http://example.com/calculator"
    + std::string("\xF0\x3D\x82\x05", 4) + "divide" + std::string("\x3D\x82\x00", 3) + "a";
const std::string FI_SOAP_TAIL = std::string("\xF0\x3D\x82\x00", 4) + "b" + std::string("\x90" "0\xFF\xFF\xF0", 6);

std::string fiSoap(const std::string& contentOfA)
{
    return FI_SOAP_HEAD + contentOfA + FI_SOAP_TAIL;
}

std::string fiSoapNested(int depth)
{
    // <a> again and again by its name index 4, then the ends two to a byte.
    std::string content(static_cast<std::size_t>(depth), '\x03');
    content += std::string(static_cast<std::size_t>(depth / 2), '\xFF');
    if (depth % 2)
        content += '\xF0';
    return fiSoap(content);
}

std::string fiSoapTableEntries(int count)
{
    std::string content;
    for (int i = 0; i < count; ++i)
        content += "\x90" "1";
    return fiSoap(content);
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

    // Fast Infoset documents
    const std::string fi = "FastInfosetParserFuzzer";
    table.push_back({"fi-chunk-length-4gb", H::FAST_INFOSET, FI_START + FI_ELEMENT_R + bytes({0x83, 0xFF, 0xFF, 0xFF, 0xFF}) + "abc",
                     fi, "a character chunk whose length prefix promises 4 GB"});
    table.push_back({"fi-name-length-4gb", H::FAST_INFOSET, FI_START + bytes({0x3C, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}) + "ab",
                     fi, "an element name whose length prefix promises 4 GB"});
    table.push_back({"fi-additional-data-count-1m", H::FAST_INFOSET,
                     std::string("\xE0\x00\x00\x01", 4) + bytes({0x40, 0x8F, 0xFF, 0xFF}), fi,
                     "additional data announcing a million items"});
    table.push_back({"fi-element-index-beyond-table", H::FAST_INFOSET, FI_START + bytes({0x05, 0xFF}), fi,
                     "an element name index into an empty table"});
    table.push_back({"fi-chunk-index-beyond-table", H::FAST_INFOSET, FI_START + FI_ELEMENT_R + bytes({0xA4, 0xFF}), fi,
                     "a character chunk index into an empty table"});
    table.push_back({"fi-attribute-value-index-beyond-table", H::FAST_INFOSET,
                     FI_START + bytes({0x7C, 0x00, 'r', 0x78, 0x00, 'e', 0x85, 0xFF, 0xF0}), fi,
                     "an attribute value index into an empty table"});
    table.push_back({"fi-algorithm-index-200", H::FAST_INFOSET, FI_START + FI_ELEMENT_R + bytes({0x8F, 0x1D, 0x00, 0x01, 0xFF}),
                     fi, "an encoding-algorithm index naming no algorithm"});
    table.push_back({"fi-algorithm-index-reserved", H::FAST_INFOSET, FI_START + FI_ELEMENT_R + bytes({0x8C, 0x29, 0x00, 0x01, 0xFF}),
                     fi, "a reserved encoding-algorithm index"});
    table.push_back({"fi-alphabet-index-100", H::FAST_INFOSET, FI_START + FI_ELEMENT_R + bytes({0x89, 0x8D, 0x12, 0x34, 0xFF}),
                     fi, "a restricted-alphabet index naming no alphabet"});
    table.push_back({"fi-external-vocabulary-file", H::FAST_INFOSET,
                     fiExternalVocabulary(std::string("file://") + SECRET_FILE), fi,
                     "an external vocabulary naming a local file"});
    table.push_back({"fi-external-vocabulary-http", H::FAST_INFOSET, fiExternalVocabulary("http://127.0.0.1:9/vocabulary"), fi,
                     "an external vocabulary naming an HTTP URI"});
    table.push_back({"fi-external-vocabulary-self", H::FAST_INFOSET,
                     fiExternalVocabulary(std::string("file://") + SELF_VOCABULARY_FILE), fi,
                     "an external vocabulary that names itself (the tests write it to that file)"});
    table.push_back({"fi-nested-100000", H::FAST_INFOSET, fiNested(DEEP), fi, "100 000 nested elements"});
    table.push_back({"fi-attributes-100000", H::FAST_INFOSET, fiAttributes(WIDE), fi, "100 000 attributes on one element"});

    // SOAP requests in Fast Infoset, with the selector byte of the deserializer's fuzz targets.
    const std::string fiDeser = "FastInfosetDeserializerFuzzer";
    table.push_back({"fisoap-divide", H::FI_SOAP_REQUEST, sel + fiSoap("\x90" "1"), fiDeser,
                     "a sound request; the tests cut it at every byte"});
    table.push_back({"fisoap-chunk-length-4gb", H::FI_SOAP_REQUEST,
                     sel + fiSoap(bytes({0x83, 0xFF, 0xFF, 0xFF, 0xFF}) + "1"), fiDeser,
                     "a parameter whose length prefix promises 4 GB"});
    table.push_back({"fisoap-chunk-index-beyond-table", H::FI_SOAP_REQUEST, sel + fiSoap(bytes({0xA4})), fiDeser,
                     "a parameter's text by an index past its table"});
    table.push_back({"fisoap-element-index-beyond-table", H::FI_SOAP_REQUEST, sel + fiSoap(bytes({0x1E, 0xF0})), fiDeser,
                     "an element name index past its table"});
    table.push_back({"fisoap-nested-100000", H::FI_SOAP_REQUEST, sel + fiSoapNested(DEEP), fiDeser,
                     "100 000 nested elements inside a parameter"});
    table.push_back({"fisoap-table-entries-1m", H::FI_SOAP_REQUEST, sel + fiSoapTableEntries((1 << 20) + 2), fiDeser,
                     "2^20 + 2 text chunks entered into the table"});
    table.push_back({"fisoap-external-vocabulary", H::FI_SOAP_REQUEST,
                     sel + fiExternalVocabulary("http://127.0.0.1:9/vocabulary"), fiDeser,
                     "a request that names an external vocabulary"});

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
    // Initialised on the first call, once even with several threads. That call must come after the
    // static initialisation of this file, because build() uses strings such as FI_START.
    static const std::vector<HostileDocument> table = build();
    return table;
}

std::vector<const HostileDocument*> hostileDocuments(HostileDocument::Kind kind)
{
    std::vector<const HostileDocument*> result;
    // Iterates by reference, as the addresses stored in the result must be those of the table and
    // not of a copy. The order of the table is kept, and a kind without entries gives an empty
    // vector.
    for (const auto& d : hostileDocuments())
        if (d.kind == kind)
            result.push_back(&d);
    return result;
}

// Linear search that returns the first match. The exception makes a misspelled name fail a test
// instead of silently skipping a document.
const HostileDocument& hostileDocument(const std::string& name)
{
    for (const auto& d : hostileDocuments())
        if (d.name == name)
            return d;
    throw Tarvo::NotFoundException("no hostile document", name);
}

} } // namespace Tarvo::Fuzz
