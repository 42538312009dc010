/*
 * Feeds hand-written documents to the Deserializer and checks what it reads, what it refuses, and
 * with which exception class and message. A test loads a document with readDocument, or with reset
 * and setInputStream, opens a request or a reply, reads values in document order and closes it.
 * Header names are pushed before the request is opened, and attributes before the element that
 * carries them is read. Many tests are tables with one row per case, and the last one uses the
 * outcomes of its table as the set that random damage may lead to.
 */
#include "Tarvo/Remoting/Wrenlet/Deserializer.h"

#include "../src/InPlaceStreamBuf.h"

#include "Tarvo/Base64Decoder.h"
#include "Tarvo/Base64Encoder.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/Serializer.h"
#include "Tarvo/XML/SAXException.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

using Tarvo::Remoting::Wrenlet::Deserializer;
using namespace Tarvo::Remoting::Wrenlet::Test;

namespace {

// Property key under which a test announces a header element. Each expected header is pushed
// separately, before the call is opened.
const std::string PROP_HEADER(Tarvo::Remoting::Serializer::PROP_HEADER);

std::string body(const std::string& content)
{
    return envelope("<soap:Body>" + content + "</soap:Body>");
}

// A reply document read where "addResponse" is expected.
struct Refusal
{
    // Becomes the suffix of the test's name, so it has to be unique and made of letters and
    // digits.
    const char* name;
    bool soapMode;
    std::string document;
    // Selects the exception class, which is a template argument of the check and so cannot be
    // stored in the row itself.
    enum Kind { REMOTING, REMOTE, WRONG_REPLY, MISSING_PARAM, DESERIALIZER } kind;
    std::string message;
};

class DeserializerRefusalTest: public testing::TestWithParam<Refusal> {};

// The document is loaded outside the checked lambda, so all rows have to be well-formed XML: what
// is refused here is the structure, not the syntax.
TEST_P(DeserializerRefusalTest, ThrowsTheDocumentedException)
{
    const Refusal& c = GetParam();
    Deserializer deserializer(c.soapMode);
    readDocument(deserializer, c.document);
    // Opening the reply and reading the value are checked together, because rows fail at different
    // steps. An envelope without a body is refused by the first call; an empty addResponse passes
    // it and fails only when "return" is read.
    const auto start = [&] {
        deserializer.deserializeReplyStart("addResponse");
        int result = 0;
        deserializer.deserialize("return", true, result);
    };
    switch (c.kind)
    {
    case Refusal::REMOTING:
        expectThrowWithMessage<Tarvo::Remoting::RemotingException>(start, c.message);
        break;
    case Refusal::REMOTE:
        expectThrowWithMessage<Tarvo::Remoting::RemoteException>(start, c.message);
        break;
    case Refusal::WRONG_REPLY:
        expectThrowWithMessage<Tarvo::Remoting::WrongReplyException>(start, c.message);
        break;
    case Refusal::MISSING_PARAM:
        expectThrowWithMessage<Tarvo::Remoting::MissingParamException>(start, c.message);
        break;
    case Refusal::DESERIALIZER:
        expectThrowWithMessage<Tarvo::Remoting::DeserializerException>(start, c.message);
        break;
    }
}

// A standard SOAP 1.1 fault as another stack writes it: its own prefixes,
// declarations on inner elements, an XML declaration, a detail element.
const std::string FOREIGN_FAULT =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
    "  <SOAP-ENV:Body xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "    <SOAP-ENV:Fault>\n"
    "      <faultcode xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\">env:Client</faultcode>\n"
    "      <faultstring xml:lang=\"en\">Division by zero</faultstring>\n"
    "      <detail><e:info xmlns:e=\"urn:x\">b = 0</e:info></detail>\n"
    "    </SOAP-ENV:Fault>\n"
    "  </SOAP-ENV:Body>\n"
    "</SOAP-ENV:Envelope>\n";

// The messages tell which name is reported: for a wrong reply the one that was found
// ("subResponse"), for a missing value the one that was asked for ("return"). Of a SOAP fault only
// the faultstring reaches the message, so the code and detail of the foreign fault do not appear.
// In ValueOutOfOrder "return" is present, but behind another element: values are matched at the
// current position, and the reader does not search ahead.
INSTANTIATE_TEST_SUITE_P(Refusals, DeserializerRefusalTest, testing::Values(
    Refusal{"NotAnEnvelope", true, "<add/>", Refusal::REMOTING, "Invalid format: expected Envelope"},
    Refusal{"EmptyEnvelope", true, envelope(""), Refusal::REMOTING,
            "Invalid format: invalid format: Envelope is empty (no body/fault element)"},
    // Once an out-of-bounds read: the call name was taken from a Body without children.
    Refusal{"EmptyBody", true, body(""), Refusal::REMOTING, "Invalid format: Body is empty (no call element)"},
    Refusal{"FaultWithOnlyFaultcode", true, envelope("<soap:Fault><faultcode>c</faultcode></soap:Fault>"),
            Refusal::REMOTING, "Invalid Exception format"},
    Refusal{"FaultWithoutFaultcode", true,
            envelope("<soap:Fault><code>c</code><faultstring>s</faultstring></soap:Fault>"), Refusal::REMOTING,
            "Invalid Exception format missing Fault child faultcode"},
    Refusal{"FaultWithoutFaultstring", true,
            envelope("<soap:Fault><faultcode>c</faultcode><string>s</string></soap:Fault>"), Refusal::REMOTING,
            "Invalid Exception format missing Fault child faultstring"},
    Refusal{"FaultInEnvelope", true,
            envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>broken</faultstring></soap:Fault>"),
            Refusal::REMOTE, "broken"},
    // Once read as a reply named "Fault" and then walked out of its structure.
    Refusal{"FaultInBody", true,
            body("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>broken</faultstring></soap:Fault>"),
            Refusal::REMOTE, "broken"},
    Refusal{"MalformedFaultInBody", true, body("<soap:Fault><faultstring>s</faultstring></soap:Fault>"),
            Refusal::REMOTING, "Invalid Exception format"},
    Refusal{"ForeignFault", true, FOREIGN_FAULT, Refusal::REMOTE, "Division by zero"},
    Refusal{"PlainException", false, "<exception><type>T</type><message>M</message></exception>",
            Refusal::REMOTE, "addResponse threw exception of type T: M"},
    Refusal{"PlainExceptionWithoutMessage", false, "<exception><type>T</type></exception>",
            Refusal::MISSING_PARAM, "message"},
    Refusal{"OtherReply", true, body("<subResponse/>"), Refusal::WRONG_REPLY, "subResponse"},
    Refusal{"OtherPlainReply", false, "<subResponse/>", Refusal::WRONG_REPLY, "subResponse"},
    Refusal{"MissingValue", true, body("<addResponse/>"), Refusal::MISSING_PARAM, "return"},
    Refusal{"ValueOutOfOrder", true, body("<addResponse><other>1</other><return>1</return></addResponse>"),
            Refusal::MISSING_PARAM, "return"}),
    [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// Bad value texts: every overload refuses with its message.
struct BadValue
{
    const char* name;
    std::string text;
    // Reads element "v" as the type under test; built by reader().
    std::function<void(Deserializer&)> read;
    std::string message;  // empty: a SyntaxException of the number parser
};

// Makes a function that reads "v" as a T. The type of the local variable picks the deserialize
// overload, which lets cases of different types share one table.
template <class T>
std::function<void(Deserializer&)> reader()
{
    return [](Deserializer& d) {
        T value{};
        d.deserialize("v", true, value);
    };
}

// Two kinds of refusal meet here. A number that parses but does not fit its type gives a
// DeserializerException that quotes the text; one that does not parse at all leaves as the
// parser's SyntaxException. A value beyond long long belongs to the second kind.
TEST(DeserializerTest, RefusesBadValueTexts)
{
    // The numbers lie just outside their ranges: -129 where signed char ends at -128, 256 where
    // unsigned char ends at 255, and 2147483648, which is INT_MAX + 1. For bool, "1" and "TRUE"
    // are refused although XML Schema allows the first.
    const BadValue cases[] = {
        {"bool one", "1", reader<bool>(), "Illegal bool value 1"},
        {"bool TRUE", "TRUE", reader<bool>(), "Illegal bool value TRUE"},
        {"char two", "ab", reader<char>(), "Illegal char value ab"},
        {"char empty", "", reader<char>(), "Illegal char value "},
        // Once cut to the low bits of the type: 70000 read as the short 4464.
        {"short beyond", "70000", reader<short>(), "Illegal short value 70000"},
        {"signed char beyond", "-129", reader<signed char>(), "Illegal signed char value -129"},
        {"unsigned char beyond", "256", reader<unsigned char>(), "Illegal unsigned char value 256"},
        {"unsigned short beyond", "65536", reader<unsigned short>(), "Illegal unsigned short value 65536"},
        {"int beyond", "2147483648", reader<int>(), "Illegal int value 2147483648"},
        {"unsigned int beyond", "4294967296", reader<unsigned int>(), "Illegal unsigned int value 4294967296"},
        {"float beyond", "1e300", reader<float>(), "Illegal float value 1e300"},
        {"base64", "AQ!D", reader<std::vector<char>>(), "Illegal base64Binary value"},
        {"int text", "12a", reader<int>(), ""},
        {"unsigned negative", "-1", reader<unsigned>(), ""},
        {"long long beyond", "9223372036854775808", reader<long long>(), ""},
        {"double text", "one", reader<double>(), ""},
    };
    for (const BadValue& c : cases)
    {
        SCOPED_TRACE(c.name);
        Deserializer deserializer(true);
        // The text is pasted in unescaped, so a row must not contain markup characters.
        readDocument(deserializer, body("<m><v>" + c.text + "</v></m>"));
        deserializer.deserializeRequestStart("m");
        if (c.message.empty())
            EXPECT_THROW(c.read(deserializer), Tarvo::SyntaxException);
        else
            expectThrowWithMessage<Tarvo::Remoting::DeserializerException>([&] { c.read(deserializer); },
                                                                          c.message);
    }
}

// Base64 is decoded group by group where it can be and by the decoding
// stream from the first group that is not four alphabet characters: every
// text gives the octets, or the refusal, of the stream on the whole text.
TEST(DeserializerTest, Base64TextReadsAsTheDecodingStreamReadsIt)
{
    // Every octet value once, so that the encoded text uses the whole range of input.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    std::ostringstream lines;  // the encoder's own line breaks, every 72 characters
    {
        // close() writes the last group, and without it the text would end too early: 256 octets
        // are 85 groups of three and one octet over, which needs padding.
        Tarvo::Base64Encoder encoder(lines);
        encoder << all;
        encoder.close();
    }
    // Makes sure that the sample really contains line breaks; without them the row would not test
    // what it is there for.
    ASSERT_NE(std::string::npos, lines.str().find("\r\n"));
    // Every text must also be legal XML character data, as a parser error would come before the
    // base64 check. That is why the non-ASCII row holds a complete UTF-8 sequence. The literal
    // with \x7F is split in two because a hex escape would otherwise take the following D as
    // another digit.
    const std::string texts[] = {
        "", "QQ==", "QUI=", "QUJD", "QUJDRA==", "QUJDREVG", "QQ", "QUI", "QUJDRA", "QUJDREU",
        lines.str(), "  QUJD\n\tREVG \r\n", "QU JD", "QUJDR EVG", "QUJDRE\n==", "QUJDRA=\n=\n",
        // Refused, at the first group, a later one and the last.
        "Q", "QUJDR", "QQ=", "=QUJ", "QUJD=", "QQ==QUJD", "QUJDQQ==QUJD", "QUJDRA==x", "QUJD!EVG",
        "QUJDREVG\xC3\xA9", "QU\x7F" "D", "QUJDREVGRw=",
    };
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        std::istringstream source(text);
        // The reference: the stream decodes the raw text, and its octets or its refusal are what
        // the deserializer has to match.
        Tarvo::Base64Decoder decoder(source);
        std::string expected;
        char buffer[64];
        // The loop goes by gcount() and not by the stream's state: the last read comes up short
        // and sets the fail bit, yet still delivers octets.
        while (decoder.read(buffer, sizeof(buffer)), decoder.gcount() > 0)
            expected.append(buffer, static_cast<std::size_t>(decoder.gcount()));
        // Only the bad bit means a refusal; eof and fail are also set by a normal end.
        const bool refused = decoder.bad();

        Deserializer deserializer(true);
        readDocument(deserializer, body("<m><v>" + text + "</v></m>"));
        deserializer.deserializeRequestStart("m");
        // Filled beforehand, so that a result appended to the old content, or an empty text that
        // leaves it alone, would be noticed.
        std::vector<char> value{'x'};
        if (refused)
            expectThrowWithMessage<Tarvo::Remoting::DeserializerException>(
                [&] { deserializer.deserialize("v", true, value); }, "Illegal base64Binary value");
        else
        {
            EXPECT_TRUE(deserializer.deserialize("v", true, value));
            EXPECT_EQ(expected, std::string(value.begin(), value.end()));
        }
    }
}

// The Header comes first in the envelope and has a child of its own, so taking the first child
// found would give "h".
TEST(DeserializerTest, CallNameComesFromTheBodyAfterAHeader)
{
    Deserializer deserializer(true);
    readDocument(deserializer, envelope("<soap:Header><h>1</h></soap:Header><soap:Body><add/></soap:Body>"));
    EXPECT_EQ("add", deserializer.detectRequestName());
}

// Looking for an optional "b" while standing on "c" must change neither the position nor the
// variable.
TEST(DeserializerTest, AbsentOptionalValueLeavesCursorInPlace)
{
    Deserializer deserializer(true);
    readDocument(deserializer, body("<m><a>1</a><c>3</c></m>"));
    deserializer.deserializeRequestStart("m");
    int value = -1;
    EXPECT_TRUE(deserializer.deserialize("a", true, value));
    EXPECT_EQ(1, value);
    // Reset to a value that the document does not contain, so an accidental write would show.
    value = -1;
    EXPECT_FALSE(deserializer.deserialize("b", false, value));
    EXPECT_EQ(-1, value);
    // The same rule holds for structures: false, and "c" is still the next element.
    EXPECT_FALSE(deserializer.deserializeComplexTypeStart("b", false));
    EXPECT_TRUE(deserializer.deserialize("c", true, value));
    EXPECT_EQ(3, value);
    deserializer.deserializeRequestEnd("m");
}

// The same deserializer is loaded twice, as the first part ends with an exception in the middle of
// a call.
TEST(DeserializerTest, MissingMandatoryComplexValueAndAttribute)
{
    Deserializer deserializer(true);
    readDocument(deserializer, body("<m><p x=\"1\"/></m>"));
    deserializer.deserializeRequestStart("m");
    expectThrowWithMessage<Tarvo::Remoting::MissingParamException>(
        [&] { deserializer.deserializeComplexTypeStart("q", true); }, "q");

    readDocument(deserializer, body("<m><p x=\"1\"/></m>"));
    deserializer.deserializeRequestStart("m");
    // Announces a mandatory "y" for the next element. That element has only "x", so the refusal
    // comes when "p" is opened, before anything asks for the value.
    deserializer.pushAttribute("", "y", true);
    expectThrowWithMessage<Tarvo::Remoting::MissingParamException>(
        [&] { deserializer.deserializeComplexTypeStart("p", true); }, "missing mandatory attribute");
}

// Attributes are announced with pushAttribute, bound when the element is opened and then fetched
// by deserialize like ordinary values.
TEST(DeserializerTest, AttributesAreFoundByEveryFormOfTheirName)
{
    for (bool soapMode : {true, false})
    {
        SCOPED_TRACE(soapMode ? "SOAP" : "plain");
        const std::string call = "<m xmlns:n=\"urn:n\"><p a=\"1\" n:b=\"2\"/></m>";
        Deserializer deserializer(soapMode);
        // Plain mode has no envelope; the call element is the document element.
        readDocument(deserializer, soapMode ? body(call) : call);
        deserializer.deserializeRequestStart("m");
        deserializer.pushAttribute("", "a", true);
        // SOAP mode matches by namespace and local name, so the name is "b". Plain mode ignores
        // namespaces and needs the name as written, "n:b". The later read uses the same form.
        deserializer.pushAttribute("urn:n", soapMode ? "b" : "n:b", true);
        EXPECT_TRUE(deserializer.deserializeComplexTypeStart("p", true));
        int a = 0, b = 0;
        EXPECT_TRUE(deserializer.deserialize("a", true, a));
        EXPECT_TRUE(deserializer.deserialize(soapMode ? "b" : "n:b", true, b));
        EXPECT_EQ(1, a);
        EXPECT_EQ(2, b);
        deserializer.deserializeComplexTypeEnd("p");
        deserializer.deserializeRequestEnd("m");
    }
}

// The prefix is part of the name here, so request start, values and request end all have to spell
// it out.
TEST(DeserializerTest, PlainModeNamesKeepTheirPrefix)
{
    Deserializer deserializer(false);
    readDocument(deserializer, "<x:add xmlns:x=\"urn:x\"><x:a>1</x:a></x:add>");
    EXPECT_EQ("x:add", deserializer.detectRequestName());
    deserializer.deserializeRequestStart("x:add");
    int a = 0;
    EXPECT_TRUE(deserializer.deserialize("x:a", true, a));
    EXPECT_EQ(1, a);
    deserializer.deserializeRequestEnd("x:add");
}

// Follows the position as it moves between Header and Body: announced headers are taken first, in
// the order they were pushed, and then the parameters of the call.
TEST(DeserializerTest, HeadersAreReadFromTheHeaderElement)
{
    Deserializer deserializer(true);
    readDocument(deserializer, envelope("<soap:Header><auth><token>t</token></auth><trace><id>9</id></trace>"
                                        "</soap:Header><soap:Body><m><g>hi</g><p><x>1</x></p></m></soap:Body>"));
    deserializer.pushProperty(PROP_HEADER, "auth");
    // Announced but not in the document, and placed between two that are, to show that a gap does
    // not stop the search.
    deserializer.pushProperty(PROP_HEADER, "session");
    deserializer.pushProperty(PROP_HEADER, "trace");
    deserializer.deserializeRequestStart("m");
    // While a header is pending, opening a structure looks in the Header and not among the
    // children of "m".
    EXPECT_TRUE(deserializer.deserializeComplexTypeStart("auth", true));
    std::string token;
    EXPECT_TRUE(deserializer.deserialize("token", true, token));
    EXPECT_EQ("t", token);
    deserializer.deserializeComplexTypeEnd("auth");
    // An absent optional header is done with; the next one is still found.
    EXPECT_FALSE(deserializer.deserializeComplexTypeStart("session", false));
    EXPECT_TRUE(deserializer.deserializeComplexTypeStart("trace", true));
    int id = 0;
    EXPECT_TRUE(deserializer.deserialize("id", true, id));
    EXPECT_EQ(9, id);
    deserializer.deserializeComplexTypeEnd("trace");
    // With no header pending, values come from the call element again.
    std::string g;
    EXPECT_TRUE(deserializer.deserialize("g", true, g));
    // A structure in the call opened after all headers are done; it must not be looked for in the
    // Header any more.
    EXPECT_TRUE(deserializer.deserializeComplexTypeStart("p", true));
    int x = 0;
    EXPECT_TRUE(deserializer.deserialize("x", true, x));
    deserializer.deserializeComplexTypeEnd("p");
    deserializer.deserializeRequestEnd("m");
    EXPECT_EQ(1, x);
}

TEST(DeserializerTest, HeaderNamedButNoHeaderElement)
{
    // A mandatory header is missing; an optional one is absent and the body
    // is read as usual, even though the Body comes first in the envelope.
    Deserializer deserializer(true);
    // The call has a child named like the header. Taking it would be wrong: a header that was
    // announced counts only in the Header element.
    readDocument(deserializer, body("<m><auth><token>in the body</token></auth></m>"));
    deserializer.pushProperty(PROP_HEADER, "auth");
    deserializer.deserializeRequestStart("m");
    expectThrowWithMessage<Tarvo::Remoting::MissingParamException>(
        [&] { deserializer.deserializeComplexTypeStart("auth", true); }, "auth");

    // The second document has a call without "auth", and now the header is asked for as optional.
    readDocument(deserializer, body("<m><g>hi</g></m>"));
    deserializer.pushProperty(PROP_HEADER, "auth");
    deserializer.deserializeRequestStart("m");
    EXPECT_FALSE(deserializer.deserializeComplexTypeStart("auth", false));
    std::string g;
    EXPECT_TRUE(deserializer.deserialize("g", true, g));
    EXPECT_EQ("hi", g);
    deserializer.deserializeRequestEnd("m");
}

TEST(DeserializerTest, DocumentsInOtherEncodingsArriveAsUtf8)
{
    Deserializer deserializer(false);
    // In ISO-8859-1 the letter is the single byte E9; the same character in UTF-8 is the pair C3
    // A9.
    readDocument(deserializer, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><m><s>caf\xE9</s></m>");
    deserializer.deserializeRequestStart("m");
    std::string s;
    EXPECT_TRUE(deserializer.deserialize("s", true, s));
    EXPECT_EQ("caf\xC3\xA9", s);
    deserializer.deserializeRequestEnd("m");

    // UTF-16 with a byte order mark, as some stacks send it.
    std::string utf16("\xFF\xFE", 2);
    // Little-endian UTF-16 puts the low byte first, so each ASCII character is followed by a zero
    // byte.
    for (unsigned char c : std::string("<m><s>"))
        utf16 += std::string(1, static_cast<char>(c)) + '\0';
    // Bytes AC 20 are the code unit 20AC, the euro sign, which is E2 82 AC in UTF-8. The length is
    // given in the same way as for the byte order mark.
    utf16 += std::string("\xAC\x20", 2);
    for (unsigned char c : std::string("</s></m>"))
        utf16 += std::string(1, static_cast<char>(c)) + '\0';
    // The same deserializer goes from one encoding to another, so the encoding must be worked out
    // anew for each document.
    readDocument(deserializer, utf16);
    deserializer.deserializeRequestStart("m");
    EXPECT_TRUE(deserializer.deserialize("s", true, s));
    EXPECT_EQ("\xE2\x82\xAC", s);
    deserializer.deserializeRequestEnd("m");
}

// Comments, processing instructions and blanks may follow the document element. They have to be
// consumed, so that the stream is at its end and not just behind the last tag.
TEST(DeserializerTest, DataAfterTheDocumentElementIsReadAndDiscarded)
{
    std::istringstream in(body("<m/>") + "\n<!-- trailing -->\n<?pi data?>\n   ");
    Deserializer deserializer(true);
    // The two steps are written out here because the test needs the stream itself afterwards.
    deserializer.reset();
    deserializer.setInputStream(in);
    EXPECT_TRUE(in.eof());
    EXPECT_EQ("m", deserializer.detectRequestName());
}

// The limit is inclusive: a document of exactly that many bytes is read, and one byte less of
// allowance refuses it.
TEST(DeserializerTest, RefusesADocumentBeyondTheMaximumSize)
{
    const std::string document = body("<m><s>" + std::string(1000, 'x') + "</s></m>");
    Deserializer deserializer(true, document.size());
    readDocument(deserializer, document);  // exactly at the limit
    EXPECT_EQ("m", deserializer.detectRequestName());

    // Changes the limit between documents; the new value applies from the next one on.
    deserializer.setMaxDocumentSize(document.size() - 1);
    EXPECT_EQ(document.size() - 1, deserializer.getMaxDocumentSize());
    expectThrowWithMessage<Tarvo::Remoting::DeserializerException>(
        [&] { readDocument(deserializer, document); },
        "Document exceeds the maximum size of " + std::to_string(document.size() - 1) + " bytes");
    // Without a second argument the limit is 16 MiB, that is 16777216 bytes.
    EXPECT_EQ(16u * 1024 * 1024, Deserializer(true).getMaxDocumentSize());
}

// Once a read of an element that was not there: a Fast Infoset document
// (unlike XML text) may end without a document element.
TEST(DeserializerTest, FastInfosetDocumentWithoutAnElementIsRefused)
{
    // The length is given because the data contains zero bytes, at the first of which a plain C
    // string would end.
    const std::string document("\xE0\x00\x00\x01\x00\xFF", 6);
    for (bool soapMode : {true, false})
    {
        Deserializer deserializer(soapMode);
        // The encoding is a setting of the deserializer and is not detected from the data; it
        // stays in force for both reads below.
        deserializer.setFastInfoset(true);
        readDocument(deserializer, document);
        expectThrowWithMessage<Tarvo::Remoting::RemotingException>(
            [&] { deserializer.detectRequestName(); }, "Invalid format: the document has no element");
        // Loaded again, so that the second check starts from a fresh document and not from the
        // state after an exception.
        readDocument(deserializer, document);
        expectThrowWithMessage<Tarvo::Remoting::RemotingException>(
            [&] { deserializer.deserializeReplyStart("addResponse"); }, "Invalid format: the document has no element");
    }
}

// A body the request handler read whole is parsed where it is: the same
// tree as from a stream, the stream at its end, the same size limit, and for
// Fast Infoset too.
TEST(DeserializerTest, BodyReadWholeIsParsedInPlace)
{
    const std::string document = body("<m><s>" + std::string(1000, 'x') + "</s><t>y</t></m>");
    for (bool fastInfoset : {false, true})
    {
        SCOPED_TRACE(fastInfoset ? "Fast Infoset" : "XML");
        const std::string bytes = fastInfoset ? toFastInfoset(document) : document;
        // Set to the exact size of the encoded bytes, which differs between XML and Fast Infoset,
        // so the limit is tested at its edge for both.
        Deserializer deserializer(true, bytes.size());
        deserializer.setFastInfoset(fastInfoset);
        // The buffer is given a pointer and a size, so bytes has to stay alive and unchanged while
        // it is in use.
        Tarvo::Remoting::Wrenlet::InPlaceStreamBuf buf(bytes.data(), bytes.size());
        std::istream in(&buf);
        deserializer.reset();
        deserializer.setInputStream(in);
        EXPECT_TRUE(in.eof());
        // Asks the buffer itself as well, since the flag on the stream alone would not prove that
        // the octets were consumed.
        EXPECT_EQ(std::char_traits<char>::eof(), in.rdbuf()->sgetc());
        deserializer.deserializeRequestStart("m");
        std::string s, t;
        EXPECT_TRUE(deserializer.deserialize("s", true, s));
        EXPECT_TRUE(deserializer.deserialize("t", true, t));
        EXPECT_EQ(std::string(1000, 'x'), s);
        EXPECT_EQ("y", t);
        deserializer.deserializeRequestEnd("m");

        deserializer.setMaxDocumentSize(bytes.size() - 1);
        // A second buffer over the same bytes, because the first one has been read to its end.
        Tarvo::Remoting::Wrenlet::InPlaceStreamBuf tooLarge(bytes.data(), bytes.size());
        std::istream large(&tooLarge);
        deserializer.reset();
        expectThrowWithMessage<Tarvo::Remoting::DeserializerException>(
            [&] { deserializer.setInputStream(large); },
            "Document exceeds the maximum size of " + std::to_string(bytes.size() - 1) + " bytes");
    }
}

// One deserializer reads document after document, larger and smaller ones
// in turn: each is read on its own, and the size limit is each one's.
TEST(DeserializerTest, ReadsEachDocumentOfASequenceOnItsOwn)
{
    // Small documents follow large ones, so leftovers of a longer predecessor would be noticed;
    // the second 70000 shows growth after shrinking.
    const std::size_t sizes[] = {70000, 0, 3000, 70000, 10};
    std::vector<std::string> documents;
    std::size_t largest = 0;
    for (std::size_t i = 0; i < sizeof(sizes) / sizeof(sizes[0]); ++i)
    {
        // The call is named after its index, m0 to m4, so a tree left from an earlier document
        // would give the wrong name.
        documents.push_back(body("<m" + std::to_string(i) + "><s>" + std::string(sizes[i], 'x') + "</s></m"
                                 + std::to_string(i) + ">"));
        largest = std::max(largest, documents.back().size());
    }
    // The limit just fits the largest document. The texts add up to 143010 characters, about twice
    // that, so a count carried on from one document to the next would refuse one of them.
    Deserializer deserializer(true, largest);
    for (std::size_t i = 0; i < documents.size(); ++i)
    {
        SCOPED_TRACE(i);
        readDocument(deserializer, documents[i]);
        EXPECT_EQ("m" + std::to_string(i), deserializer.detectRequestName());
    }
}

// The document refers to a file through an external entity, and the file's content must never show
// up in a value.
TEST(DeserializerTest, LoadsNoExternalEntity)
{
    const std::string path = testing::TempDir() + "wrenlet-secret.txt";
    {
        // The inner block closes the file, so its content is written out before the parser could
        // open it.
        std::ofstream secret(path);
        secret << "SECRET";
    }
    const std::string document = "<!DOCTYPE soap:Envelope [<!ENTITY x SYSTEM \"file://" + path + "\">]>"
                                 + body("<m><s>&x;</s></m>");
    Deserializer deserializer(true);
    // A known start value, so the final check is meaningful even if the read never happens.
    std::string s("untouched");
    try
    {
        readDocument(deserializer, document);
        deserializer.deserializeRequestStart("m");
        deserializer.deserialize("s", false, s);
    }
    catch (const Tarvo::Exception&)
    {
        // Refusing the document is as good as leaving the entity out.
    }
    // Holds for both permitted outcomes: a refused document, or one that is read without the
    // entity.
    EXPECT_EQ(std::string::npos, s.find("SECRET"));
    std::remove(path.c_str());
}

// Two limits are tested: the depth of the tree, and its size in memory, which can be much greater
// than the text it was built from.
TEST(DeserializerTest, RefusesTreesBeyondItsLimits)
{
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<d>";
    for (int i = 0; i < 300; ++i)
        deep += "</d>";
    Deserializer deserializer(true);
    // The refusal comes while the document is being read: 300 nested elements inside the envelope
    // go beyond 256 levels.
    expectThrowWithMessage<Tarvo::Remoting::DeserializerException>(
        [&] { readDocument(deserializer, body(deep)); }, "Document too deeply nested: more than 256 levels");

    // One long namespace URI, declared once, is copied into every element.
    std::string wide = "<m xmlns=\"urn:" + std::string(10000, 'u') + "\">";
    // The text stays near 18000 characters, 10000 for the URI and four for each of 2000 elements,
    // far below the document size limit. Copied into every element, the URI of 10004 characters
    // adds up to some 20 million.
    for (int i = 0; i < 2000; ++i)
        wide += "<a/>";
    wide += "</m>";
    try
    {
        readDocument(deserializer, body(wide));
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const Tarvo::Remoting::DeserializerException& exc)
    {
        // Position 0 means that the message begins with this text; the number that follows is left
        // open.
        EXPECT_EQ(0u, exc.message().find("Document too large: its tree exceeds ")) << exc.message();
    }
}

// The parser's own exception is passed on unchanged. After it the deserializer holds no document,
// and asking for a name is a LogicException until another one has been read.
TEST(DeserializerTest, MalformedXmlPropagatesTheParserException)
{
    Deserializer deserializer(true);
    EXPECT_THROW(readDocument(deserializer, "<soap:Envelope"), Tarvo::XML::SAXParseException);
    EXPECT_THROW(readDocument(deserializer, ""), Tarvo::XML::SAXParseException);
    // No tree of an earlier document is left to be read by mistake.
    EXPECT_THROW(deserializer.detectRequestName(), Tarvo::LogicException);
    readDocument(deserializer, body("<m/>"));  // the parser is usable again
    EXPECT_EQ("m", deserializer.detectRequestName());
}

// Both elements carry "lang" but it is announced only once, before "t". Reading "u" ends its
// validity, so the later request for it finds neither "en" nor "de".
TEST(DeserializerTest, SimpleElementAttributesAreDroppedWhenNotRead)
{
    // Declarations bound to an element read before are not carried over to
    // the next element.
    Deserializer deserializer(true);
    readDocument(deserializer, body("<m><t lang=\"en\">x</t><u lang=\"de\">y</u></m>"));
    deserializer.deserializeRequestStart("m");
    deserializer.pushAttribute("", "lang", false);
    std::string t, u, lang;
    EXPECT_TRUE(deserializer.deserialize("t", true, t));
    EXPECT_TRUE(deserializer.deserialize("u", true, u));
    EXPECT_FALSE(deserializer.deserialize("lang", false, lang));
    EXPECT_EQ("x", t);
    EXPECT_EQ("y", u);
    deserializer.deserializeRequestEnd("m");
}

} // namespace

namespace {

// Reads a document the way the calculator's proxy and skeleton do, for every
// call name the document may carry. Returns the class of the Tarvo exception
// that refused it, or null when it was read.
const std::type_info* readLikeTheFramework(Deserializer& deserializer, const std::string& document)
{
    try
    {
        // Loading is inside the try block, so syntax errors are reported in the same way as errors
        // in the structure.
        readDocument(deserializer, document);
        // The document's own call name is used to open the request, so any name is accepted and
        // the reading gets as far as it can.
        const std::string name = deserializer.detectRequestName();
        deserializer.pushProperty(PROP_HEADER, "auth");
        deserializer.deserializeRequestStart(name);
        // The header itself is optional, but once it is there its token is mandatory. An empty
        // auth element is therefore refused, and a missing one is not.
        if (deserializer.deserializeComplexTypeStart("auth", false))
        {
            std::string token;
            deserializer.deserialize("token", true, token);
            deserializer.deserializeComplexTypeEnd("auth");
        }
        // Announced before "a" is read, and then asked for by name like a value; a missing one is
        // no error.
        deserializer.pushAttribute("", "id", false);
        int a = 0;
        deserializer.deserialize("a", false, a);
        std::string id;
        deserializer.deserialize("id", false, id);
        std::vector<char> data;
        deserializer.deserialize("data", false, data);
        unsigned size;
        if (deserializer.deserializeVectorBegin("v", false, size))
        {
            // Ends at the first element that is not a "v": an optional read then returns false and
            // stays where it is. The loop needs no count and has nothing to do in its body.
            while (deserializer.deserialize("v", false, a))
                ;
            deserializer.deserializeVectorEnd("v");
        }
        deserializer.deserializeRequestEnd(name);
    }
    catch (const Tarvo::Exception& exc)
    {
        // typeid of the reference gives the class that was really thrown, not the base class
        // caught here. The pointer stays valid, since type_info objects live until the program
        // ends. Exceptions of other families are not caught and fail the test.
        return &typeid(exc);
    }
    return nullptr;
}

} // namespace

namespace {

// One damaged document per way a document breaks, and the class that refuses
// it: malformed XML is the parser's SAXParseException; no envelope or no body
// is a RemotingException; a missing mandatory value a MissingParamException,
// a number that does not parse the SyntaxException of the number parser and
// bad base64 a DeserializerException. A fault read as a request, and plain
// mode's elements read as calls, are read.
struct Mutation
{
    const char* name;
    bool soapMode;
    std::string document;
    const std::type_info* outcome;  // the exception class, or null: read
};

using Tarvo::Remoting::DeserializerException;
using Tarvo::Remoting::MissingParamException;
using Tarvo::Remoting::RemotingException;
using Tarvo::XML::SAXParseException;
// Gives the null pointer a name in the table: no exception, the document was read.
const std::type_info* const READ = nullptr;

// Holds one of each thing that readLikeTheFramework asks for, in the order it asks: attribute,
// number, base64 and a vector of two.
const std::string CALL = "<m id=\"1\"><a>1</a><data>AQID</data><v>1</v><v>2</v></m>";
// Built from CALL, which has to stay defined above it, as objects in one source file are
// initialized in order of definition.
const std::string SOAP_SEED = envelope("<soap:Header><auth><token>t</token></auth></soap:Header><soap:Body>" + CALL
                                       + "</soap:Body>");

// A few rows depend on exact cuts. PlainCut keeps ten characters, the complete start tag <m
// id="1">, so the element is opened and never closed. CutAfterTheEnvelope drops only the last
// character. BrokenUTF8 has C3, which announces a second byte, followed by the "<" of a tag.
// PlainEnvelope is read because plain mode takes the envelope itself for the call and finds none
// of the optional values in it.
const Mutation MUTATIONS[] = {
    {"Unchanged", true, SOAP_SEED, READ},
    {"CutInsideTheCall", true, SOAP_SEED.substr(0, SOAP_SEED.find("<data>")), &typeid(SAXParseException)},
    {"CutAfterTheEnvelope", true, SOAP_SEED.substr(0, SOAP_SEED.size() - 1), &typeid(SAXParseException)},
    {"Empty", true, "", &typeid(SAXParseException)},
    {"StrayAmpersand", true, body("<m><a>1&</a></m>"), &typeid(SAXParseException)},
    {"BrokenUTF8", true, body("<m><a>1\xC3</a></m>"), &typeid(SAXParseException)},
    {"WrongEndTag", true, body("<m><a>1</b></m>"), &typeid(SAXParseException)},
    {"UnboundPrefix", true, body("<m><x:a>1</x:a></m>"), &typeid(SAXParseException)},
    {"NotAnInteger", true, body("<m><a>one</a></m>"), &typeid(Tarvo::SyntaxException)},
    {"NotBase64", true, body("<m><data>A!B</data></m>"), &typeid(DeserializerException)},
    {"HeaderWithoutToken", true, envelope("<soap:Header><auth/></soap:Header><soap:Body><m/></soap:Body>"),
     &typeid(MissingParamException)},
    {"NoBody", true, envelope("<soap:Header/>"), &typeid(RemotingException)},
    {"NotAnEnvelope", true, CALL, &typeid(RemotingException)},
    {"FaultAsRequest", true,
     body("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>x</faultstring></soap:Fault>"), READ},
    {"PlainUnchanged", false, CALL, READ},
    {"PlainCut", false, CALL.substr(0, 10), &typeid(SAXParseException)},
    {"PlainEnvelope", false, SOAP_SEED, READ},
    {"PlainException", false, "<exception><type>T</type><message>M</message></exception>", READ},
};

} // namespace

// The first part checks each row for its exact outcome; the second damages three seeds at random
// and accepts only outcomes that the table names.
TEST(DeserializerTest, MutatedDocumentsAreReadOrRefused)
{
    // Compares and prints class names, with "read" for null, so a failure says which class was
    // met.
    const auto className = [](const std::type_info* type) { return type ? type->name() : "read"; };
    std::vector<const std::type_info*> classes;
    for (const Mutation& m: MUTATIONS)
    {
        SCOPED_TRACE(m.name);
        Deserializer deserializer(m.soapMode);
        const std::type_info* outcome = readLikeTheFramework(deserializer, m.document);
        EXPECT_EQ(className(m.outcome), std::string(className(outcome)));
        // Collects the expected outcome and not the one observed, so a failing row does not widen
        // what the random part accepts. Null is among them, which makes a document that is read a
        // valid result too.
        classes.push_back(m.outcome);
    }

    // Random damage to the same seeds meets no other class; the sanitizer
    // build shows any read outside the tree. DeserializerFuzzer explores
    // further from its corpus.
    const std::string seeds[] = {
        SOAP_SEED,
        body("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>x</faultstring></soap:Fault>"),
        "<exception><type>T</type><message>M</message></exception>",
    };
    // Fragments that upset the syntax, such as a lone quote or half a UTF-8 sequence, next to
    // elements whose names the deserializer treats specially.
    const std::string pieces[] = {"<", ">", "/", "\"", "&", "<a>", "</a>", "<Fault>", "<Body>", "<Header>",
                                  "<faultcode/>", "<faultstring/>", "<v/>", "xmlns:x=\"u\"", "\xC3", ""};
    // A fixed start value makes the sequence the same in every run, so a failure can be repeated.
    unsigned state = 12345;
    // A linear congruential generator on unsigned arithmetic, which wraps around by definition.
    // The low eight bits are dropped because they repeat after short periods. Results run from 0
    // to bound - 1, and bound must not be 0.
    const auto next = [&state](unsigned bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    for (bool soapMode : {true, false})
    {
        // One object reads all 1200 documents of a mode, three seeds with 400 rounds each, so it
        // also has to recover from every refusal in between.
        Deserializer deserializer(soapMode);
        for (const std::string& seed : seeds)
        {
            for (int i = 0; i < 400; ++i)
            {
                std::string document = seed;
                // One to three edits, each applied to the result of the one before.
                for (unsigned n = 1 + next(3); n > 0; --n)
                {
                    // Any position from 0 to the size inclusive, which insert, erase and resize
                    // all accept. The added 1 also keeps the bound above 0 when an earlier edit
                    // has emptied the document.
                    std::size_t at = next(static_cast<unsigned>(document.size()) + 1);
                    switch (next(3))
                    {
                    case 0: document.insert(at, pieces[next(sizeof(pieces) / sizeof(pieces[0]))]); break;
                    // Removes up to eight bytes; erase stops at the end of the string by itself
                    // when fewer are left.
                    case 1: document.erase(at, 1 + next(8)); break;
                    // Cuts the document off at this position, possibly down to nothing.
                    default: document.resize(at); break;
                    }
                }
                const std::type_info* outcome = readLikeTheFramework(deserializer, document);
                // The message prints the damaged document, so a failing one can be turned into a
                // row of the table.
                EXPECT_NE(classes.end(), std::find(classes.begin(), classes.end(), outcome))
                    << className(outcome) << ": " << document;
            }
        }
    }
}
