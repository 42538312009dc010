#include "Tarvo/XML/XMLWriter.h"
#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLException.h"
#include "TestSupport.h"
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace Tarvo::XML;
using Tarvo::XML::XMLTest::expectThrowWithMessage;

namespace {

const XMLString NONE;
const XMLString SOAP_NS("http://schemas.xmlsoap.org/soap/envelope/");

// The events must hold one complete document element, since endDocument throws when none was
// written or one is still open. With options at 0 there is neither an XML declaration nor
// indentation. An exception from the events passes through to the caller.
std::string written(const std::function<void(XMLWriter&)>& events, int options = 0)
{
    std::ostringstream ostr;
    XMLWriter writer(ostr, options);
    writer.startDocument();
    events(writer);
    writer.endDocument();
    return ostr.str();
}

// Passes the length explicitly, so a string with a NUL byte inside reaches the writer whole.
void text(XMLWriter& writer, const std::string& s)
{
    writer.characters(s.data(), 0, static_cast<int>(s.size()));
}

} // namespace

TEST(XMLWriterTest, WritesEmptyElementsShortAndEscapesTextAndAttributes)
{
    AttributesImpl attributes;
    // Attribute values and text are escaped differently. In the value, the double quote, tab and
    // line feed become references, because a raw quote would end the value and a reader would turn
    // the raw white space into blanks; the greater-than sign stays. In text the quotes stay and
    // the greater-than sign is escaped. A carriage return becomes a reference in both, since a
    // reader would change a raw one into a line feed.
    attributes.addAttribute("", "a", "a", "CDATA", "x&y<z>\"q\"\t\r\n'");
    const std::string out = written([&](XMLWriter& w) {
        w.startElement("", "r", "r", attributes);
        // With nothing between start and end the short form is due, so the writer can finish a
        // start tag only when the next event shows what follows.
        w.startElement("", "empty", "empty");
        w.endElement("", "empty", "empty");
        text(w, "a&b<c>d\re]]>f\"'");
        w.endElement("", "r", "r");
    });
    EXPECT_EQ("<r a=\"x&amp;y&lt;z>&quot;q&quot;&#9;&#xD;&#xA;'\"><empty/>a&amp;b&lt;c&gt;d&#xD;e]]&gt;f\"'</r>", out);
}

TEST(XMLWriterTest, NamesTakeTheNonASCIICharactersOfXML)
{
    // Letters beyond ASCII, a middle dot and a combining mark after the first
    // character, and a character beyond the Basic Multilingual Plane.
    const std::string name = "\xC3\xA9t\xC3\xA9\xC2\xB7" "a\xCC\x81\xF0\x92\x84\x84";
    EXPECT_EQ("<" + name + "/>", written([&](XMLWriter& w) {
        w.startElement("", name, name);
        w.endElement("", name, name);
    }));
}

TEST(XMLWriterTest, DeclarationAndPrettyPrintFollowTheOptions)
{
    // Element b holds text and c holds nothing, so the same events show both a start tag whose
    // line goes on with text and one written in the short form.
    const auto events = [](XMLWriter& w) {
        w.startElement("", "a", "a");
        w.startElement("", "b", "b");
        w.characters("text");
        w.endElement("", "b", "b");
        w.startElement("", "c", "c");
        w.endElement("", "c", "c");
        w.endElement("", "a", "a");
    };
    EXPECT_EQ("<a><b>text</b><c/></a>", written(events, 0));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><b>text</b><c/></a>",
              written(events, XMLWriter::WRITE_XML_DECLARATION));
    // Each level indents by two blanks, and a line feed follows the document element. Text inside
    // b gets no white space around it. The declaration alone, without this option, is not followed
    // by a line feed.
    EXPECT_EQ("<a>\n  <b>text</b>\n  <c/>\n</a>\n", written(events, XMLWriter::PRETTY_PRINT));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n  <b>text</b>\n  <c/>\n</a>\n",
              written(events, XMLWriter::WRITE_XML_DECLARATION | XMLWriter::PRETTY_PRINT));
}

TEST(XMLWriterTest, PrettyPrintLeavesMixedContentAlone)
{
    const std::string out = written(
        [](XMLWriter& w) {
            // Text comes before b, so indenting b would add white space to the content of p. The
            // line feed at the end is still written, as it lies outside the document element.
            w.startElement("", "p", "p");
            w.characters("one ");
            w.startElement("", "b", "b");
            w.characters("two");
            w.endElement("", "b", "b");
            w.endElement("", "p", "p");
        },
        XMLWriter::PRETTY_PRINT);
    EXPECT_EQ("<p>one <b>two</b></p>\n", out);
}

TEST(XMLWriterTest, DeclaresAnnouncedMappingsOnTheNextStartTag)
{
    // The sequence a SOAP serializer sends: the envelope prefix is announced,
    // names come with URI and local name, some only with a qualified name.
    AttributesImpl envelopeAttributes;
    // This attribute has a namespace but no local name, so it is written under its qualified name
    // as it stands, without the soap prefix. Its empty type is accepted too.
    envelopeAttributes.addAttribute(SOAP_NS, "", "encodingStyle", "", "http://schemas.xmlsoap.org/soap/encoding/");
    const std::string out = written([&](XMLWriter& w) {
        w.startPrefixMapping("soap", SOAP_NS);
        // The qualified name has no prefix, but the namespace is bound to soap, and the binding
        // wins: the tag is written with the soap prefix. Body, which comes without a qualified
        // name, gets the same prefix.
        w.startElement(SOAP_NS, "Envelope", "Envelope", envelopeAttributes);
        w.startElement(SOAP_NS, "Body", "");
        // No prefix is bound to this namespace and none is suggested, so the writer makes up ns1
        // and declares it on this tag.
        w.startElement("urn:calc", "add", "");
        w.startElement("", "", "a");
        w.characters("1");
        w.endElement("", "", "a");
        w.endElement("urn:calc", "add", "");
        // Body began with an empty qualified name and ends with one given. The two events still
        // match, and the end tag repeats the name used in the start tag.
        w.endElement(SOAP_NS, "Body", "Body");
        w.endElement(SOAP_NS, "Envelope", "Envelope");
        w.endPrefixMapping("soap");
    });
    EXPECT_EQ("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><soap:Body>"
              "<ns1:add xmlns:ns1=\"urn:calc\"><a>1</a></ns1:add></soap:Body></soap:Envelope>",
              out);
}

// Namespaces written again and again are remembered as plain; more of them
// on one tag than are remembered, ones that need escaping and ones that are
// no text must still come out right on every tag, in every document.
TEST(XMLWriterTest, NamespaceURIsAreEscapedAndCheckedOnEveryStartTag)
{
    // Six plain namespaces come first, then one with an ampersand and a quote that must be
    // escaped, then one with a character beyond ASCII. They are bound to p0 up to p7, in this
    // order, on a single start tag.
    const std::vector<XMLString> uris{"urn:1", "urn:2", "urn:3", "urn:4", "urn:5", "urn:6",
                                      "urn:a&b\"c", "urn:\xC3\xA9"};
    const std::string expected = "<r xmlns:p0=\"urn:1\" xmlns:p1=\"urn:2\" xmlns:p2=\"urn:3\" "
                                 "xmlns:p3=\"urn:4\" xmlns:p4=\"urn:5\" xmlns:p5=\"urn:6\" "
                                 "xmlns:p6=\"urn:a&amp;b&quot;c\" xmlns:p7=\"urn:\xC3\xA9\"><e/></r>";
    std::ostringstream ostr;
    XMLWriter writer(ostr, 0);
    // One writer serves all three rounds, so the second and third meet namespaces it has already
    // handled. The result must not depend on that.
    for (int document = 0; document < 3; ++document)
    {
        std::ostringstream out;
        // This stream ends with the loop body, so the writer is given another one before it
        // receives further events.
        writer.setOutputStream(out);
        writer.startDocument();
        for (std::size_t i = 0; i < uris.size(); ++i)
            writer.startPrefixMapping("p" + std::to_string(i), uris[i]);
        writer.startElement("", "r", "r");
        writer.startElement("", "e", "e");
        writer.endElement("", "e", "e");
        writer.endElement("", "r", "r");
        writer.endDocument();
        EXPECT_EQ(expected, out.str());
    }
    std::ostringstream out;
    writer.setOutputStream(out);
    writer.startDocument();
    writer.startPrefixMapping("p", "urn:1");
    // The mapping itself is accepted, and the start tag brings the exception. Although p comes
    // first and is valid, nothing of the tag may reach the stream, which means that all mappings
    // are checked before the first byte is written.
    writer.startPrefixMapping("q", "urn:\x01");
    expectThrowWithMessage<XMLException>([&] { writer.startElement("", "r", "r"); },
                                         "Character not allowed in XML: U+0001");
    EXPECT_EQ("", out.str());
}

TEST(XMLWriterTest, ChoosesPrefixesForUnboundNamespaces)
{
    AttributesImpl attributes;
    // An unprefixed attribute is in no namespace, even where a default one is declared. The
    // attribute therefore shares ns1, the prefix made up for its element.
    attributes.addAttribute("urn:a", "x", "", "CDATA", "1");       // element's namespace: still needs a prefix
    attributes.addAttribute("urn:b", "y", "b:y", "CDATA", "2");    // the suggested prefix is taken
    attributes.addAttribute("", "z", "z", "CDATA", "3");
    // The xml prefix is bound by the XML namespaces standard itself, so the expected output uses
    // it without a declaration.
    attributes.addAttribute(NamespaceSupport::XML_NAMESPACE, "lang", "", "CDATA", "en");
    const std::string out = written([&](XMLWriter& w) {
        // The prefix ns1 is made up here and stays in scope for the child "same", while urn:c
        // needs a new one and gets ns2. Element d asks for no prefix and so declares a default
        // namespace, which "none" must cancel with an empty declaration to stay outside it.
        w.startElement("urn:a", "r", "", attributes);
        w.startElement("urn:a", "same", "");  // reuses the binding in scope
        w.endElement("urn:a", "same", "");
        w.startElement("urn:c", "other", "");  // another namespace, another prefix
        w.endElement("urn:c", "other", "");
        w.startElement("urn:d", "d", "d");     // unprefixed qualified name: the default namespace
        w.startElement("", "none", "none");    // no namespace under a default one
        w.endElement("", "none", "none");
        w.endElement("urn:d", "d", "d");
        w.endElement("urn:a", "r", "");
    });
    EXPECT_EQ("<ns1:r xmlns:ns1=\"urn:a\" xmlns:b=\"urn:b\" ns1:x=\"1\" b:y=\"2\" z=\"3\" xml:lang=\"en\">"
              "<ns1:same/><ns2:other xmlns:ns2=\"urn:c\"/><d xmlns=\"urn:d\"><none xmlns=\"\"/></d></ns1:r>",
              out);
}

TEST(XMLWriterTest, FreshPrefixesSkipPrefixesInUse)
{
    const std::string out = written([](XMLWriter& w) {
        // The caller has taken the first name the writer would make up. The inner element
        // therefore gets ns2; using ns1 again would hide the outer binding.
        w.startPrefixMapping("ns1", "urn:taken");
        w.startElement("urn:taken", "r", "ns1:r");
        w.startElement("urn:new", "e", "");
        w.endElement("urn:new", "e", "");
        w.endElement("urn:taken", "r", "ns1:r");
    });
    EXPECT_EQ("<ns1:r xmlns:ns1=\"urn:taken\"><ns2:e xmlns:ns2=\"urn:new\"/></ns1:r>", out);
}

// The prefix an attribute suggests is declared only where that changes no
// other name: the writer used to bind p to urn:c on e, whose own name p:e then
// fell into urn:c. Declared on the element or bound further out, it gives way
// to a new prefix; a prefix already bound to the attribute's URI is taken.
TEST(XMLWriterTest, AttributePrefixNeverMovesAnotherName)
{
    AttributesImpl declaredHere;
    declaredHere.addAttribute("urn:b", "x", "p:x", "CDATA", "1");
    AttributesImpl boundOutside;
    boundOutside.addAttribute("urn:c", "x", "p:x", "CDATA", "2");
    AttributesImpl otherPrefix;
    otherPrefix.addAttribute("urn:q", "y", "r:y", "CDATA", "3");
    otherPrefix.addAttribute("urn:s", "z", "s:z", "CDATA", "4");
    const std::string out = written([&](XMLWriter& w) {
        w.startPrefixMapping("p", "urn:a");
        w.startPrefixMapping("q", "urn:q");
        w.startElement("urn:a", "r", "p:r", declaredHere);
        w.startElement("urn:a", "e", "p:e", boundOutside);
        w.endElement("urn:a", "e", "p:e");
        w.startElement("urn:a", "f", "p:f", otherPrefix);
        w.endElement("urn:a", "f", "p:f");
        w.endElement("urn:a", "r", "p:r");
    });
    EXPECT_EQ("<p:r xmlns:p=\"urn:a\" xmlns:q=\"urn:q\" xmlns:ns1=\"urn:b\" ns1:x=\"1\">"
              "<p:e xmlns:ns2=\"urn:c\" ns2:x=\"2\"/><p:f xmlns:s=\"urn:s\" q:y=\"3\" s:z=\"4\"/></p:r>",
              out);
}

// What the writer would refuse becomes U+FFFD, and the result is written as it is.
TEST(XMLWriterTest, ReplacesWhatTextCannotHold)
{
    const std::string R = "\xEF\xBF\xBD";
    struct Case
    {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"Plain", "a\tb\nc \xC3\xA9 \xF0\x9F\x98\x80", "a\tb\nc \xC3\xA9 \xF0\x9F\x98\x80"},
        {"Control", std::string("a\x01" "b\0c", 5), "a" + R + "b" + R + "c"},
        {"NonCharacters", "\xEF\xBF\xBE\xEF\xBF\xBF", R + R},
        {"CutSequence", "a\xE2\x82", "a" + R},               // one bad unit
        {"Surrogate", "\xED\xA0\x80", R + R + R},            // a lead byte and two stray continuations
        {"Overlong", "\xC0\xAF", R + R},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string replaced = XMLWriter::replaceNonXMLCharacters(c.text);
        EXPECT_EQ(c.expected, replaced);
        EXPECT_EQ("<r>" + replaced + "</r>", written([&](XMLWriter& w) {
            w.startElement("", "r", "r");
            text(w, replaced);
            w.endElement("", "r", "r");
        }));
    }
}

TEST(XMLWriterTest, RawNamespaceAttributesBecomeDeclarations)
{
    // What a parser without namespace processing reports: raw names and xmlns attributes.
    AttributesImpl attributes;
    // The writer has to treat this attribute as a binding as well as output. Element e, given only
    // by namespace and local name, then finds p in scope, and the declaration appears once.
    attributes.addAttribute("", "", "xmlns:p", "CDATA", "urn:p");
    attributes.addAttribute("", "", "p:a", "CDATA", "1");
    const std::string out = written([&](XMLWriter& w) {
        w.startElement("", "", "p:r", attributes);
        w.startElement("urn:p", "e", "");
        w.endElement("urn:p", "e", "");
        w.endElement("", "", "p:r");
    });
    EXPECT_EQ("<p:r xmlns:p=\"urn:p\" p:a=\"1\"><p:e/></p:r>", out);
}

TEST(XMLWriterTest, WritesCommentsProcessingInstructionsAndCDATA)
{
    const std::string out = written([](XMLWriter& w) {
        // A target that merely begins with "xml" is allowed; the name "xml" alone, in whatever
        // case, is reserved.
        w.processingInstruction("xml-stylesheet", "href='s.css'");
        w.startElement("", "r", "r");
        w.comment(" note ", 0, 6);
        // With empty data the target is followed directly by the closing mark, without a blank.
        w.processingInstruction("target", "");
        w.startCDATA();
        // The sequence that ends a CDATA section is spread over several calls, so the writer must
        // remember closing brackets from one call to the next. It splits the section after the two
        // brackets, and the greater-than sign opens the following section. The carriage return
        // cannot be a reference inside CDATA: the section is closed, the reference written and a
        // new section opened, which stays empty here because endCDATA follows.
        text(w, "<a>&]]");
        text(w, ">x]");
        text(w, "]>y\r");
        w.endCDATA();
        w.endElement("", "r", "r");
    });
    EXPECT_EQ("<?xml-stylesheet href='s.css'?><r><!-- note --><?target?>"
              "<![CDATA[<a>&]]]]><![CDATA[>x]]]]><![CDATA[>y]]>&#xD;<![CDATA[]]></r>",
              out);
}

TEST(XMLWriterTest, CDATASplitReadsBackAsTheSameText)
{
    const std::string out = written([](XMLWriter& w) {
        w.startElement("", "r", "r");
        w.startCDATA();
        text(w, "a]]>b]");
        text(w, "]>c\rd");
        w.endCDATA();
        w.endElement("", "r", "r");
    });
    SAXParser parser;
    XMLTest::EventLog log;
    // Only the content handler is set, so the log sees no CDATA boundaries and joins the pieces
    // into one chars line. That makes the split invisible and leaves just the text to compare. The
    // carriage return survives because it was written as a reference.
    parser.setContentHandler(&log);
    parser.parseString(out);
    EXPECT_EQ("startdoc\nstart {}r \nchars \"a]]>b]]>c\\rd\"\nend {}r \nenddoc\n", log.text());
}

TEST(XMLWriterTest, WritesTheDocumentTypeDeclarationWithItsInternalSubset)
{
    const XMLString pub("-//T//NOTATION gif//EN");
    const XMLString sys("image/png");
    const XMLString logo("logo.gif");
    const std::string out = written([&](XMLWriter& w) {
        w.startDTD("doc", "-//T//DTD x//EN", "doc.dtd");
        // A null pointer means that the identifier is absent. A notation may have a public
        // identifier alone, whereas an external entity needs a system identifier, which is why the
        // unparsed entities pass theirs by reference.
        w.notationDecl("gif", &pub, nullptr);
        w.notationDecl("png", nullptr, &sys);
        w.unparsedEntityDecl("logo", nullptr, logo, "gif");
        w.unparsedEntityDecl("pic", &pub, logo, "png");
        // Between startDTD and endDTD a comment belongs to the internal subset and takes a line of
        // its own there.
        w.comment("c", 0, 1);
        w.endDTD();
        w.startElement("", "doc", "doc");
        w.endElement("", "doc", "doc");
    });
    EXPECT_EQ("<!DOCTYPE doc PUBLIC \"-//T//DTD x//EN\" \"doc.dtd\" [\n"
              "<!NOTATION gif PUBLIC \"-//T//NOTATION gif//EN\">\n"
              "<!NOTATION png SYSTEM \"image/png\">\n"
              "<!ENTITY logo SYSTEM \"logo.gif\" NDATA gif>\n"
              "<!ENTITY pic PUBLIC \"-//T//NOTATION gif//EN\" \"logo.gif\" NDATA png>\n"
              "<!--c-->\n"
              "]><doc/>",
              out);
}

TEST(XMLWriterTest, DeclarationsWithoutANamedDTDWaitForTheDocumentElement)
{
    // A binary reader reports notations before the document and a DTD without
    // name; the declaration takes the document element's name.
    std::ostringstream ostr;
    XMLWriter writer(ostr, 0);
    const XMLString sys("viewer");
    // This arrives before startDocument, which must not throw it away. The writer keeps it and
    // places it in the internal subset later.
    writer.notationDecl("n", nullptr, &sys);
    writer.startDocument();
    // Without a name the declaration cannot be written yet. It waits for the first start tag,
    // takes the name "root" from it and joins the system identifier given here with the notation
    // kept from before.
    writer.startDTD("", "", "root.dtd");
    writer.endDTD();
    writer.startElement("", "root", "root");
    writer.endElement("", "root", "root");
    writer.endDocument();
    EXPECT_EQ("<!DOCTYPE root SYSTEM \"root.dtd\" [\n<!NOTATION n SYSTEM \"viewer\">\n]><root/>", ostr.str());
}

// What follows a DTD without name (comments, processing instructions, white
// space) waits with it: it was written before the declaration, so that the
// comments a binary reader reports after the DTD, from inside its internal
// subset, came back in front of the <!DOCTYPE>.
TEST(XMLWriterTest, MarkupAfterADTDWithoutNameFollowsTheDeclaration)
{
    for (int options : {0, int(XMLWriter::PRETTY_PRINT)})
    {
        std::ostringstream ostr;
        XMLWriter writer(ostr, options);
        writer.startDocument();
        writer.startDTD("", "", "");
        writer.endDTD();
        const std::string c = " c ";
        writer.comment(c.data(), 0, static_cast<int>(c.size()));
        writer.processingInstruction("p", "d");
        writer.characters("\n");
        writer.startElement("", "r", "r");
        writer.endElement("", "r", "r");
        writer.endDocument();
        EXPECT_EQ(options ? "<!DOCTYPE r>\n<!-- c -->\n<?p d?>\n<r/>\n" : "<!DOCTYPE r><!-- c --><?p d?>\n<r/>",
                  ostr.str());
    }
}

TEST(XMLWriterTest, SkippedEntityIsWrittenAsAReference)
{
    const std::string out = written([](XMLWriter& w) {
        w.startElement("", "r", "r");
        // The name alone is enough: the writer asks for no declaration of the entity.
        w.skippedEntity("ext");
        w.endElement("", "r", "r");
    });
    EXPECT_EQ("<r>&ext;</r>", out);
}

namespace {

// The cases fill the fields in order, so setup stands last with an empty default and can be left
// out. An empty function tests as false, and the test then skips it.
struct Refusal
{
    const char*                     name;
    std::function<void(XMLWriter&)> events;
    const char*                     message;
    std::function<void(XMLWriter&)> setup = {}; // events before the refused one, if any
};

// A case prints as its name, in failure messages and in ctest names.
void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

class XMLWriterRefusalTest: public testing::TestWithParam<Refusal>
{
};

// The two differ in namespace and local name, yet both would be written as p:a. Finding them takes
// a comparison of the names as written, not of namespace and local name alone.
AttributesImpl duplicateAttributes()
{
    AttributesImpl attributes;
    attributes.addAttribute("urn:x", "a", "p:a", "CDATA", "1");
    attributes.addAttribute("", "", "p:a", "CDATA", "2");
    return attributes;
}

} // namespace

TEST_P(XMLWriterRefusalTest, RefusesBeforeWritingTheEvent)
{
    std::ostringstream ostr;
    XMLWriter writer(ostr, 0);
    writer.startDocument();
    writer.startElement("", "r", "r");
    // The text makes the writer finish the start tag of r. That part of the output is settled
    // before the refused event and cannot be mistaken for a change caused by it.
    writer.characters("ok");
    if (GetParam().setup)
        GetParam().setup(writer);
    // Taken after setup, so that only the refused event itself can make a difference.
    const std::string before = ostr.str();
    expectThrowWithMessage<XMLException>([&] { GetParam().events(writer); }, GetParam().message);
    EXPECT_EQ(before, ostr.str()) << "output changed by a refused event";
}

// The last lambda turns each name into part of the test's name, so names must be unique and hold
// only letters, digits and underscores. The invalid UTF-8 texts are a lead byte without its
// continuation, the two-byte form of a one-byte character (C0 BC for 3C), the surrogate U+D800 and
// a three-byte sequence cut after two. The NUL case gives its length explicitly, since the string
// would otherwise end at that byte.
INSTANTIATE_TEST_SUITE_P(Events, XMLWriterRefusalTest, testing::Values(
    Refusal{"EndTagWithoutStart", [](XMLWriter& w) { w.endElement("", "x", "x"); },
        "End tag without a start tag: x", [](XMLWriter& w) { w.endElement("", "r", "r"); }},
    Refusal{"MismatchedEndTag", [](XMLWriter& w) { w.endElement("", "other", "other"); },
        "End tag does not match the start tag: r"},
    Refusal{"DoubleHyphenInComment", [](XMLWriter& w) { w.comment("a--b", 0, 4); },
        "A comment cannot contain \"--\" or end with \"-\""},
    Refusal{"HyphenEndingComment", [](XMLWriter& w) { w.comment("a-", 0, 2); },
        "A comment cannot contain \"--\" or end with \"-\""},
    Refusal{"InvalidUTF8", [](XMLWriter& w) { text(w, "a\xC3("); }, "Text is not valid UTF-8"},
    Refusal{"OverlongUTF8", [](XMLWriter& w) { text(w, "\xC0\xBC"); }, "Text is not valid UTF-8"},
    Refusal{"Surrogate", [](XMLWriter& w) { text(w, "\xED\xA0\x80"); }, "Text is not valid UTF-8"},
    Refusal{"TruncatedUTF8", [](XMLWriter& w) { text(w, "\xE2\x82"); }, "Text is not valid UTF-8"},
    Refusal{"ControlCharacter", [](XMLWriter& w) { text(w, std::string("a\0b", 3)); },
        "Character not allowed in XML: U+0000"},
    Refusal{"NonCharacterFFFE", [](XMLWriter& w) { text(w, "\xEF\xBF\xBE"); },
        "Character not allowed in XML: U+FFFE"},
    Refusal{"ControlInAttribute",
        [](XMLWriter& w) {
            // XML 1.0 does not admit this character even as a reference, so escaping cannot help.
            // The whole start tag is refused, including its valid name.
            AttributesImpl a;
            a.addAttribute("", "a", "a", "CDATA", "\x1B");
            w.startElement("", "e", "e", a);
        },
        "Character not allowed in XML: U+001B"},
    Refusal{"DuplicateAttribute",
        [](XMLWriter& w) {
            w.startPrefixMapping("p", "urn:x");
            w.startElement("", "e", "e", duplicateAttributes());
        },
        "Duplicate attribute: p:a"},
    Refusal{"BadElementName", [](XMLWriter& w) { w.startElement("", "a b", "a b"); },
        "Invalid name of element: a b"},
    Refusal{"NoElementName", [](XMLWriter& w) { w.startElement("urn:x", "", ""); }, "element without a name"},
    // Non-ASCII characters that XML does not take in names (a times sign; a
    // combining mark, which may follow but not begin a name).
    Refusal{"TimesSignInName", [](XMLWriter& w) { w.startElement("", "a\xC3\x97", "a\xC3\x97"); },
        "Invalid name of element: a\xC3\x97"},
    Refusal{"CombiningMarkFirst", [](XMLWriter& w) { w.startElement("", "\xCC\x81" "a", "\xCC\x81" "a"); },
        "Invalid name of element: \xCC\x81" "a"},
    Refusal{"TimesSignAfterColon", [](XMLWriter& w) { w.startElement("", "p:\xC3\x97", "p:\xC3\x97"); },
        "Invalid name of element: p:\xC3\x97"},

    // Names a namespace-aware reader could not split again; the first two came
    // from documents of the Fast Infoset parser.
    Refusal{"ColonAloneAsName", [](XMLWriter& w) { w.startElement("", "", ":"); }, "Invalid name of element: :"},
    Refusal{"EmptyLocalPart", [](XMLWriter& w) { w.startElement("", "", "p:"); }, "Invalid name of element: p:"},
    Refusal{"TwoColons", [](XMLWriter& w) { w.startElement("", "a:b:c", "a:b:c"); }, "Invalid name of element: a:b:c"},
    Refusal{"ColonInNamespacedName", [](XMLWriter& w) { w.startElement("urn:x", "a:b", ""); },
        "Invalid name of element: a:b"},
    Refusal{"ColonInPrefix", [](XMLWriter& w) { w.startPrefixMapping("a:b", "urn:x"); w.startElement("", "e", "e"); },
        "Invalid name of namespace prefix: a:b"},
    Refusal{"ReservedPrefix", [](XMLWriter& w) { w.startPrefixMapping("xmlns", "urn:x"); w.startElement("", "e", "e"); },
        "The prefix xmlns cannot be declared"},
    Refusal{"PITerminatorInData", [](XMLWriter& w) { w.processingInstruction("t", "a?>b"); },
        "Processing instruction data cannot contain \"?>\""},
    Refusal{"ReservedPITarget", [](XMLWriter& w) { w.processingInstruction("XmL", ""); },
        "Reserved processing instruction target: XmL"},
    Refusal{"NestedCDATA", [](XMLWriter& w) { w.startCDATA(); }, "CDATA sections cannot be nested",
        [](XMLWriter& w) { w.startCDATA(); }},
    Refusal{"TextAfterDocumentElement", [](XMLWriter& w) { w.characters("x"); },
        "Text outside the document element", [](XMLWriter& w) { w.endElement("", "r", "r"); }},
    Refusal{"SecondDocumentElement", [](XMLWriter& w) { w.startElement("", "s", "s"); },
        "A document has only one document element", [](XMLWriter& w) { w.endElement("", "r", "r"); }},
    Refusal{"UnclosedAtEnd", [](XMLWriter& w) { w.endDocument(); }, "Document ends inside an element: r"}),
    [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// A document without an element (a Fast Infoset document may hold none) was
// written as an empty text and reported as success.
TEST(XMLWriterTest, DocumentWithoutAnElementIsRefused)
{
    std::ostringstream ostr;
    XMLWriter writer(ostr, 0);
    writer.startDocument();
    // A comment is fine before the document element, so it passes. Only endDocument can tell that
    // no element came.
    writer.comment("only", 0, 4);
    expectThrowWithMessage<XMLException>([&] { writer.endDocument(); }, "A document needs a document element");
}

// A "<" in a public identifier was written as it came, ending the
// declaration early (a document from the Fast Infoset parser showed it).
TEST(XMLWriterTest, PublicIdentifiersHoldOnlyTheirOwnCharacters)
{
    std::ostringstream ostr;
    XMLWriter writer(ostr, 0);
    writer.startDocument();
    // The refusal must leave no half-begun declaration behind, because the same writer accepts a
    // second startDTD below and goes on to finish the document.
    expectThrowWithMessage<XMLException>([&] { writer.startDTD("r", "-</T//DTD r//EN", ""); },
                                         "Invalid public identifier: -</T//DTD r//EN");
    // Every mark a public identifier may hold still passes.
    const std::string publicId("-//A (b)+c,d./e:f=g?h;i!j*k#l@m$n_o%p'q r//EN");
    // The identifier is written unescaped. Its apostrophe does no harm, since double quotes
    // enclose it. Without declarations inside, the output has no brackets for an internal subset.
    writer.startDTD("r", publicId, "r.dtd");
    writer.endDTD();
    writer.startElement("", "r", "r");
    writer.endElement("", "r", "r");
    writer.endDocument();
    EXPECT_EQ("<!DOCTYPE r PUBLIC \"" + publicId + "\" \"r.dtd\"><r/>", ostr.str());
}

// The duplicate check compared every pair of attributes, so one start tag
// with 100 000 attributes (a 1 MB document) took minutes; it is now sorted.
// The regression input is fuzz/regressions/SAXParserFuzzer/attributes-30000-quadratic.xml.
TEST(XMLWriterTest, ManyAttributesAreWrittenAndTheirDuplicatesFound)
{
    const int COUNT = 100000;
    AttributesImpl attributes;
    for (int i = 0; i < COUNT; ++i)
        attributes.addAttribute("", "a" + std::to_string(i), "a" + std::to_string(i), "CDATA", "v");
    {
        std::ostringstream ostr;
        XMLWriter writer(ostr, 0);
        writer.startDocument();
        writer.startElement("", "e", "e", attributes);
        writer.endElement("", "e", "e");
        writer.endDocument();
        EXPECT_EQ(0u, ostr.str().find("<e a0=\"v\" a1=\"v\""));
        // The searched ending is 13 characters long, so the last attribute and the closing of the
        // tag must stand exactly at the end of the output.
        EXPECT_EQ(ostr.str().size() - 13, ostr.str().rfind(" a99999=\"v\"/>"));
    }
    // The twin sits at index 17 and this one at 100000, so comparing neighbours in the given order
    // would miss them. The values differ as well: the name alone makes a duplicate.
    attributes.addAttribute("", "a17", "a17", "CDATA", "w");
    std::ostringstream ostr;
    XMLWriter writer(ostr, 0);
    writer.startDocument();
    expectThrowWithMessage<XMLException>([&] { writer.startElement("", "e", "e", attributes); },
                                         "Duplicate attribute: a17");
}

TEST(XMLWriterTest, AnotherStreamStartsAfreshWhereverTheLastDocumentStopped)
{
    // Each document leaves some state behind: an open element with a fresh
    // prefix, an open CDATA section, an unfinished DTD, a pending mapping.
    const std::vector<std::function<void(XMLWriter&)>> unfinished = {
        [](XMLWriter& w) {
            // Makes the writer use up ns1. The next document must begin again with ns1 for its own
            // namespace, and at indentation level zero.
            w.startElement("urn:a", "r", "");
            w.startElement("", "e", "e");
        },
        [](XMLWriter& w) {
            w.startElement("", "r", "r");
            w.startCDATA();
            // Leaves two closing brackets remembered inside an open section; neither may affect
            // the next document.
            text(w, "]]");
        },
        [](XMLWriter& w) {
            const XMLString systemId("n.txt");
            // The unnamed declaration and its notation wait for a document element that never
            // comes. The next document has one, but must not receive them.
            w.startDTD("", "", "r.dtd");
            w.notationDecl("n", nullptr, &systemId);
        },
        [](XMLWriter& w) { w.startPrefixMapping("p", "urn:p"); },
    };
    const auto events = [](XMLWriter& w) {
        w.startDocument();
        w.startElement("urn:b", "r", "");
        w.startElement("", "e", "e");
        w.endElement("", "e", "e");
        w.endElement("urn:b", "r", "");
        w.endDocument();
    };
    const int options = XMLWriter::WRITE_XML_DECLARATION | XMLWriter::PRETTY_PRINT;
    std::ostringstream expected;
    {
        XMLWriter fresh(expected, options);
        // Both writers get the same indentation. As the results are compared after a change of
        // stream, this setting must survive the change, unlike the state of the document.
        fresh.setIndent("\t");
        events(fresh);
    }
    for (const auto& stop : unfinished)
    {
        std::ostringstream first;
        XMLWriter writer(first, options);
        writer.setIndent("\t");
        writer.startDocument();
        stop(writer);
        std::ostringstream second;
        // The first document never reached endDocument. Changing the stream must be accepted in
        // that state and drop everything still open or pending.
        writer.setOutputStream(second);
        events(writer);
        EXPECT_EQ(expected.str(), second.str());
        // Once more on a stream after a finished document.
        std::ostringstream third;
        writer.setOutputStream(third);
        events(writer);
        EXPECT_EQ(expected.str(), third.str());
    }
}

namespace {

// Plain text is taken sixteen bytes at a time and passed to the stream in
// blocks of 32 KB: these lengths and positions sit on either side of both.
const std::size_t RUN_LENGTHS[] = {1, 15, 16, 17, 33, 40000};

std::vector<std::size_t> positionsIn(std::size_t length)
{
    std::vector<std::size_t> positions{0, 1, 14, 15, 16, 17, 32767, 32768, length - 1};
    positions.erase(std::remove_if(positions.begin(), positions.end(),
                                   [&](std::size_t p) { return p >= length; }),
                    positions.end());
    return positions;
}

/// Calls check with every run of plain text that holds bytes at one of the
/// positions, and with attributes that give the run as a value.
void forEachRun(const std::string& name, const std::string& bytes,
                const std::function<void(const std::string& run, std::size_t at, const AttributesImpl& attributes)>& check)
{
    for (std::size_t length : RUN_LENGTHS)
    {
        for (std::size_t at : positionsIn(length))
        {
            SCOPED_TRACE(name + " at " + std::to_string(at) + " of " + std::to_string(length));
            std::string run(length, 'a');
            run.replace(at, 1, bytes);
            AttributesImpl attributes;
            attributes.addAttribute("", "a", "a", "CDATA", run);
            check(run, at, attributes);
        }
    }
}

struct Seam
{
    const char* name;
    std::string bytes;     // put into a run of plain text
    std::string text;      // as it comes out in content
    std::string attribute; // as it comes out in an attribute value
};

} // namespace

TEST(XMLWriterTest, EscapesAndCharactersAnywhereInARun)
{
    const Seam seams[] = {
        {"Ampersand", "&", "&amp;", "&amp;"},
        {"Less", "<", "&lt;", "&lt;"},
        {"Greater", ">", "&gt;", ">"},
        {"Quote", "\"", "\"", "&quot;"},
        {"Tab", "\t", "\t", "&#9;"},
        {"LineFeed", "\n", "\n", "&#xA;"},
        {"CarriageReturn", "\r", "&#xD;", "&#xD;"},
        {"Delete", "\x7F", "\x7F", "\x7F"},
        {"TwoBytes", "\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
        {"ThreeBytes", "\xE2\x82\xAC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"ThreeBytesChecked", "\xEF\xBF\xBD", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"FourBytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const Seam& seam : seams)
    {
        forEachRun(seam.name, seam.bytes, [&](const std::string& run, std::size_t at, const AttributesImpl& attributes) {
            const std::string out = written([&](XMLWriter& w) {
                w.startElement("", "r", "r", attributes);
                text(w, run);
                w.endElement("", "r", "r");
            });
            const std::string before(at, 'a');
            const std::string after(run.size() - at - seam.bytes.size(), 'a');
            const std::string expected = "<r a=\"" + before + seam.attribute + after + "\">" + before + seam.text
                                       + after + "</r>";
            EXPECT_EQ(expected.size(), out.size());
            EXPECT_TRUE(expected == out);
        });
    }
}

// Whatever a run holds that is no XML character is refused wherever it
// stands, and what was written before stays as it was.
TEST(XMLWriterTest, RefusesWhatIsNoCharacterAnywhereInARun)
{
    const struct
    {
        const char* name;
        std::string bytes;
        const char* message;
    } refusals[] = {
        {"Control", std::string(1, '\x01'), "Character not allowed in XML: U+0001"},
        {"Null", std::string(1, '\0'), "Character not allowed in XML: U+0000"},
        {"NonCharacter", "\xEF\xBF\xBE", "Character not allowed in XML: U+FFFE"},
        {"Surrogate", "\xED\xA0\x80", "Text is not valid UTF-8"},
        {"Overlong", "\xE0\x80\xAF", "Text is not valid UTF-8"},
        {"StrayContinuation", "\x80", "Text is not valid UTF-8"},
        {"CutTwoBytes", "\xC3" "a", "Text is not valid UTF-8"},
        {"CutThreeBytes", "\xE2\x82" "a", "Text is not valid UTF-8"},
    };
    for (const auto& refusal : refusals)
    {
        forEachRun(refusal.name, refusal.bytes, [&](const std::string& run, std::size_t, const AttributesImpl& attributes) {
            const std::string out = written([&](XMLWriter& w) {
                w.startElement("", "r", "r");
                w.startElement("", "e", "e");
                expectThrowWithMessage<XMLException>([&] { text(w, run); }, refusal.message);
                expectThrowWithMessage<XMLException>([&] { w.startElement("", "f", "f", attributes); },
                                                     refusal.message);
                text(w, "ok");
                w.endElement("", "e", "e");
                w.endElement("", "r", "r");
            });
            EXPECT_EQ("<r><e>ok</e></r>", out);
        });
    }
    // A character cut by the end of the text.
    for (const std::string cut : {"\xC3", "\xE2\x82", "\xF0\x9F\x98"})
    {
        for (std::size_t length : RUN_LENGTHS)
        {
            const std::string run = std::string(length, 'a') + cut;
            std::ostringstream ostr;
            XMLWriter writer(ostr, 0);
            writer.startDocument();
            writer.startElement("", "r", "r");
            expectThrowWithMessage<XMLException>([&] { text(writer, run); }, "Text is not valid UTF-8");
        }
    }
}

TEST(XMLWriterTest, CDATAIsSplitAnywhereInARun)
{
    for (std::size_t length : RUN_LENGTHS)
    {
        for (std::size_t at : positionsIn(length))
        {
            SCOPED_TRACE(std::to_string(at) + " of " + std::to_string(length));
            std::string run(length, '>');
            run.replace(at, 1, "]]>\r\xC3\xA9");
            const std::string out = written([&](XMLWriter& w) {
                w.startElement("", "r", "r");
                w.startCDATA();
                text(w, run);
                w.endCDATA();
                w.endElement("", "r", "r");
            });
            const std::string expected = "<r><![CDATA[" + std::string(at, '>') + "]]]]><![CDATA[>]]>&#xD;<![CDATA[\xC3\xA9"
                                       + std::string(length - at - 1, '>') + "]]></r>";
            ASSERT_TRUE(expected == out) << out.substr(0, 200);
        }
    }
}

namespace {

/// A stream buffer that records what reached it and how often it was flushed.
class RecordingBuffer: public std::stringbuf
{
public:
    int syncs = 0;
    int writes = 0;

protected:
    int sync() override
    {
        ++syncs;
        return std::stringbuf::sync();
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        ++writes;
        return std::stringbuf::xsputn(s, n);
    }
};

} // namespace

// The writer passes its output to the stream in blocks, not per event; the
// end of the document passes the rest and flushes the stream, so that a
// reader on the other end (an HTTP client, a pipe) gets the whole document.
TEST(XMLWriterTest, OutputReachesTheStreamInBlocksAndAtTheEndOfTheDocument)
{
    for (int options : {0, int(XMLWriter::PRETTY_PRINT)})
    {
        RecordingBuffer buffer;
        std::ostream ostr(&buffer);
        XMLWriter writer(ostr, options);
        writer.startDocument();
        writer.startElement("", "r", "r");
        const std::string item(100, 'x');
        const int COUNT = 2000; // about 220 KB
        for (int i = 0; i < COUNT; ++i)
        {
            writer.startElement("", "e", "e");
            writer.characters(item);
            writer.endElement("", "e", "e");
        }
        // Most of it has gone out already, in few writes, none flushed yet.
        EXPECT_GT(buffer.str().size(), 150000u);
        EXPECT_LT(buffer.writes, 20);
        EXPECT_EQ(0, buffer.syncs);
        const std::string partial = buffer.str();
        writer.endElement("", "r", "r");
        writer.endDocument();
        EXPECT_EQ(1, buffer.syncs);
        const std::string out = buffer.str();
        EXPECT_EQ(0u, out.compare(0, partial.size(), partial));
        std::string expected = "<r>";
        for (int i = 0; i < COUNT; ++i)
            expected += (options ? "\n  <e>" : "<e>") + item + "</e>";
        expected += options ? "\n</r>\n" : "</r>";
        EXPECT_TRUE(expected == out);

        // The next document on another stream starts empty.
        RecordingBuffer next;
        std::ostream nextStream(&next);
        writer.setOutputStream(nextStream);
        writer.startDocument();
        writer.startElement("", "r", "r");
        writer.endElement("", "r", "r");
        writer.endDocument();
        EXPECT_EQ(options ? "<r/>\n" : "<r/>", next.str());
        EXPECT_EQ(1, next.syncs);
    }
}

// A name is written as worked out before only while the bindings in scope
// are the same: the same events in another scope, after it, and in the next
// document give what a new writer gives.
TEST(XMLWriterTest, NamesFollowTheBindingsInScope)
{
    AttributesImpl attributes;
    attributes.addAttribute("urn:a", "x", "p:x", "CDATA", "1");
    const auto element = [&](XMLWriter& w) {
        w.startElement("urn:a", "e", "p:e", attributes);
        w.endElement("urn:a", "e", "p:e");
        w.startElement("", "f", "f");
        w.endElement("", "f", "f");
    };
    const auto events = [&](XMLWriter& w) {
        w.startDocument();
        w.startPrefixMapping("p", "urn:a");
        w.startElement("", "r", "r");
        element(w);
        w.startPrefixMapping("p", "urn:b");
        w.startPrefixMapping("", "urn:a");
        w.startElement("urn:a", "s", "s");
        element(w);
        w.endElement("urn:a", "s", "s");
        element(w);
        w.endElement("", "r", "r");
        w.endDocument();
    };
    const std::string expected = "<r xmlns:p=\"urn:a\"><p:e p:x=\"1\"/><f/>"
                                 "<s xmlns:p=\"urn:b\" xmlns=\"urn:a\"><e xmlns:ns1=\"urn:a\" ns1:x=\"1\"/><f xmlns=\"\"/></s>"
                                 "<p:e p:x=\"1\"/><f/></r>";
    // A writer remembers names once it has seen many.
    std::ostringstream warmUp;
    XMLWriter writer(warmUp, 0);
    writer.startDocument();
    writer.startElement("", "w", "w");
    for (int i = 0; i < 100; ++i)
    {
        writer.startElement("urn:w", "w", "");
        writer.endElement("urn:w", "w", "");
    }
    writer.endElement("", "w", "w");
    writer.endDocument();
    std::ostringstream first;
    writer.setOutputStream(first);
    events(writer);
    EXPECT_EQ(expected, first.str());
    std::ostringstream second;
    writer.setOutputStream(second);
    events(writer);
    EXPECT_EQ(expected, second.str());
}

namespace {

/// A writer that has seen enough names to remember them.
void warmUp(XMLWriter& writer)
{
    std::ostringstream ostr;
    writer.setOutputStream(ostr);
    writer.startDocument();
    writer.startElement("", "w", "w");
    for (int i = 0; i < 100; ++i)
    {
        writer.startElement("urn:w", "w", "");
        writer.endElement("urn:w", "w", "");
    }
    writer.endElement("", "w", "w");
    writer.endDocument();
}

} // namespace

// Remembered names share a few slots: many names of elements and of their
// attributes, of every kind, take each other's slots, and each tag is still
// written with its own names, the same in a kept writer's next document.
TEST(XMLWriterTest, NamesTakingEachOthersSlotsAreWrittenAsTheirOwn)
{
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i)
        names.push_back(std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i));
    std::string expected = "<r xmlns:p=\"urn:p\">";
    const auto events = [&](XMLWriter& w, bool expect) {
        w.startDocument();
        w.startPrefixMapping("p", "urn:p");
        w.startElement("", "r", "r");
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            const std::string& e = names[i];
            const std::string& a = names[(i * 7 + 3) % names.size()];
            const std::string& b = names[(i * 11 + 5) % names.size()];
            AttributesImpl attributes;
            attributes.addAttribute("", a, a, "CDATA", "1");         // in no namespace
            attributes.addAttribute("urn:p", b, "p:" + b, "CDATA", "2"); // in one
            attributes.addAttribute("", "", "q" + e, "CDATA", "3");   // by its qualified name alone
            // Elements in turn in no namespace, in one, and by qualified name alone.
            const std::string uri   = i % 3 == 1 ? "urn:p" : "";
            const std::string local = i % 3 == 2 ? "" : e;
            const std::string qname = i % 3 == 1 ? "p:" + e : e;
            w.startElement(uri, local, qname, attributes);
            w.endElement(uri, local, qname);
            if (expect)
                expected += "<" + qname + " " + a + "=\"1\" p:" + b + "=\"2\" q" + e + "=\"3\"/>";
        }
        w.endElement("", "r", "r");
        w.endDocument();
    };
    std::ostringstream fresh;
    {
        XMLWriter writer(fresh, 0);
        events(writer, true);
    }
    expected += "</r>";
    EXPECT_EQ(expected, fresh.str());
    std::ostringstream out;
    XMLWriter writer(out, 0);
    warmUp(writer);
    for (int round = 0; round < 2; ++round)
    {
        std::ostringstream kept;
        writer.setOutputStream(kept);
        events(writer, false);
        EXPECT_EQ(expected, kept.str()) << "round " << round;
    }

    // A remembered element name whose slot the many new attributes of its
    // own start tag come to take.
    std::string many = "<r>";
    std::ostringstream ostr;
    writer.setOutputStream(ostr);
    writer.startDocument();
    writer.startElement("", "r", "r");
    for (int i = 0; i < 20; ++i)
    {
        const std::string e = "e" + std::to_string(i);
        writer.startElement("", e, e);
        writer.endElement("", e, e);
        AttributesImpl attributes;
        many += "<" + e + "/><" + e;
        for (int k = 0; k < 40; ++k)
        {
            const std::string a = std::string(1, static_cast<char>('a' + k % 26)) + "-attribute-"
                                + std::to_string(i * 40 + k);
            attributes.addAttribute("", a, a, "CDATA", "v");
            many += " " + a + "=\"v\"";
        }
        many += "/>";
        writer.startElement("", e, e, attributes);
        writer.endElement("", e, e);
    }
    writer.endElement("", "r", "r");
    writer.endDocument();
    EXPECT_EQ(many + "</r>", ostr.str());
}

// An end tag is checked against the names its start tag was given, also
// when that start tag was written from a remembered name, and at any depth.
TEST(XMLWriterTest, EndTagsAreCheckedAgainstTheirStartTags)
{
    const struct
    {
        const char* name;
        XMLString   uri, localName, qname; // of the end tag
        bool        fits;
    } ends[] = {
        {"Same", "urn:a", "e", "p:e", true},
        {"LocalNameOnly", "urn:a", "e", "", true},
        {"OtherNamespace", "urn:b", "e", "p:e", false},
        {"NoNamespace", "", "e", "e", false},
        {"OtherLocalNameOfTheSameLength", "urn:a", "f", "p:f", false},
        {"PrefixAsLocalName", "urn:a", "p", "p:e", false},
        {"QualifiedNameOnly", "", "", "p:e", true},
    };
    for (const auto& end : ends)
    {
        SCOPED_TRACE(end.name);
        std::ostringstream out;
        XMLWriter writer(out, 0);
        warmUp(writer);
        std::ostringstream ostr;
        writer.setOutputStream(ostr);
        writer.startDocument();
        writer.startPrefixMapping("p", "urn:a");
        writer.startElement("", "r", "r");
        // The second start tag is written from the name remembered for the first.
        writer.startElement("urn:a", "e", "p:e");
        writer.endElement("urn:a", "e", "p:e");
        for (int i = 0; i < 2; ++i)
        {
            writer.startElement("urn:a", "e", "p:e");
            if (end.fits)
                writer.endElement(end.uri, end.localName, end.qname);
            else
                expectThrowWithMessage<XMLException>([&] { writer.endElement(end.uri, end.localName, end.qname); },
                                                     "End tag does not match the start tag: p:e");
        }
    }
    // Names of open elements deep down stay as they were written.
    const std::string out = written([](XMLWriter& w) {
        for (int i = 0; i < 300; ++i)
            w.startElement("", "level" + std::to_string(i), "level" + std::to_string(i));
        for (int i = 299; i >= 0; --i)
            w.endElement("", "level" + std::to_string(i), "level" + std::to_string(i));
    });
    std::string expected;
    for (int i = 0; i < 300; ++i)
        expected += "<level" + std::to_string(i) + (i == 299 ? "/>" : ">");
    for (int i = 298; i >= 0; --i)
        expected += "</level" + std::to_string(i) + ">";
    EXPECT_EQ(expected, out);
}

// A binding made for an attribute of an element that announced none ends
// with that element; one made on a sibling is its own.
TEST(XMLWriterTest, BindingsMadeForAttributesEndWithTheirElement)
{
    AttributesImpl attributes;
    attributes.addAttribute("urn:x", "x", "", "CDATA", "1");
    const auto events = [&](XMLWriter& w) {
        w.startElement("", "r", "r");
        w.startElement("", "a", "a", attributes);
        w.startElement("", "b", "b", attributes);
        w.endElement("", "b", "b");
        w.endElement("", "a", "a");
        w.startElement("", "c", "c", attributes);
        w.endElement("", "c", "c");
        w.endElement("", "r", "r");
    };
    const std::string expected = "<r><a xmlns:ns1=\"urn:x\" ns1:x=\"1\"><b ns1:x=\"1\"/></a>"
                                 "<c xmlns:ns2=\"urn:x\" ns2:x=\"1\"/></r>";
    EXPECT_EQ(expected, written(events));
    std::ostringstream out;
    XMLWriter writer(out, 0);
    warmUp(writer);
    std::ostringstream kept;
    writer.setOutputStream(kept);
    writer.startDocument();
    events(writer);
    writer.endDocument();
    EXPECT_EQ(expected, kept.str());
}

// Long text is escaped in pieces of a few KB: an escape or a character of
// several bytes on either side of a piece's end, in content and in an
// attribute value.
TEST(XMLWriterTest, EscapesAndCharactersAcrossThePiecesOfLongText)
{
    const Seam seams[] = {
        {"Ampersand", "&", "&amp;", "&amp;"},
        {"Quote", "\"", "\"", "&quot;"},
        {"TwoBytes", "\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
        {"ThreeBytes", "\xE2\x82\xAC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"FourBytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const Seam& seam : seams)
    {
        for (std::size_t at = 4092; at <= 4097; ++at)
        {
            SCOPED_TRACE(std::string(seam.name) + " at " + std::to_string(at));
            // Escapes and characters one after the other across the seam.
            std::string run(at, 'a');
            std::string content = run;
            std::string value = run;
            for (int i = 0; i < 3; ++i)
            {
                run += seam.bytes;
                content += seam.text;
                value += seam.attribute;
            }
            run += std::string(5000, 'b');
            content += std::string(5000, 'b');
            value += std::string(5000, 'b');
            AttributesImpl attributes;
            attributes.addAttribute("", "a", "a", "CDATA", run);
            const std::string out = written([&](XMLWriter& w) {
                w.startElement("", "r", "r", attributes);
                text(w, run);
                w.endElement("", "r", "r");
            });
            EXPECT_TRUE("<r a=\"" + value + "\">" + content + "</r>" == out);
        }
    }
}

// A name remembered in one scope is written the same in another where its
// prefix still means its namespace, and worked out again where it does not.
TEST(XMLWriterTest, RememberedNamesHoldWhereTheirPrefixStillMeansTheirNamespace)
{
    AttributesImpl attributes;
    attributes.addAttribute("urn:a", "x", "p:x", "CDATA", "1");
    attributes.addAttribute("", "y", "y", "CDATA", "2");
    const auto events = [&](XMLWriter& w) {
        w.startDocument();
        w.startPrefixMapping("p", "urn:a");
        w.startElement("", "r", "r");
        w.startElement("urn:a", "e", "p:e", attributes);
        w.endElement("urn:a", "e", "p:e");
        // Another prefix declared and ended: the bindings changed and came back.
        w.startPrefixMapping("q", "urn:q");
        w.startElement("urn:q", "s", "q:s");
        w.startElement("urn:a", "e", "p:e", attributes);
        w.endElement("urn:a", "e", "p:e");
        w.endElement("urn:q", "s", "q:s");
        w.startElement("urn:a", "e", "p:e", attributes);
        w.endElement("urn:a", "e", "p:e");
        // Its prefix taken for another namespace on the element itself.
        w.startPrefixMapping("p", "urn:b");
        w.startElement("urn:a", "e", "p:e", attributes);
        w.endElement("urn:a", "e", "p:e");
        w.endElement("", "r", "r");
        w.endDocument();
    };
    const std::string expected = "<r xmlns:p=\"urn:a\"><p:e p:x=\"1\" y=\"2\"/>"
                                 "<q:s xmlns:q=\"urn:q\"><p:e p:x=\"1\" y=\"2\"/></q:s><p:e p:x=\"1\" y=\"2\"/>"
                                 "<ns1:e xmlns:p=\"urn:b\" xmlns:ns1=\"urn:a\" ns1:x=\"1\" y=\"2\"/></r>";
    std::ostringstream fresh;
    {
        XMLWriter writer(fresh, 0);
        events(writer);
    }
    EXPECT_EQ(expected, fresh.str());
    std::ostringstream out;
    XMLWriter writer(out, 0);
    warmUp(writer);
    for (int round = 0; round < 2; ++round)
    {
        std::ostringstream kept;
        writer.setOutputStream(kept);
        events(writer);
        EXPECT_EQ(expected, kept.str()) << "round " << round;
    }
}

// Text in most scripts is runs of characters of two or three bytes, taken
// sixteen bytes at a time: runs of them of every length, with an escape, a
// character that needs the full check, something that is no character, or
// a cut character at every place.
TEST(XMLWriterTest, RunsOfCharactersOfSeveralBytes)
{
    // Among them the leads whose second byte needs a look: E0 (Devanagari),
    // ED (Hangul) and EF (fullwidth forms).
    const std::string characters[] = {"\xC3\xA9", "\xE3\x81\x82", "\xEE\x80\x80", "\xE0\xA4\x85",
                                      "\xED\x95\x9C", "\xEF\xBC\x88"};
    for (const std::string& character : characters)
    {
        for (std::size_t count = 1; count <= 24; ++count)
        {
            std::string run;
            for (std::size_t i = 0; i < count; ++i)
                run += character;
            SCOPED_TRACE(std::to_string(count) + " characters of " + std::to_string(character.size()) + " bytes");
            for (std::size_t at = 0; at <= count; ++at)
            {
                const std::size_t byte = at * character.size();
                const std::string before = run.substr(0, byte), after = run.substr(byte);
                const auto write = [](const std::string& text) {
                    AttributesImpl attributes;
                    attributes.addAttribute("", "a", "a", "CDATA", text);
                    return written([&](XMLWriter& w) {
                        w.startElement("", "r", "r", attributes);
                        ::text(w, text);
                        w.endElement("", "r", "r");
                    });
                };
                const auto expected = [](const std::string& value, const std::string& content) {
                    return "<r a=\"" + value + "\">" + content + "</r>";
                };
                EXPECT_EQ(expected(before + "&lt;" + after, before + "&lt;" + after), write(before + "<" + after));
                const std::string checked = before + "\xEF\xBF\xBD" + after; // U+FFFD, by the full check
                EXPECT_EQ(expected(checked, checked), write(checked));
                expectThrowWithMessage<XMLException>([&] { write(before + "\xEF\xBF\xBF" + after); },
                                                     "Character not allowed in XML: U+FFFF");
                expectThrowWithMessage<XMLException>([&] { write(before + "\xED\xBF\xBF" + after); },
                                                     "Text is not valid UTF-8");
                expectThrowWithMessage<XMLException>([&] { write(before + "\xED\xA0\x80" + after); },
                                                     "Text is not valid UTF-8");
                expectThrowWithMessage<XMLException>([&] { write(before + "\xE0\x9F\xBF" + after); },
                                                     "Text is not valid UTF-8");
                expectThrowWithMessage<XMLException>([&] { write(before + "\xEF\xBF\xBE" + after); },
                                                     "Character not allowed in XML: U+FFFE");
                expectThrowWithMessage<XMLException>([&] { write(before + "\x80" + after); },
                                                     "Text is not valid UTF-8");
                // The character at this place cut short.
                if (at < count)
                    expectThrowWithMessage<XMLException>(
                        [&] { write(before + character.substr(0, character.size() - 1)); },
                        "Text is not valid UTF-8");
            }
            EXPECT_EQ("<r a=\"" + run + "\">" + run + "</r>", written([&](XMLWriter& w) {
                AttributesImpl attributes;
                attributes.addAttribute("", "a", "a", "CDATA", run);
                w.startElement("", "r", "r", attributes);
                text(w, run);
                w.endElement("", "r", "r");
            }));
        }
    }
}
