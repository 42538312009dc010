/*
 * Checks the exact text that the serializer writes for SOAP and plain messages, and that the
 * deserializer gets the same values back from it. Most tests pair a callable that writes a message
 * with the expected text and a callable that reads it, and the table of documents runs once as XML
 * and once as Fast Infoset. Both sides are built for the same mode, and the reading calls follow
 * the order of the writing calls: start of the request or reply, its values, then the matching
 * end. Further tests cover the text of simple types, characters that XML cannot hold, pretty
 * printing, error documents, reuse of one serializer and the checks on calling order.
 */
#include "Tarvo/Remoting/Wrenlet/Serializer.h"

#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/Wrenlet/Deserializer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using Tarvo::Remoting::Wrenlet::Deserializer;
using Tarvo::Remoting::Wrenlet::Serializer;
using namespace Tarvo::Remoting::Wrenlet::Test;

namespace {

// The expected documents below spell this URI out literally, so a change here has to be made in
// those strings as well.
const std::string NS("http://example.com/calculator");
const std::string PROP_HEADER(Tarvo::Remoting::Serializer::PROP_HEADER);
const std::string PROP_NAMESPACE(Tarvo::Remoting::Serializer::PROP_NAMESPACE);

// For messages that have only a Body. Rows with a Header call envelope() directly, because the
// Header stands beside the Body and not inside it.
std::string body(const std::string& content)
{
    return envelope("<soap:Body>" + content + "</soap:Body>");
}

// One document: how the framework writes it, the exact text, and how the
// framework reads it back (the reader asserts the values it gets).
struct DocumentCase
{
    // Becomes the last part of the test's name in GoogleTest, so it must be unique in the table
    // and made of letters, digits or underscores, without spaces.
    const char* name;
    // Given to both the serializer and the deserializer; false means the call element is the root,
    // without an envelope.
    bool soapMode;
    // Runs more than once, in one test twice on the same serializer, so it must set up all the
    // properties and attributes it needs and keep no state between runs.
    std::function<void(Serializer&)> write;
    // The text without indentation. The Fast Infoset test compares against the same string after
    // turning its binary document into XML.
    std::string expected;
    // Gets a deserializer that has already been given the document, so it begins with the name
    // detection or the start of the request or reply.
    std::function<void(Deserializer&)> read;
};

class SerializerDocumentTest: public testing::TestWithParam<DocumentCase> {};

// The text is compared before it is read back. Without that, an error made the same way by the
// writer and the reader would cancel out and go unnoticed.
TEST_P(SerializerDocumentTest, WritesTheDocumentAndReadsItBack)
{
    const DocumentCase& c = GetParam();
    Serializer serializer(c.soapMode, false);
    const std::string document = writeMessage(serializer, c.write);
    EXPECT_EQ(c.expected, document);

    Deserializer deserializer(c.soapMode);
    readDocument(deserializer, document);
    c.read(deserializer);
}

// Reads a mandatory value. The odd starting number makes a call that returns true without storing
// anything fail on the second check.
void expectInt(Deserializer& d, const std::string& name, int expected)
{
    int value = -12345;
    EXPECT_TRUE(d.deserialize(name, true, value)) << name;
    EXPECT_EQ(expected, value) << name;
}

// Starts from a text that no row expects. An empty expected string therefore proves that the value
// was really assigned, which a string that starts out empty could not show.
void expectString(Deserializer& d, const std::string& name, const std::string& expected)
{
    std::string value("untouched");
    EXPECT_TRUE(d.deserialize(name, true, value)) << name;
    EXPECT_EQ(expected, value) << name;
}

// Each row is picked up by both TEST_P bodies of SerializerDocumentTest, so a new row has to hold
// in XML and in Fast Infoset.
const DocumentCase DOCUMENTS[] = {
    {"AddCall", true,
     [](Serializer& s) {
         s.serializeRequestStart("add");
         s.serialize("a", 1);
         s.serialize("b", 2);
         s.serializeRequestEnd("add");
     },
     body("<add><a>1</a><b>2</b></add>"),
     [](Deserializer& d) {
         // Detecting the name does not consume the element: the start call that follows still
         // finds it.
         EXPECT_EQ("add", d.detectRequestName());
         d.deserializeRequestStart("add");
         expectInt(d, "a", 1);
         expectInt(d, "b", 2);
         d.deserializeRequestEnd("add");
     }},
    {"NamespaceOfEveryElement", true,
     [](Serializer& s) {
         // The namespace is set before the reply starts, since the outermost element carries the
         // declaration. The elements inside reuse its prefix ns1 without declaring it again.
         s.setProperty(PROP_NAMESPACE, NS);
         s.serializeReplyStart("echoStructResponse");
         s.serializeComplexTypeStart("return");
         s.serialize("x", 1);
         s.serializeComplexTypeEnd("return");
         s.serializeReplyEnd("echoStructResponse");
     },
     body("<ns1:echoStructResponse xmlns:ns1=\"http://example.com/calculator\"><ns1:return><ns1:x>1</ns1:x>"
          "</ns1:return></ns1:echoStructResponse>"),
     [](Deserializer& d) {
         // The reader is given no namespace here and asks by local name, so the prefix in the
         // document does not matter to these calls.
         d.deserializeReplyStart("echoStructResponse");
         EXPECT_TRUE(d.deserializeComplexTypeStart("return", true));
         expectInt(d, "x", 1);
         d.deserializeComplexTypeEnd("return");
         d.deserializeReplyEnd("echoStructResponse");
     }},
    {"SimpleHeaders", true,
     [](Serializer& s) {
         // Pushing under the same key adds a name instead of replacing the last one, so both h1
         // and h2 go to the Header. The names must be known before the request starts, because the
         // Header comes ahead of the Body in the text.
         s.pushProperty(PROP_HEADER, "h1");
         s.pushProperty(PROP_HEADER, "h2");
         s.serializeRequestStart("call");
         s.serialize("h1", 1);
         s.serialize("h2", std::string("two"));
         s.serialize("x", 3);
         s.serializeRequestEnd("call");
     },
     envelope("<soap:Header><h1>1</h1><h2>two</h2></soap:Header><soap:Body><call><x>3</x></call></soap:Body>"),
     [](Deserializer& d) {
         // Simple values are read from the call element only, never from the Header.
         d.deserializeRequestStart("call");
         // With false as the second argument a missing value is reported by the return value, so
         // the test can ask for h1 and go on to x.
         int h1 = 0;
         EXPECT_FALSE(d.deserialize("h1", false, h1));
         expectInt(d, "x", 3);
         d.deserializeRequestEnd("call");
     }},
    {"ComplexHeaderWrittenWhenItEnds", true,
     [](Serializer& s) {
         // The Header element closes before the Body opens, so its ns1 declaration is out of scope
         // there. The call element declares the same URI again, and the prefix count runs on
         // through the document to ns2.
         s.setProperty(PROP_NAMESPACE, NS);
         s.pushProperty(PROP_HEADER, "auth");
         s.serializeRequestStart("whoAmI");
         // A header that is a complex type can be written out once its end is reached; greeting,
         // which is not named as a header, goes into the call element.
         s.serializeComplexTypeStart("auth");
         s.serialize("token", std::string("t0k"));
         s.serializeComplexTypeEnd("auth");
         s.serialize("greeting", std::string("hi"));
         s.serializeRequestEnd("whoAmI");
     },
     envelope("<soap:Header><ns1:auth xmlns:ns1=\"http://example.com/calculator\"><ns1:token>t0k</ns1:token>"
              "</ns1:auth></soap:Header><soap:Body><ns2:whoAmI xmlns:ns2=\"http://example.com/calculator\">"
              "<ns2:greeting>hi</ns2:greeting></ns2:whoAmI></soap:Body>"),
     [](Deserializer& d) {
         // A complex header is found only if the reader is told its name as well, before the
         // request starts. The reads then go into auth in the Header, and after its end back to
         // the call element, where greeting is.
         d.pushProperty(PROP_HEADER, "auth");
         d.deserializeRequestStart("whoAmI");
         EXPECT_TRUE(d.deserializeComplexTypeStart("auth", true));
         expectString(d, "token", "t0k");
         d.deserializeComplexTypeEnd("auth");
         expectString(d, "greeting", "hi");
         d.deserializeRequestEnd("whoAmI");
     }},
    {"OnlyHeaders", true,
     [](Serializer& s) {
         // The one value goes to the Header, so the call element has no content and is written in
         // its short form, but it is still there to name the request.
         s.pushProperty(PROP_HEADER, "h1");
         s.serializeRequestStart("call");
         s.serialize("h1", 1);
         s.serializeRequestEnd("call");
     },
     envelope("<soap:Header><h1>1</h1></soap:Header><soap:Body><call/></soap:Body>"),
     [](Deserializer& d) {
         d.deserializeRequestStart("call");
         d.deserializeRequestEnd("call");
     }},
    {"AttributeHeldUntilItsValue", true,
     [](Serializer& s) {
         s.serializeRequestStart("call");
         // An attribute is announced before the element that carries it, and its value comes later
         // under the same name. So the start tag of item stays open: serialize("id", 7) fills in
         // id="7", and label is the first child, which closes the tag.
         s.pushAttribute("", "id");
         s.serializeComplexTypeStart("item");
         s.serialize("id", 7);
         s.serialize("label", std::string("seven"));
         s.serializeComplexTypeEnd("item");
         s.serializeRequestEnd("call");
     },
     body("<call><item id=\"7\"><label>seven</label></item></call>"),
     [](Deserializer& d) {
         d.deserializeRequestStart("call");
         // The reader announces the attribute in the same place, ahead of the element. Only then
         // does reading id look at the attribute of item and not for a child element of that name.
         d.pushAttribute("", "id", true);
         EXPECT_TRUE(d.deserializeComplexTypeStart("item", true));
         expectInt(d, "id", 7);
         expectString(d, "label", "seven");
         d.deserializeComplexTypeEnd("item");
         d.deserializeRequestEnd("call");
     }},
    {"AttributeOfASimpleElement", true,
     [](Serializer& s) {
         s.serializeRequestStart("call");
         // For a simple element the content arrives before the attribute value. The text hello has
         // to be held back until lang has its value, because the attribute stands ahead of it in
         // the output. The next value, after, is an ordinary element again.
         s.pushAttribute("", "lang");
         s.serialize("text", std::string("hello"));
         s.serialize("lang", std::string("en"));
         s.serialize("after", 1);
         s.serializeRequestEnd("call");
     },
     body("<call><text lang=\"en\">hello</text><after>1</after></call>"),
     [](Deserializer& d) {
         d.deserializeRequestStart("call");
         d.pushAttribute("", "lang", true);
         // The order is that of the writer: first the element's text, then its attribute, which
         // must still be available once the element itself has been read.
         expectString(d, "text", "hello");
         expectString(d, "lang", "en");
         expectInt(d, "after", 1);
         d.deserializeRequestEnd("call");
     }},
    {"AttributeInTheDelayedHead", true,
     [](Serializer& s) {
         // Two kinds of delay meet here: auth is held back as a header, and its start tag also
         // waits for the value of scheme. The attribute must end up on the delayed element and not
         // on the call element in the Body.
         s.pushProperty(PROP_HEADER, "auth");
         s.serializeRequestStart("call");
         s.pushAttribute("", "scheme");
         s.serializeComplexTypeStart("auth");
         s.serialize("scheme", std::string("basic"));
         s.serialize("token", std::string("t"));
         s.serializeComplexTypeEnd("auth");
         s.serializeRequestEnd("call");
     },
     envelope("<soap:Header><auth scheme=\"basic\"><token>t</token></auth></soap:Header><soap:Body><call/>"
              "</soap:Body>"),
     [](Deserializer& d) {
         d.pushProperty(PROP_HEADER, "auth");
         d.deserializeRequestStart("call");
         d.pushAttribute("", "scheme", true);
         EXPECT_TRUE(d.deserializeComplexTypeStart("auth", true));
         expectString(d, "scheme", "basic");
         expectString(d, "token", "t");
         d.deserializeComplexTypeEnd("auth");
         d.deserializeRequestEnd("call");
     }},
    {"NamespacedAttribute", true,
     [](Serializer& s) {
         s.setProperty(PROP_NAMESPACE, NS);
         s.serializeRequestStart("call");
         // An attribute with a namespace of its own needs its own prefix. ns1 is taken by the call
         // element, so urn:attr gets ns2, declared on item, where it is first used.
         s.pushAttribute("urn:attr", "id");
         s.serializeComplexTypeStart("item");
         s.serialize("id", 7);
         s.serializeComplexTypeEnd("item");
         s.serializeRequestEnd("call");
     },
     body("<ns1:call xmlns:ns1=\"http://example.com/calculator\"><ns1:item xmlns:ns2=\"urn:attr\" ns2:id=\"7\"/>"
          "</ns1:call>"),
     [](Deserializer& d) {
         d.deserializeRequestStart("call");
         d.pushAttribute("urn:attr", "id", true);
         EXPECT_TRUE(d.deserializeComplexTypeStart("item", true));
         expectInt(d, "id", 7);
         d.deserializeComplexTypeEnd("item");
         d.deserializeRequestEnd("call");
     }},
    {"NamespacedAttributeInPlainMode", false,
     [](Serializer& s) {
         s.serializeRequestStart("call");
         // Plain mode drops the namespace of the attribute and writes the bare name.
         s.pushAttribute("urn:attr", "id");
         s.serializeComplexTypeStart("item");
         s.serialize("id", 7);
         s.serializeComplexTypeEnd("item");
         s.serializeRequestEnd("call");
     },
     "<call><item id=\"7\"/></call>",
     [](Deserializer& d) {
         d.deserializeRequestStart("call");
         // The reader still passes the namespace, so the same reading calls serve both modes even
         // though the plain document holds only the local name.
         d.pushAttribute("urn:attr", "id", true);
         EXPECT_TRUE(d.deserializeComplexTypeStart("item", true));
         expectInt(d, "id", 7);
         d.deserializeComplexTypeEnd("item");
         d.deserializeRequestEnd("call");
     }},
    {"MissingAttributeValueAtNextElement", true,
     [](Serializer& s) {
         s.serializeRequestStart("call");
         // The value for id never comes. Starting label settles the matter: the start tag of item
         // is closed without the attribute, and nothing of the announcement is left in the text.
         s.pushAttribute("", "id");
         s.serializeComplexTypeStart("item");
         s.serialize("label", std::string("x"));
         s.serializeComplexTypeEnd("item");
         s.serializeRequestEnd("call");
     },
     body("<call><item><label>x</label></item></call>"),
     [](Deserializer& d) {
         d.deserializeRequestStart("call");
         // Announced as optional, so its absence gives false instead of an error, and the variable
         // must keep the -1 it started with.
         d.pushAttribute("", "id", false);
         EXPECT_TRUE(d.deserializeComplexTypeStart("item", true));
         int id = -1;
         EXPECT_FALSE(d.deserialize("id", false, id));
         EXPECT_EQ(-1, id);
         expectString(d, "label", "x");
         d.deserializeComplexTypeEnd("item");
         d.deserializeRequestEnd("call");
     }},
    {"MissingAttributeValueAtComplexStartAndEnd", true,
     [](Serializer& s) {
         s.serializeRequestStart("call");
         // Two announcements stay without a value and are dropped at different points: that of
         // outer when inner starts, that of inner when inner ends. Neither may move on to another
         // element.
         s.pushAttribute("", "id");
         s.serializeComplexTypeStart("outer");
         s.pushAttribute("", "id");
         s.serializeComplexTypeStart("inner");
         s.serializeComplexTypeEnd("inner");
         s.serializeComplexTypeEnd("outer");
         s.serializeRequestEnd("call");
     },
     body("<call><outer><inner/></outer></call>"),
     [](Deserializer& d) {
         d.deserializeRequestStart("call");
         EXPECT_TRUE(d.deserializeComplexTypeStart("outer", true));
         EXPECT_TRUE(d.deserializeComplexTypeStart("inner", true));
         d.deserializeComplexTypeEnd("inner");
         d.deserializeComplexTypeEnd("outer");
         d.deserializeRequestEnd("call");
     }},
    {"EmptyNameWritesBareText", true,
     [](Serializer& s) {
         s.serializeRequestStart("call");
         s.serializeComplexTypeStart("note");
         // An empty name writes the value straight into the enclosing element, with no tag around
         // it. It is escaped like other text, so the ampersand becomes &amp;.
         s.serialize("", std::string("bare & text"));
         s.serializeComplexTypeEnd("note");
         s.serializeRequestEnd("call");
     },
     body("<call><note>bare &amp; text</note></call>"),
     [](Deserializer& d) {
         d.deserializeRequestStart("call");
         EXPECT_TRUE(d.deserializeComplexTypeStart("note", true));
         // Reading with an empty name takes the text of the element that is open, here note, and
         // undoes the escaping.
         expectString(d, "", "bare & text");
         d.deserializeComplexTypeEnd("note");
         d.deserializeRequestEnd("call");
     }},
    {"VectorsAndNulls", true,
     [](Serializer& s) {
         s.serializeRequestStart("call");
         // A vector is written as repeated elements named v, with no wrapper and no count. A null
         // element and an empty vector write nothing at all, so a reader cannot tell them from
         // values that were left out.
         s.serializeVectorBegin("v", 2);
         s.serialize("v", 1);
         s.serialize("v", 2);
         s.serializeVectorEnd("v");
         s.serializeNullElement("nothing");
         s.serializeVectorBegin("empty", 0);
         s.serializeVectorEnd("empty");
         s.serialize("last", 3);
         s.serializeRequestEnd("call");
     },
     body("<call><v>1</v><v>2</v><last>3</last></call>"),
     [](Deserializer& d) {
         d.deserializeRequestStart("call");
         // Starts at 99 so that the 0 set by deserializeVectorBegin is seen. The document holds no
         // count, so the call returns true for a vector that is there but gives no size to rely
         // on.
         unsigned size = 99;
         EXPECT_TRUE(d.deserializeVectorBegin("v", false, size));
         EXPECT_EQ(0u, size);
         expectInt(d, "v", 1);
         expectInt(d, "v", 2);
         int more = 0;
         // This is how the end of a vector is found: the items are read as optional until one is
         // missing. After 1 and 2 the third read returns false, and last can still be read
         // afterwards.
         EXPECT_FALSE(d.deserialize("v", false, more));
         d.deserializeVectorEnd("v");
         std::string nothing("untouched");
         EXPECT_FALSE(d.deserialize("nothing", false, nothing));
         EXPECT_EQ("untouched", nothing);
         // For an optional vector without items the begin call returns false, and no end call
         // follows it.
         EXPECT_FALSE(d.deserializeVectorBegin("empty", false, size));
         expectInt(d, "last", 3);
         d.deserializeRequestEnd("call");
     }},
    {"PlainRequest", false,
     [](Serializer& s) {
         s.setProperty(PROP_NAMESPACE, NS);  // ignored in plain mode
         // The pushed name is also that of the first parameter. If plain mode honoured it, a would
         // leave the add element and the expected text would not match.
         s.pushProperty(PROP_HEADER, "a");   // likewise
         s.serializeRequestStart("add");
         s.serialize("a", 1);
         s.serialize("b", 2);
         s.serializeRequestEnd("add");
     },
     "<add><a>1</a><b>2</b></add>",
     [](Deserializer& d) {
         EXPECT_EQ("add", d.detectRequestName());
         d.deserializeRequestStart("add");
         expectInt(d, "a", 1);
         expectInt(d, "b", 2);
         d.deserializeRequestEnd("add");
     }},
    {"PlainAttributes", false,
     [](Serializer& s) {
         s.serializeReplyStart("r");
         s.pushAttribute("", "id");
         s.serializeComplexTypeStart("item");
         s.serialize("id", 7);
         s.serializeComplexTypeEnd("item");
         s.serializeReplyEnd("r");
     },
     "<r><item id=\"7\"/></r>",
     [](Deserializer& d) {
         d.deserializeReplyStart("r");
         d.pushAttribute("", "id", true);
         EXPECT_TRUE(d.deserializeComplexTypeStart("item", true));
         expectInt(d, "id", 7);
         d.deserializeComplexTypeEnd("item");
         d.deserializeReplyEnd("r");
     }},
};

// The same document in Fast Infoset, read back by the same calls.
TEST_P(SerializerDocumentTest, WritesTheSameDocumentInFastInfoset)
{
    const DocumentCase& c = GetParam();
    Serializer serializer(c.soapMode, false);
    // Each side is switched to the binary format separately, and before its first message. The
    // write and read callables are the same as for XML.
    serializer.setFastInfoset(true);
    const std::string document = writeMessage(serializer, c.write);
    // No XML declaration and no vocabulary: the plain header of a document.
    EXPECT_EQ(std::string("\xE0\x00\x00\x01\x00", 5), document.substr(0, 5));
    EXPECT_EQ(c.expected, fastInfosetAsXml(document));
    // Every message starts with empty tables: the next one is the same bytes.
    EXPECT_EQ(document, writeMessage(serializer, c.write));

    Deserializer deserializer(c.soapMode);
    deserializer.setFastInfoset(true);
    readDocument(deserializer, document);
    c.read(deserializer);
}

INSTANTIATE_TEST_SUITE_P(Documents, SerializerDocumentTest, testing::ValuesIn(DOCUMENTS),
                         [](const testing::TestParamInfo<DocumentCase>& i) { return std::string(i.param.name); });

// The text of each simple type, and that it reads back to the same value.
struct TextCase
{
    // Only shown in failure traces, never used as a test name, so it may hold spaces and signs.
    const char* name;
    // Must write exactly one element named v, because the test puts the expected text between the
    // tags of that name.
    std::function<void(Serializer&)> write;
    // The content of the element as it stands in the document, already escaped.
    std::string text;
    std::function<void(Deserializer&)> read;
};

// T is deduced from the value and so selects the overloads of serialize and deserialize under
// test. This is why the callers cast to short or signed char, and why the const char* row is built
// by hand: it has to be read back as a string.
template <class T>
TextCase textCase(const char* name, T value, const std::string& text)
{
    // The value is captured by copy because the callables are kept in the row and run long after
    // this function has returned.
    return TextCase{name, [value](Serializer& s) { s.serialize("v", value); }, text,
                    [value](Deserializer& d) {
                        T read{};
                        EXPECT_TRUE(d.deserialize("v", true, read));
                        // The sign and NaN checks are made for floating-point types only; the
                        // other types, strings and byte vectors among them, are compared directly.
                        if constexpr (std::is_floating_point<T>::value)
                        {
                            // Negative and positive zero compare equal, so only the sign bit shows
                            // that "-0" kept its sign. NaN does not compare equal even to itself,
                            // hence the separate branch for it.
                            EXPECT_EQ(std::signbit(value), std::signbit(read));
                            if (std::isnan(value))
                                EXPECT_TRUE(std::isnan(read));
                            else
                                EXPECT_EQ(value, read);
                        }
                        else
                        {
                            EXPECT_EQ(value, read);
                        }
                    }};
}

TEST(SerializerTest, SimpleTypesHaveTheirTextAndReadBack)
{
    // A char is written as a character, but signed and unsigned char as numbers: 'A' gives A, 200
    // gives 200. Floating-point text is the short form that reads back to the same value, so 0.1f
    // is 0.1 and the smallest float is 1e-45. The limits of long come from std::to_string, since
    // its width depends on the platform. Byte vectors are base64: 01 02 03 gives AQID and the
    // single FF gives /w==.
    const TextCase cases[] = {
        textCase("true", true, "true"),
        textCase("false", false, "false"),
        textCase("char", 'A', "A"),
        textCase("unsigned char", static_cast<unsigned char>(200), "200"),
        textCase("signed char", static_cast<signed char>(-1), "-1"),
        textCase("signed char min", static_cast<signed char>(-128), "-128"),
        textCase("short min", static_cast<short>(SHRT_MIN), "-32768"),
        textCase("unsigned short max", static_cast<unsigned short>(USHRT_MAX), "65535"),
        textCase("int min", INT_MIN, "-2147483648"),
        textCase("unsigned int max", UINT_MAX, "4294967295"),
        textCase("long min", LONG_MIN, std::to_string(LONG_MIN)),
        textCase("unsigned long max", ULONG_MAX, std::to_string(ULONG_MAX)),
        textCase("long long min", LLONG_MIN, "-9223372036854775808"),
        textCase("long long max", LLONG_MAX, "9223372036854775807"),
        textCase("unsigned long long max", ULLONG_MAX, "18446744073709551615"),
        textCase("float", 0.1f, "0.1"),
        textCase("float max", std::numeric_limits<float>::max(), "3.4028235e+38"),
        textCase("double", 0.1, "0.1"),
        textCase("double max", std::numeric_limits<double>::max(), "1.7976931348623157e+308"),
        textCase("negative zero", -0.0, "-0"),
        textCase("positive zero", 0.0, "0"),
        textCase("denormal", std::numeric_limits<double>::denorm_min(), "5e-324"),
        textCase("float denormal", std::numeric_limits<float>::denorm_min(), "1e-45"),
        textCase("infinity", std::numeric_limits<double>::infinity(), "INF"),
        textCase("negative infinity", -std::numeric_limits<float>::infinity(), "-INF"),
        textCase("NaN", std::numeric_limits<double>::quiet_NaN(), "NaN"),
        textCase("string", std::string("a <b> & \"c\" 'd' \xC3\xA9\xE2\x82\xAC"),
                 "a &lt;b&gt; &amp; \"c\" 'd' \xC3\xA9\xE2\x82\xAC"),
        textCase("string of spaces", std::string("  \t "), "  \t "),
        textCase("bytes", std::vector<char>{'\x01', '\x02', '\x03', '\xFF'}, "AQID/w=="),
        TextCase{"const char*", [](Serializer& s) { s.serialize("v", "chars"); }, "chars",
                 [](Deserializer& d) { expectString(d, "v", "chars"); }},
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The text of a value does not depend on the mode; only what stands around the m element
        // does.
        for (bool soapMode : {true, false})
        {
            Serializer serializer(soapMode, false);
            const std::string document = writeMessage(serializer, [&](Serializer& s) {
                s.serializeRequestStart("m");
                c.write(s);
                s.serializeRequestEnd("m");
            });
            const std::string element = "<m><v>" + c.text + "</v></m>";
            EXPECT_EQ(soapMode ? body(element) : element, document);
            Deserializer deserializer(soapMode);
            readDocument(deserializer, document);
            deserializer.deserializeRequestStart("m");
            c.read(deserializer);
            deserializer.deserializeRequestEnd("m");
        }
    }
}

// Text is checked eight bytes at a time: a character that XML cannot hold
// becomes U+FFFD wherever it stands in a word, and what it can hold (white
// space, DEL, UTF-8) is written as it is.
TEST(SerializerTest, TextThatXMLCannotHoldIsWrittenWithReplacementsAtEveryPlace)
{
    // U+FFFD takes three bytes in UTF-8, so each replaced byte makes the text two bytes longer.
    const std::string replacement = "\xEF\xBF\xBD";
    const std::string plain = "abcdefghijklmnopqr";  // two words and a tail
    auto written = [](const std::string& value) {
        Serializer serializer(true, false);
        return writeMessage(serializer, [&](Serializer& s) {
            s.serializeRequestStart("m");
            s.serialize("v", value);
            s.serializeRequestEnd("m");
        });
    };
    // Two control characters, a zero byte, and FF, which does not occur in UTF-8. Only the first
    // char of each literal is used, so the zero byte works although it also ends a C string.
    for (const char* bad : {"\x01", "\x1F", "\x00", "\xFF"})
    {
        // The 18 positions cover both full words, 0 to 7 and 8 to 15, and the tail at 16 and 17.
        for (std::size_t at = 0; at < plain.size(); ++at)
        {
            SCOPED_TRACE(testing::Message() << "byte " << static_cast<int>(static_cast<unsigned char>(*bad))
                                            << " at " << at);
            std::string value = plain;
            value[at] = *bad;
            std::string expected = plain;
            expected.replace(at, 1, replacement);
            // The comparison is with the document for text that already holds U+FFFD. It thus also
            // relies on that character, itself valid, being written unchanged.
            EXPECT_EQ(written(expected), written(value));
        }
    }
    // The last literal is split before 10 because a hex escape takes as many hex digits as follow:
    // written together, the digits would join the AC.
    for (const std::string& value : {std::string("abcdefg\t\nhij\x7Fklmno\rp"), std::string("caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC" "10")})
    {
        SCOPED_TRACE(value);
        const std::string document = written(value);
        EXPECT_EQ(std::string::npos, document.find(replacement));
        Deserializer deserializer(true);
        readDocument(deserializer, document);
        deserializer.deserializeRequestStart("m");
        // The whole string must come back unchanged, which includes the tab, the line feed, the
        // DEL and the carriage return.
        expectString(deserializer, "v", value);
        deserializer.deserializeRequestEnd("m");
    }
}

// An empty value still writes its element, which sets it apart from a null element, of which
// nothing is written.
TEST(SerializerTest, EmptyByteVectorAndEmptyStringAreEmptyElements)
{
    Serializer serializer(true, false);
    const std::string document = writeMessage(serializer, [](Serializer& s) {
        s.serializeRequestStart("m");
        s.serialize("bytes", std::vector<char>());
        s.serialize("text", std::string());
        s.serializeRequestEnd("m");
    });
    EXPECT_EQ(body("<m><bytes/><text/></m>"), document);

    Deserializer deserializer(true);
    readDocument(deserializer, document);
    deserializer.deserializeRequestStart("m");
    // Holds one byte beforehand to show that reading an empty element clears the vector. The call
    // returns true because the element is present, though it has no content.
    std::vector<char> bytes{'x'};
    EXPECT_TRUE(deserializer.deserialize("bytes", true, bytes));
    EXPECT_TRUE(bytes.empty());
    expectString(deserializer, "text", "");
    deserializer.deserializeRequestEnd("m");
}

TEST(SerializerTest, MegabyteOfBytesRoundTrips)
{
    std::vector<char> bytes(1 << 20);
    // Fills the 1048576 bytes with a fixed pattern, so that a failure can be repeated. The first
    // bytes are 0, 221 and 187 as unsigned values: for index 1, 7919 >> 3 is 989, and the cast
    // keeps 989 - 768 = 221.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    for (bool soapMode : {true, false})
    {
        Serializer serializer(soapMode, false);
        const std::string document = writeMessage(serializer, [&](Serializer& s) {
            s.serializeRequestStart("m");
            s.serialize("data", bytes);
            s.serializeRequestEnd("m");
        });
        Deserializer deserializer(soapMode);
        readDocument(deserializer, document);
        deserializer.deserializeRequestStart("m");
        std::vector<char> read;
        EXPECT_TRUE(deserializer.deserialize("data", true, read));
        // Compares inside EXPECT_TRUE so that a failure reports the two sizes instead of the
        // contents of the vectors.
        EXPECT_TRUE(read == bytes) << "sizes " << read.size() << " and " << bytes.size();
        deserializer.deserializeRequestEnd("m");
    }
}

// Each level is indented by two spaces, so x, four levels below the envelope, stands after eight.
// White space is added only between elements: the spaces inside s belong to the value and must
// come back exactly.
TEST(SerializerTest, PrettyPrintingIndentsAndReadsBack)
{
    Serializer serializer(true, true);
    const std::string document = writeMessage(serializer, [](Serializer& s) {
        s.pushProperty(PROP_HEADER, "h");
        s.serializeRequestStart("call");
        s.serialize("h", 1);
        s.serializeComplexTypeStart("p");
        s.serialize("x", 1);
        s.serialize("s", std::string("  spaced  "));
        s.serializeComplexTypeEnd("p");
        s.serializeRequestEnd("call");
    });
    EXPECT_EQ("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
              " encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
              "  <soap:Header>\n"
              "    <h>1</h>\n"
              "  </soap:Header>\n"
              "  <soap:Body>\n"
              "    <call>\n"
              "      <p>\n"
              "        <x>1</x>\n"
              "        <s>  spaced  </s>\n"
              "      </p>\n"
              "    </call>\n"
              "  </soap:Body>\n"
              "</soap:Envelope>\n",
              document);

    Deserializer deserializer(true);
    readDocument(deserializer, document);
    // The reader has to skip the line breaks and indentation between elements, as these calls are
    // the same as for a document without them.
    deserializer.deserializeRequestStart("call");
    EXPECT_TRUE(deserializer.deserializeComplexTypeStart("p", true));
    expectInt(deserializer, "x", 1);
    expectString(deserializer, "s", "  spaced  ");
    deserializer.deserializeComplexTypeEnd("p");
    deserializer.deserializeRequestEnd("call");
}

struct ErrorCase
{
    const char* name;
    bool soapMode;
    // Passed as the serializer's third argument. True puts the Fault inside the Body, false
    // directly under the envelope; the plain form is the same for both.
    bool faultInBody;
    bool requestFault;  ///< PROP_REQUEST_FAULT set: the request could not be read or called
    // May hold the marker CLASS, which the test replaces by the class name of the exception it
    // throws in.
    std::string expected;
};

class SerializerErrorTest: public testing::TestWithParam<ErrorCase> {};

// Follows one exception all the way: written by serializeError, compared as text, then thrown
// again by the deserializer as a RemoteException with the matching message.
TEST_P(SerializerErrorTest, WritesTheErrorDocumentAndItReadsAsRemoteException)
{
    const ErrorCase& c = GetParam();
    Serializer serializer(c.soapMode, false, c.faultInBody);
    Tarvo::InvalidArgumentException exc("Division by zero <&>");
    std::ostringstream out;
    serializer.reset();
    // In plain mode this leaves no trace, because the exception element has no fault code.
    if (c.requestFault)
        serializer.setProperty(Serializer::PROP_REQUEST_FAULT, "true");
    // Checked before and after, so that the flag is known to follow from serializeError and not
    // from the setup.
    EXPECT_FALSE(serializer.faultWritten());
    serializer.serializeError(out, "divide", exc);
    EXPECT_TRUE(serializer.faultWritten());
    const std::string className = exc.className();
    // Works on a copy, since the rows are constant and the class name is known only from the
    // exception object. Rows without the marker are used as they are.
    std::string expected = c.expected;
    const std::string marker("CLASS");
    if (expected.find(marker) != std::string::npos)
        expected.replace(expected.find(marker), marker.size(), className);
    EXPECT_EQ(expected, out.str());

    Deserializer deserializer(c.soapMode);
    readDocument(deserializer, out.str());
    // An error takes the place of the reply element, so a caller that asks for the name sees Fault
    // or exception instead of divideResponse. Asking does not throw and leaves the document ready
    // for the start call below.
    if (c.soapMode)
        EXPECT_EQ("Fault", deserializer.detectReplyName());
    else
        EXPECT_EQ("exception", deserializer.detectReplyName());
    // The plain document names neither the method nor the reply, so divideResponse in the message
    // comes from the name passed to deserializeReplyStart. The SOAP message is the fault string
    // alone, without the type.
    const std::string message = c.soapMode
        ? "Invalid argument: Division by zero <&>"
        : "divideResponse threw exception of type " + className + ": Invalid argument: Division by zero <&>";
    // The remote error comes out at the start of the reply, before a caller could read any values.
    expectThrowWithMessage<Tarvo::Remoting::RemoteException>(
        [&] { deserializer.deserializeReplyStart("divideResponse"); }, message);
}

// Standard faults tell the request's fault (Client) from the object's
// (Server); the default form says Server for both, as its peers expect.
INSTANTIATE_TEST_SUITE_P(Errors, SerializerErrorTest, testing::Values(
    ErrorCase{"SoapFaultInEnvelope", true, false, false,
              envelope("<soap:Fault><faultcode>soap:Server</faultcode>"
                       "<faultstring>Invalid argument: Division by zero &lt;&amp;&gt;</faultstring></soap:Fault>")},
    ErrorCase{"SoapRequestFaultInEnvelope", true, false, true,
              envelope("<soap:Fault><faultcode>soap:Server</faultcode>"
                       "<faultstring>Invalid argument: Division by zero &lt;&amp;&gt;</faultstring></soap:Fault>")},
    ErrorCase{"SoapFaultInBody", true, true, false,
              body("<soap:Fault><faultcode>soap:Server</faultcode>"
                   "<faultstring>Invalid argument: Division by zero &lt;&amp;&gt;</faultstring></soap:Fault>")},
    ErrorCase{"SoapRequestFaultInBody", true, true, true,
              body("<soap:Fault><faultcode>soap:Client</faultcode>"
                   "<faultstring>Invalid argument: Division by zero &lt;&amp;&gt;</faultstring></soap:Fault>")},
    ErrorCase{"PlainException", false, false, false,
              "<exception><type>CLASS</type><message>Invalid argument: Division by zero &lt;&amp;&gt;</message>"
              "</exception>"},
    ErrorCase{"PlainRequestException", false, true, true,
              "<exception><type>CLASS</type><message>Invalid argument: Division by zero &lt;&amp;&gt;</message>"
              "</exception>"}),
    [](const testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

// Indentation must not stop the reader from recognising an error, in either mode and with either
// placement of the fault.
TEST(SerializerTest, PrettyPrintedErrorDocumentsReadBack)
{
    Tarvo::RuntimeException exc("boom");
    for (bool soapMode : {true, false})
    {
        for (bool faultInBody : {false, true})
        {
            // A new serializer can write an error at once; no reset() and no started message are
            // needed first.
            Serializer serializer(soapMode, true, faultInBody);
            std::ostringstream out;
            serializer.serializeError(out, "m", exc);
            // Looks for a child element indented by one level, which shows that the error document
            // really was pretty printed before it is read back.
            EXPECT_NE(std::string::npos, out.str().find("\n  <")) << out.str();
            Deserializer deserializer(soapMode);
            readDocument(deserializer, out.str());
            expectThrowWithMessage<Tarvo::Remoting::RemoteException>(
                [&] { deserializer.deserializeReplyStart("mResponse"); },
                soapMode ? "Runtime exception: boom"
                         : "mResponse threw exception of type " + std::string(exc.className())
                               + ": Runtime exception: boom");
        }
    }
}

TEST(SerializerTest, ErrorTextThatXMLCannotHoldIsWrittenWithReplacements)
{
    // A control character and a byte that is not UTF-8: the fault must still go out.
    Tarvo::RuntimeException exc("bad \x1b[31m caf\xe9 \xc3\xa9\t");
    // Two bytes are replaced, each by one U+FFFD: the escape character, while the [31m after it
    // stays, and the E9, which no continuation byte follows. The valid pair C3 A9 and the tab pass
    // through unchanged.
    const std::string expected = "Runtime exception: bad \xEF\xBF\xBD[31m caf\xEF\xBF\xBD \xc3\xa9\t";
    for (bool soapMode : {true, false})
    {
        Serializer serializer(soapMode, false);
        std::ostringstream out;
        serializer.serializeError(out, "m", exc);
        Deserializer deserializer(soapMode);
        readDocument(deserializer, out.str());
        expectThrowWithMessage<Tarvo::Remoting::RemoteException>(
            [&] { deserializer.deserializeReplyStart("mResponse"); },
            soapMode ? expected
                     : "mResponse threw exception of type " + std::string(exc.className()) + ": " + expected);
    }
}

// The serializer is built with the fault outside the Body, so the expected text shows that the
// setter, and not the constructor, decided the placement.
TEST(SerializerTest, FaultPlacementCanBeChangedBetweenMessages)
{
    Serializer serializer(true, false);
    EXPECT_FALSE(serializer.getFaultInBody());
    serializer.setFaultInBody(true);
    serializer.reset();  // configuration, not message state
    EXPECT_TRUE(serializer.getFaultInBody());
    Tarvo::RuntimeException exc("boom");
    std::ostringstream out;
    serializer.serializeError(out, "m", exc);
    EXPECT_EQ(body("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Runtime exception: boom</faultstring>"
                   "</soap:Fault>"),
              out.str());
}

// Writes three messages with one serializer: with a header, without one, and with one again.
// Nothing of the first may show in the second, neither the Header nor the name pushed for it, and
// the third must equal the first byte for byte.
TEST(SerializerTest, ResetMakesTheSerializerReusable)
{
    Serializer serializer(true, false);
    const auto withHeader = [](Serializer& s) {
        s.pushProperty(PROP_HEADER, "h");
        s.serializeRequestStart("a");
        s.serialize("h", 1);
        s.serializeRequestEnd("a");
    };
    const auto plain = [](Serializer& s) {
        s.serializeRequestStart("b");
        s.serialize("x", 2);
        s.serializeRequestEnd("b");
    };
    EXPECT_EQ(envelope("<soap:Header><h>1</h></soap:Header><soap:Body><a/></soap:Body>"),
              writeMessage(serializer, withHeader));
    EXPECT_EQ(body("<b><x>2</x></b>"), writeMessage(serializer, plain));
    EXPECT_EQ(envelope("<soap:Header><h>1</h></soap:Header><soap:Body><a/></soap:Body>"),
              writeMessage(serializer, withHeader));
}

// The checks throw AssertionViolationException and exist only when NDEBUG is not defined, so a
// release build skips the test instead of failing it.
TEST(SerializerTest, CallingOrderIsCheckedInDebugBuilds)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the calling-order checks are debug checks";
#else
    Serializer serializer(true, false);
    serializer.reset();
    EXPECT_THROW(serializer.serializeRequestStart("m"), Tarvo::AssertionViolationException);  // no stream
    // While the head is held back, a complex end must name the open element.
    std::ostringstream out;
    serializer.reset();
    // The stream is set after reset() and before the request starts; the case above shows that
    // starting without one is an error.
    serializer.setOutputStream(out);
    // Naming p as a header is what makes the serializer hold back the head, so this row of calls
    // reaches the check on the name of the open element.
    serializer.pushProperty(PROP_HEADER, "p");
    serializer.serializeRequestStart("m");
    serializer.serializeComplexTypeStart("p");
    EXPECT_THROW(serializer.serializeComplexTypeEnd("q"), Tarvo::AssertionViolationException);
#endif
}

// Binary values in Fast Infoset are the octets themselves (the base64
// algorithm), not base64 text; in an attribute, which holds text, they are base64.
TEST(SerializerTest, BinaryValuesAreRawOctetsInFastInfoset)
{
    // Includes a zero byte, a line feed and values above 7F, which would be changed or cut short
    // if the data were handled as text.
    const std::vector<char> bytes{'\x00', '\x01', '\xFE', '\xFF', 'a', '\n'};
    Serializer serializer(true, false);
    serializer.setFastInfoset(true);
    const std::string document = writeMessage(serializer, [&](Serializer& s) {
        s.serializeRequestStart("call");
        s.serialize("data", bytes);
        s.serializeRequestEnd("call");
    });
    // The string is built from the iterators so that it keeps the leading zero byte and all six
    // octets are searched for in one run.
    EXPECT_NE(std::string::npos, document.find(std::string(bytes.begin(), bytes.end())));
    // AAH+/2EK is the base64 form of the six bytes: 00 01 FE gives AAH+ and FF 61 0A gives /2EK.
    // It must not be in the binary document, yet it appears below once the document is shown as
    // XML.
    EXPECT_EQ(std::string::npos, document.find("AAH+/2EK"));
    EXPECT_NE(std::string::npos, fastInfosetAsXml(document).find("data>AAH+/2EK</")) << fastInfosetAsXml(document);

    Deserializer deserializer(true);
    deserializer.setFastInfoset(true);
    readDocument(deserializer, document);
    deserializer.deserializeRequestStart("call");
    std::vector<char> read;
    // The reader is called just as for XML, and gets the octets back whichever way the document
    // carried them.
    EXPECT_TRUE(deserializer.deserialize("data", true, read));
    EXPECT_EQ(bytes, read);
}

} // namespace
