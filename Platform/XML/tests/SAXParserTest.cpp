/*
 * Drives SAXParser over documents held in strings, memory, streams and files, and checks the
 * events and errors it reports. An EventLog attached to the parser turns a parse into one string,
 * so that whole runs can be compared: a reused parser with a new one, one thread with another, a
 * stream with a single buffer. Some handlers derive from EventLog and throw, count or measure in
 * place of recording. The stream buffers defined here control how a document reaches the parser,
 * by generating it on the way or by cutting it into pieces.
 */
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/Exception.h"
#include "Tarvo/XML/Attributes.h"
#include "Tarvo/XML/EntityResolver.h"
#include "Tarvo/XML/ErrorHandler.h"
#include "Tarvo/XML/InputSource.h"
#include "Tarvo/XML/SAXException.h"
#include "TestSupport.h"
#include <malloc.h>
#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <memory>
#include <thread>
#include <vector>

using namespace Tarvo::XML;
using Tarvo::XML::XMLTest::EventLog;
using Tarvo::XML::XMLTest::expectThrowWithMessage;

namespace {

// Gives the events of one parse as text. The log lives for this call alone, so a caller that
// parses again with the same parser attaches a handler first, as another call of this function
// does.
std::string parseToLog(SAXParser& parser, const std::string& xml)
{
    EventLog log;
    log.attach(parser);
    parser.parseString(xml);
    return log.text();
}

// One setting of the two namespace features with the log it must produce. The name becomes part of
// the test name, so it has to be unique among the modes and made of letters, digits or
// underscores.
struct NamespaceMode
{
    const char* name;
    bool        namespaces;
    bool        prefixes;
    const char* expected;
};

// A case prints as its name, in failure messages and in ctest names.
void PrintTo(const NamespaceMode& c, std::ostream* os)
{
    *os << c.name;
}

class SAXParserNamespaceTest: public testing::TestWithParam<NamespaceMode>
{
};

// Puts the scoping rules into one document: a stays without a namespace although a default one is
// declared, xml:lang needs no declaration, the inner p changes from urn:p to urn:q, and xmlns=''
// takes the default namespace away for e.
const char* NAMESPACE_DOCUMENT = "<r xmlns='urn:d' xmlns:p='urn:p' a='1' p:b='2' xml:lang='en'>"
                                 "<p:c xmlns:p='urn:q'/><e xmlns=''/></r>";

} // namespace

TEST_P(SAXParserNamespaceTest, ReportsNamesAndMappingsAsConfigured)
{
    SAXParser parser;
    parser.setFeature(XMLReader::FEATURE_NAMESPACES, GetParam().namespaces);
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, GetParam().prefixes);
    const std::string log = parseToLog(parser, NAMESPACE_DOCUMENT);
    EXPECT_EQ(GetParam().expected, log) << XMLTest::firstDifference(GetParam().expected, log);
}

// Without prefixes the qualified name is empty, which leaves two spaces after r in the start line.
// With namespaces on, the map lines precede the start of their element and the unmap lines follow
// its end, p before the default one on r. With namespaces off there are no map lines, and the
// xmlns declarations arrive as plain attributes.
INSTANTIATE_TEST_SUITE_P(Modes, SAXParserNamespaceTest, testing::Values(
    NamespaceMode{"NamespacesWithoutPrefixes", true, false,
        "startdoc\n"
        "map =urn:d\n"
        "map p=urn:p\n"
        "start {urn:d}r  {}a =\"1\" {urn:p}b =\"2\" {http://www.w3.org/XML/1998/namespace}lang =\"en\"\n"
        "map p=urn:q\n"
        "start {urn:q}c \n"
        "end {urn:q}c \n"
        "unmap p\n"
        "map =\n"
        "start {}e \n"
        "end {}e \n"
        "unmap \n"
        "end {urn:d}r \n"
        "unmap p\n"
        "unmap \n"
        "enddoc\n"},
    NamespaceMode{"NamespacesWithPrefixes", true, true,
        "startdoc\n"
        "map =urn:d\n"
        "map p=urn:p\n"
        "start {urn:d}r r {}a a=\"1\" {urn:p}b p:b=\"2\" {http://www.w3.org/XML/1998/namespace}lang xml:lang=\"en\"\n"
        "map p=urn:q\n"
        "start {urn:q}c p:c\n"
        "end {urn:q}c p:c\n"
        "unmap p\n"
        "map =\n"
        "start {}e e\n"
        "end {}e e\n"
        "unmap \n"
        "end {urn:d}r r\n"
        "unmap p\n"
        "unmap \n"
        "enddoc\n"},
    NamespaceMode{"NoNamespaces", false, false,
        "startdoc\n"
        "start {} r {} xmlns=\"urn:d\" {} xmlns:p=\"urn:p\" {} a=\"1\" {} p:b=\"2\" {} xml:lang=\"en\"\n"
        "start {} p:c {} xmlns:p=\"urn:q\"\n"
        "end {} p:c\n"
        "start {} e {} xmlns=\"\"\n"
        "end {} e\n"
        "end {} r\n"
        "enddoc\n"}),
    [](const testing::TestParamInfo<NamespaceMode>& i) { return std::string(i.param.name); });

TEST(SAXParserTest, AReusedParserReportsWhatAFreshOneDoes)
{
    // The parser keeps the names it has split from parse to parse, and
    // guesses each name from the tag before: nothing of one mode or one
    // document may show in the next.
    const std::string documents[] = {
        NAMESPACE_DOCUMENT,
        "<p:r xmlns:p='urn:p' xmlns:q='urn:q' p:a='1' b='2'><q:r q:a='3' a='4'><r b='5' p:a='6'/></q:r>"
        "<p:r b='7'/></p:r>",
        "<a:x xmlns:a='urn:a' xmlns='urn:d'><x/><a:x/><x/></a:x>",
    };
    const bool modes[][2] = {{true, true}, {true, false}, {false, false}, {true, true}, {false, false}, {true, false}};
    SAXParser reused;
    for (const std::string& xml : documents)
    {
        for (const auto& mode : modes)
        {
            SCOPED_TRACE(xml + (mode[0] ? " namespaces" : "") + (mode[1] ? " prefixes" : ""));
            SAXParser fresh;
            for (SAXParser* pParser : {&reused, &fresh})
            {
                pParser->setFeature(XMLReader::FEATURE_NAMESPACES, mode[0]);
                pParser->setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, mode[1]);
            }
            const std::string expected = parseToLog(fresh, xml);
            const std::string log      = parseToLog(reused, xml);
            EXPECT_EQ(expected, log) << XMLTest::firstDifference(expected, log);
        }
    }
}

namespace {

/// The log of a parse by a parser made on a thread of its own, which has no
/// parser before it to take anything from.
std::string parseOnNewThread(const std::string& xml, bool namespaces, bool prefixes)
{
    std::string log;
    // The document must be one that parses: an exception leaving a thread's function ends the
    // process through std::terminate instead of failing the test. The lambda writes to log by
    // reference, which the join below makes complete before it is read.
    std::thread thread([&] {
        SAXParser parser;
        parser.setFeature(XMLReader::FEATURE_NAMESPACES, namespaces);
        parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, prefixes);
        log = parseToLog(parser, xml);
    });
    thread.join();
    return log;
}

} // namespace

TEST(SAXParserTest, ANewParserTakesNothingOfTheOneBeforeButItsWarmParts)
{
    // A parser that goes leaves its expat parser and split names to the next
    // one made on the thread: whatever the one before was set to, read or
    // failed on, the next reports what a parser on a thread of its own does,
    // and starts with the settings of a new parser.
    const std::string documents[] = {
        NAMESPACE_DOCUMENT,
        "<p:r xmlns:p='urn:p' xmlns:q='urn:q' p:a='1' b='2'><q:r q:a='3'/><!--c--><?pi d?></p:r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM 'x.ent'>]><r>&x;</r>",
        "<a:x xmlns:a='urn:a' xmlns='urn:d'><x/><a:x/></a:x>",
    };
    const bool modes[][2] = {{true, true}, {true, false}, {false, false}, {true, false}};
    // Throws at the first end tag, so the parse breaks off before the end of the document is
    // reported. The other events go to EventLog as usual.
    struct Throwing: EventLog
    {
        void endElement(const XMLString&, const XMLString&, const XMLString&) override
        {
            throw std::runtime_error("handler refused");
        }
    };
    for (const std::string& xml : documents)
    {
        for (const auto& mode : modes)
        {
            SCOPED_TRACE(xml + (mode[0] ? " namespaces" : "") + (mode[1] ? " prefixes" : ""));
            {
                // One set every way, reading an other document, then one
                // failing in a handler and one on a malformed document.
                SAXParser before("ISO-8859-1");
                // The opposite of the mode under test: for namespaces without prefixes this parser
                // runs with prefixes and no namespaces. A setting that survived it would show in
                // the defaults checked below or in the log.
                before.setFeature(XMLReader::FEATURE_NAMESPACES, !mode[0]);
                before.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, !mode[1]);
                parseToLog(before, documents[1]);
            }
            {
                SAXParser before;
                Throwing  handler;
                handler.attach(before);
                EXPECT_THROW(before.parseString(xml), std::runtime_error);
            }
            {
                SAXParser before;
                EXPECT_THROW(parseToLog(before, "<a><b></a>"), SAXParseException);
            }
            SAXParser parser;
            EXPECT_TRUE(parser.getFeature(XMLReader::FEATURE_NAMESPACES));
            EXPECT_FALSE(parser.getFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES));
            EXPECT_EQ("", parser.getEncoding());
            EXPECT_EQ(nullptr, parser.getContentHandler());
            EXPECT_EQ(nullptr, parser.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER));
            parser.setFeature(XMLReader::FEATURE_NAMESPACES, mode[0]);
            parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, mode[1]);
            // The expectation comes from another thread, where no earlier parser can have left
            // anything; taking it from a second parser on this thread could carry the same
            // leftovers into both logs.
            const std::string expected = parseOnNewThread(xml, mode[0], mode[1]);
            const std::string log      = parseToLog(parser, xml);
            EXPECT_EQ(expected, log) << XMLTest::firstDifference(expected, log);
        }
    }
}

TEST(SAXParserTest, ParsersComeAndGoOnThreadsThatEnd)
{
    // Each thread keeps a spare of its own, freed when it ends (the
    // sanitizer run finds what is not); a parser made on one thread may go
    // on another.
    std::unique_ptr<SAXParser> ptrMoved;
    std::vector<std::thread>   threads;
    std::vector<std::string>   logs(4);
    for (std::size_t i = 0; i < logs.size(); ++i)
    {
        // The index is captured by value because the loop changes it while the thread runs. Each
        // parser in the inner loop is destroyed before the next is made, so the second and third
        // can take over the parts of the one before.
        threads.emplace_back([&, i] {
            for (int n = 0; n < 3; ++n)
            {
                SAXParser parser;
                logs[i] = parseToLog(parser, "<r a='" + std::to_string(i) + "'><e/></r>");
            }
        });
    }
    // Once maker is joined, the thread that made this parser is gone. The parser still has to work
    // on the main thread and be destroyed there, so it must hold nothing that ended with its
    // maker.
    std::thread maker([&] { ptrMoved.reset(new SAXParser); });
    maker.join();
    for (std::thread& t : threads)
        t.join();
    for (std::size_t i = 0; i < logs.size(); ++i)
        EXPECT_EQ("startdoc\nstart {}r  {}a =\"" + std::to_string(i) + "\"\nstart {}e \nend {}e \nend {}r \nenddoc\n", logs[i]);
    EXPECT_EQ("startdoc\nstart {}x \nend {}x \nenddoc\n", parseToLog(*ptrMoved, "<x/>"));
    ptrMoved.reset();
}

TEST(SAXParserTest, NamesBeyondWhatTheParserKeepsArriveWhole)
{
    // More distinct names than the parser keeps split, and names too long to
    // keep, twice over with the same parser.
    const int         count = 5000;
    const std::string longName(3000, 'n');
    std::string       xml("<r xmlns='urn:d' xmlns:p='urn:p'>");
    std::string       expected("startdoc\nmap =urn:d\nmap p=urn:p\nstart {urn:d}r r\n");
    for (int i = 0; i < count; ++i)
    {
        const std::string n = std::to_string(i);
        xml += "<e" + n + " a" + n + "='v' p:b" + n + "='w'><x p:b" + n + "='y' a" + n + "='z'/></e" + n + ">";
        expected += "start {urn:d}e" + n + " e" + n + " {}a" + n + " a" + n + "=\"v\" {urn:p}b" + n + " p:b" + n +
                    "=\"w\"\n" + "start {urn:d}x x {urn:p}b" + n + " p:b" + n + "=\"y\" {}a" + n + " a" + n +
                    "=\"z\"\nend {urn:d}x x\nend {urn:d}e" + n + " e" + n + "\n";
    }
    // The same 3000 letters serve as a prefixed element, a plain attribute and a plain element,
    // which belong to urn:p, to no namespace and to urn:d. A lookup by the letters alone would mix
    // them up.
    xml += "<p:" + longName + " " + longName + "='1'><" + longName + "/></p:" + longName + "></r>";
    expected += "start {urn:p}" + longName + " p:" + longName + " {}" + longName + " " + longName + "=\"1\"\n" +
                "start {urn:d}" + longName + " " + longName + "\nend {urn:d}" + longName + " " + longName + "\n" +
                "end {urn:p}" + longName + " p:" + longName + "\nend {urn:d}r r\nunmap p\nunmap \nenddoc\n";

    SAXParser parser;
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    for (int pass = 0; pass < 2; ++pass)
    {
        const std::string log = parseToLog(parser, xml);
        EXPECT_EQ(expected, log) << "pass " << pass << ": " << XMLTest::firstDifference(expected, log);
    }
}

TEST(SAXParserTest, FeatureDefaultsAreNamespacesWithoutPrefixes)
{
    SAXParser parser;
    EXPECT_TRUE(parser.getFeature(XMLReader::FEATURE_NAMESPACES));
    EXPECT_FALSE(parser.getFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES));
}

TEST(SAXParserTest, ReportsLexicalAndDTDEvents)
{
    // Entities of the internal subset are expanded; comments and processing
    // instructions inside the DTD come between startDTD and endDTD.
    const std::string xml =
        "<?xml version='1.0'?>\n"
        "<!DOCTYPE doc PUBLIC '-//T//DTD x//EN' 'doc.dtd' [\n"
        "  <!NOTATION gif PUBLIC '-//T//NOTATION gif//EN'>\n"
        "  <!NOTATION png SYSTEM 'image/png'>\n"
        "  <!ENTITY logo SYSTEM 'logo.gif' NDATA gif>\n"
        "  <!ENTITY who 'the <b>world</b>'>\n"
        "  <!-- in the DTD -->\n"
        "  <?dtd-pi here?>\n"
        "]>\n"
        "<?top data?>\n"
        "<doc><!-- c --><![CDATA[<x>&amp;]]>hello &who;<?in  side ?></doc>";
    SAXParser parser;
    // A dash marks an identifier that the declaration lacks, as the system id of gif. The
    // replacement text of who contains markup, so it yields start and end events for b, and its
    // leading text joins the hello before it in one chars line. The reference inside the CDATA
    // section stays as written.
    const std::string expected =
        "startdoc\n"
        "dtd doc \"-//T//DTD x//EN\" \"doc.dtd\"\n"
        "notation gif \"-//T//NOTATION gif//EN\" -\n"
        "notation png - \"image/png\"\n"
        "unparsed logo - \"logo.gif\" gif\n"
        "ientity who \"the <b>world</b>\"\n"
        "comment \" in the DTD \"\n"
        "pi dtd-pi \"here\"\n"
        "enddtd\n"
        "pi top \"data\"\n"
        "start {}doc \n"
        "comment \" c \"\n"
        "cdata\n"
        "chars \"<x>&amp;\"\n"
        "endcdata\n"
        "chars \"hello the \"\n"
        "start {}b \n"
        "chars \"world\"\n"
        "end {}b \n"
        "pi in \"side \"\n"
        "end {}doc \n"
        "enddoc\n";
    const std::string log = parseToLog(parser, xml);
    EXPECT_EQ(expected, log) << XMLTest::firstDifference(expected, log);
}

TEST(SAXParserTest, HandlersNotSetMissNothingElse)
{
    // Without lexical and DTD handlers, the content still arrives whole.
    SAXParser parser;
    EventLog  log;
    // Sets the content handler alone, where attach also connects the lexical and DTD ones. With no
    // cdata events between them, x and y arrive in one chars line.
    parser.setContentHandler(&log);
    parser.parseString("<!DOCTYPE a [<!NOTATION n SYSTEM 'n'>]><a><!--c--><![CDATA[x]]>y</a>");
    EXPECT_EQ("startdoc\nstart {}a \nchars \"xy\"\nend {}a \nenddoc\n", log.text());
}

namespace {

// A document that must fail, with line and column counted from 1. In MismatchedTag the end tag
// opens at column 6 and its name, which does not match, stands at column 8. Input that ends too
// soon is reported one past its last character, as column 8 after the seven of Unclosed.
struct Malformed
{
    const char* name;
    const char* xml;
    const char* message;
    int         line;
    int         column;
};

// A case prints as its name, in failure messages and in ctest names.
void PrintTo(const Malformed& c, std::ostream* os)
{
    *os << c.name;
}

class SAXParserMalformedTest: public testing::TestWithParam<Malformed>
{
};

} // namespace

TEST_P(SAXParserMalformedTest, FailsWithDescriptionLineAndColumn)
{
    SAXParser parser;
    EventLog  log;
    log.attach(parser);
    try
    {
        parser.parseString(GetParam().xml);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const SAXParseException& exc)
    {
        EXPECT_EQ(GetParam().message, exc.message());
        EXPECT_EQ(GetParam().line, exc.getLineNumber());
        EXPECT_EQ(GetParam().column, exc.getColumnNumber());
        // The catch clause would also accept a class derived from SAXParseException; the name pins
        // down the exact one.
        EXPECT_STREQ("Tarvo::XML::SAXParseException", exc.className());
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, SAXParserMalformedTest, testing::Values(
    Malformed{"MismatchedTag", "<a>\n  <b></a>", "mismatched tag (line 2, column 8)", 2, 8},
    Malformed{"Unclosed", "<a><b/>", "no element found (line 1, column 8)", 1, 8},
    Malformed{"UndefinedEntity", "<a>&nope;</a>", "undefined entity (line 1, column 4)", 1, 4},
    Malformed{"UnboundPrefix", "<a>\n<p:b/></a>", "unbound prefix (line 2, column 1)", 2, 1},
    Malformed{"DuplicateAttribute", "<a x='1' x='2'/>", "duplicate attribute (line 1, column 10)", 1, 10},
    Malformed{"JunkAfterRoot", "<a/><b/>", "junk after document element (line 1, column 5)", 1, 5},
    Malformed{"Empty", "", "no element found (line 1, column 1)", 1, 1},
    Malformed{"InvalidByte", "<a>\x01</a>", "not well-formed (invalid token) (line 1, column 4)", 1, 4}),
    [](const testing::TestParamInfo<Malformed>& i) { return std::string(i.param.name); });

TEST(SAXParserTest, ErrorHandlerHearsTheFatalErrorBeforeItIsThrown)
{
    // Each callback writes its own word before the message, so the comparison below proves that
    // fatalError ran once and the other two did not. Returning from it normally does not keep the
    // exception from the caller.
    struct Recorder: ErrorHandler
    {
        std::string heard;
        void warning(const SAXException& exc) override { heard += "warning " + exc.message(); }
        void error(const SAXException& exc) override { heard += "error " + exc.message(); }
        void fatalError(const SAXException& exc) override { heard += "fatal " + exc.message(); }
    } recorder;
    SAXParser parser;
    parser.setErrorHandler(&recorder);
    EXPECT_EQ(&recorder, parser.getErrorHandler());
    EXPECT_THROW(parser.parseString("<a></b>"), SAXParseException);
    EXPECT_EQ("fatal mismatched tag (line 1, column 6)", recorder.heard);
}

TEST(SAXParserTest, ParseErrorNamesTheSystemIdOfTheSource)
{
    std::istringstream istr("<a>");
    InputSource source(istr);
    // The source carries both a stream and a system id. The text comes from the stream, which
    // column 4, right after the three characters, confirms; the id goes into the message.
    source.setSystemId("doc.xml");
    SAXParser parser;
    expectThrowWithMessage<SAXParseException>([&] { parser.parse(&source); },
                                              "no element found in doc.xml (line 1, column 4)");
}

TEST(SAXParserTest, EntityAmplificationFailsFast)
{
    // Ten levels of ten references: 10^10 expansions if nothing stopped them.
    std::string xml = "<!DOCTYPE lolz [<!ENTITY lol0 'lol'>";
    for (int i = 1; i < 10; ++i)
    {
        // Refers ten times to the entity declared before, so lol2 stands for 100 copies of lol0,
        // or 300 characters, from 60 bytes of references, and each further level multiplies that
        // by ten.
        xml += "<!ENTITY lol" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j)
            xml += "&lol" + std::to_string(i - 1) + ";";
        xml += "'>";
    }
    xml += "]><lolz>&lol9;</lolz>";

    SAXParser parser;
    std::size_t characters = 0;
    struct Counter: EventLog
    {
        // Has to point at a counter before the parse starts, since characters writes through it.
        // Counting replaces the log here, so the expanded text is not collected in memory.
        std::size_t* pCount = nullptr;
        void characters(const XMLChar[], int, int length) override { *pCount += static_cast<std::size_t>(length); }
    } counter;
    counter.pCount = &characters;
    parser.setContentHandler(&counter);
    try
    {
        parser.parseString(xml);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const SAXParseException& exc)
    {
        EXPECT_NE(std::string::npos, exc.message().find("amplification")) << exc.message();
    }
    EXPECT_LT(characters, std::size_t(64) << 20);
}

namespace {

/// Fails the test if anyone asks it to resolve something.
class RecordingResolver: public EntityResolver
{
public:
    InputSource* resolveEntity(const XMLString*, const XMLString& systemId) override
    {
        ADD_FAILURE() << "asked to resolve " << systemId;
        return nullptr;
    }
    void releaseInputSource(InputSource*) override {}
};

} // namespace

TEST(SAXParserTest, ExternalEntitiesAndDTDsAreNeverLoaded)
{
    XMLTest::TemporaryDirectory dir;
    // The files exist and hold telling text. If the parser loaded one, SECRET or FROM-DTD would
    // appear in the log; with missing files, a failed attempt to load could look like no attempt.
    const std::string secret = dir.writeFile("secret.txt", "SECRET");
    const std::string dtd    = dir.writeFile("ext.dtd", "<!ENTITY x 'FROM-DTD'>");

    struct Case
    {
        const char* name;
        std::string xml;
        std::string expected;
    };
    // A reference to an entity that was not read is reported as skipped and the parse goes on. In
    // the last two cases the parser has seen no declaration of x, but the document refers to
    // outside declarations, so this is not the undefined entity error that a document without them
    // gets. A percent sign marks a parameter entity.
    const Case cases[] = {
        {"GeneralEntity", "<!DOCTYPE r [<!ENTITY e SYSTEM '" + secret + "'>]><r>a&e;b</r>",
         "startdoc\ndtd r \"\" \"\"\nxentity e - \"" + secret +
             "\"\nenddtd\nstart {}r \nchars \"a\"\nskipped e\nchars \"b\"\nend {}r \nenddoc\n"},
        {"ExternalSubset", "<!DOCTYPE r SYSTEM '" + dtd + "'><r>&x;</r>",
         "startdoc\ndtd r \"\" \"" + dtd + "\"\nenddtd\nstart {}r \nskipped x\nend {}r \nenddoc\n"},
        {"ParameterEntity", "<!DOCTYPE r [<!ENTITY % pe SYSTEM '" + dtd + "'> %pe;]><r>&x;</r>",
         "startdoc\ndtd r \"\" \"\"\nxentity %pe - \"" + dtd +
             "\"\nenddtd\nstart {}r \nskipped x\nend {}r \nenddoc\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SAXParser         parser;
        RecordingResolver resolver;
        parser.setEntityResolver(&resolver);
        const std::string log = parseToLog(parser, c.xml);
        EXPECT_EQ(c.expected, log) << XMLTest::firstDifference(c.expected, log);
    }
}

namespace {

/// Serves a long document, generated as it is read, without holding it.
class GeneratedDocument: public std::streambuf
{
public:
    explicit GeneratedDocument(std::size_t elements): _remaining(elements), _state(0)
    {
        refill();
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (!refill())
            return traits_type::eof();
        return traits_type::to_int_type(*gptr());
    }

private:
    // Puts the next chunk into the get area: the opening tag, then up to 100 items at a time, then
    // the end tag, and returns false after that. One chunk is held at a time, so the buffer's own
    // memory does not grow with the document.
    bool refill()
    {
        if (_state == 2)
            return false;
        if (_state == 0)
        {
            _chunk = "<doc>";
            _state = 1;
        }
        else if (_remaining > 0)
        {
            _chunk.clear();
            for (int i = 0; i < 100 && _remaining > 0; ++i, --_remaining)
                _chunk += "<item id='" + std::to_string(_remaining) + "'>some text, &amp; more \xC3\xA9</item>\n";
        }
        else
        {
            _chunk = "</doc>";
            _state = 2;
        }
        // The pointers are set after the chunk is complete, because changing the string can move
        // its characters. They stay good until the next refill.
        setg(&_chunk[0], &_chunk[0], &_chunk[0] + _chunk.size());
        return true;
    }

    std::string _chunk;
    std::size_t _remaining;
    // 0 before the opening tag, 1 while items are left or the end tag is due, 2 once the end tag
    // has been served.
    int         _state;
};

} // namespace

TEST(SAXParserTest, StreamParsingKeepsMemoryFlat)
{
    // About 32 MB of XML; heap use in the middle of the parse stays far below.
    GeneratedDocument buffer(600000);
    std::istream      istr(&buffer);
    InputSource       source(istr);

    struct Watcher: EventLog
    {
        std::size_t elements = 0;
        std::size_t peak     = 0;
        // Replaces the recording of EventLog, whose growing text would otherwise count as heap
        // use. Of the 600001 elements every 10000th takes a sample, which makes 60 readings of the
        // bytes in use.
        void startElement(const XMLString&, const XMLString&, const XMLString&, const Attributes&) override
        {
            if (++elements % 10000 == 0)
            {
                const std::size_t used = mallinfo2().uordblks;
                if (used > peak)
                    peak = used;
            }
        }
        void endElement(const XMLString&, const XMLString&, const XMLString&) override {}
        void characters(const XMLChar[], int, int) override {}
    } watcher;

    SAXParser parser;
    parser.setContentHandler(&watcher);
    // Taken once the parser, the source and the watcher exist, so the limit below covers what the
    // parse itself adds, 8 MB against a document several times that size.
    const std::size_t before = mallinfo2().uordblks;
    parser.parse(&source);
    EXPECT_EQ(600001u, watcher.elements);
    EXPECT_LT(watcher.peak, before + (std::size_t(8) << 20));
}

TEST(SAXParserTest, StreamAndMemoryGiveTheSameEvents)
{
    // Long enough for names, references, CDATA and multi-byte characters to
    // straddle the block boundaries of the stream.
    std::string xml = "<doc xmlns:p='urn:p'>";
    for (int i = 0; i < 20000; ++i)
        xml += "<p:e a='v&lt;" + std::to_string(i) + "'>t\xE2\x82\xAC&amp;<![CDATA[c]]></p:e>";
    xml += "</doc>";
    ASSERT_GT(xml.size(), 4 * SAXParser::BLOCK_SIZE);

    SAXParser parser;
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    EventLog memory;
    memory.attach(parser);
    parser.parseMemoryNP(xml.data(), xml.size());

    EventLog stream;
    stream.attach(parser);
    std::istringstream istr(xml);
    InputSource        source(istr);
    parser.parse(&source);
    EXPECT_EQ(memory.text(), stream.text()) << XMLTest::firstDifference(memory.text(), stream.text());
    // Each p:e gives six events: start, text, cdata, text, endcdata and end. The other six are the
    // start and end of the document, of the mapping and of doc.
    EXPECT_EQ(20000u * 6 + 6, stream.count());
}

namespace {

/// Hands out a document at most piece bytes per refill, and records the size
/// of every read asked of it at once.
class PieceBuffer: public std::streambuf
{
public:
    PieceBuffer(const std::string& data, std::size_t piece): _data(data), _piece(piece), _pos(0) {}

    std::vector<std::size_t> reads;

protected:
    // Opens a window of the next piece straight onto the stored data. With 2500 bytes and pieces
    // of 1000 the windows are 1000, 1000 and 500 long, and the call after that reports the end.
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (_pos == _data.size())
            return traits_type::eof();
        const std::size_t n = std::min(_piece, _data.size() - _pos);
        char*             p = &_data[_pos];
        setg(p, p, p + n);
        _pos += n;
        return traits_type::to_int_type(*p);
    }

    // Records the size asked for and not what arrives. The base version calls for refills until it
    // has n characters or the data ends, so a read of 4096 with pieces of 1024 makes one entry
    // though it takes four refills.
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        reads.push_back(static_cast<std::size_t>(n));
        return std::streambuf::xsgetn(s, n);
    }

private:
    std::string _data;
    std::size_t _piece;
    std::size_t _pos;
};

/// The log of a parse of xml from a stream of pieces, or the error it ends in.
std::string parseStreamToLog(const std::string& xml, std::size_t piece, std::vector<std::size_t>* pReads = nullptr)
{
    SAXParser parser;
    EventLog  log;
    log.attach(parser);
    PieceBuffer  buffer(xml, piece);
    std::istream istr(&buffer);
    InputSource  source(istr);
    try
    {
        parser.parse(&source);
    }
    catch (const SAXParseException& exc)
    {
        log.text();
        return log.text() + "error " + exc.message();
    }
    // Reached only after a parse that succeeds; when it ends in a SAXParseException the function
    // has returned and the caller's vector is left as it was.
    if (pReads)
        *pReads = buffer.reads;
    return log.text();
}

// The yardstick for the stream tests, in the same form as parseStreamToLog. An error is appended
// to the events before it, so two failing parses agree only if both the events and the message,
// with its line and column, are the same.
std::string parseMemoryToLog(const std::string& xml)
{
    SAXParser parser;
    EventLog  log;
    log.attach(parser);
    try
    {
        parser.parseMemoryNP(xml.data(), xml.size());
    }
    catch (const SAXParseException& exc)
    {
        return log.text() + "error " + exc.message();
    }
    return log.text();
}

} // namespace

TEST(SAXParserTest, ATokenOfManyBlocksGivesTheEventsOfOneBuffer)
{
    // expat waits for the whole of a token; the stream is read in larger
    // blocks meanwhile, which must change nothing but the cost.
    const std::string big(3 << 20, 'x');
    const std::string lines = [] {
        std::string s;
        for (int i = 0; i < 200; ++i)
            s += "line " + std::to_string(i) + "\n";
        return s;
    }();
    const struct
    {
        const char* name;
        std::string xml;
    } cases[] = {
        {"attribute", "<a><b v='" + big + "' w='&lt;'/><c/></a>"},
        {"attribute of many lines", "<a v='" + lines + big + lines + "'/>"},
        {"text", "<a>" + big + "&amp;" + big + "</a>"},
        {"comment", "<a><!--" + big + "--><b/></a>"},
        {"processing instruction", "<?pi " + big + "?><a/>"},
        {"CDATA section", "<a><![CDATA[" + big + "]]></a>"},
        {"two, apart", "<a v='" + big + "'>" + std::string(200000, 't') + "<!--" + big + "--></a>"},
        {"unclosed attribute", "<a v='" + big},
        {"bad byte late in a token", "<a v='" + big + "\x01'/>"},
        {"mismatched end after a long token", "<a>\n<b v='" + big + "'>\n</a>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string expected = parseMemoryToLog(c.xml);
        for (std::size_t piece : {std::size_t(1), std::size_t(1024), std::size_t(65536)})
        {
            SCOPED_TRACE(piece);
            const std::string log = parseStreamToLog(c.xml, piece);
            EXPECT_EQ(expected, log) << XMLTest::firstDifference(expected, log);
        }
    }
}

TEST(SAXParserTest, BlocksGrowWhileATokenIsUnfinishedOnly)
{
    // 3 MB in one attribute, a run of small elements, 3 MB in one comment:
    // each long token is read in a few doubling blocks, not in 48 of them,
    // and the elements between in blocks of the usual size.
    const std::string big(3 << 20, 'x');
    std::string middle;
    while (middle.size() < 4 * SAXParser::BLOCK_SIZE)
        middle += "<e n='1'>text</e>";
    const std::string xml = "<a v='" + big + "'>" + middle + "<!--" + big + "--></a>";
    std::vector<std::size_t> reads;
    const std::string log = parseStreamToLog(xml, 65536, &reads);
    EXPECT_EQ(parseMemoryToLog(xml), log);

    ASSERT_FALSE(reads.empty());
    // At 48 blocks for each token the two would take 96 reads, not counting the elements between,
    // so fewer than 30 is possible only if the blocks grow.
    EXPECT_LT(reads.size(), 30u);
    const std::size_t largest = *std::max_element(reads.begin(), reads.end());
    EXPECT_GE(largest, 4 * SAXParser::BLOCK_SIZE);
    EXPECT_LE(largest, 2 * big.size());
    // Back to the usual block once the attribute is over, before the comment grows them again.
    const auto firstLarge = std::find_if(reads.begin(), reads.end(), [](std::size_t n) { return n > SAXParser::BLOCK_SIZE; });
    // Starts the search at the first large read, since a read of the usual size before it proves
    // nothing. If no read was large, the search begins at the end, finds nothing, and the
    // assertion below stops the test.
    const auto usualAgain = std::find(firstLarge, reads.end(), SAXParser::BLOCK_SIZE);
    ASSERT_NE(reads.end(), usualAgain);
    EXPECT_NE(reads.end(), std::find_if(usualAgain, reads.end(), [](std::size_t n) { return n > SAXParser::BLOCK_SIZE; }));
}

TEST(SAXParserTest, StreamsEndingAroundTheFirstReadAndBlocksGiveTheEventsOfOneBuffer)
{
    // A stream that ends within the first few KB is parsed whole; a longer
    // one continues in blocks. Documents of each length around those
    // bounds, whole and cut short, parse as they do from memory.
    for (const std::string& doc : {std::string(), std::string("<"), std::string("<a/>")})
        EXPECT_EQ(parseMemoryToLog(doc), parseStreamToLog(doc, 1000));
    const std::size_t bounds[] = {4096, SAXParser::BLOCK_SIZE, 2 * SAXParser::BLOCK_SIZE};
    for (std::size_t bound : bounds)
    {
        for (std::size_t size = bound - 2; size <= bound + 2; ++size)
        {
            std::string xml = "<doc a='1'>";
            // 13 is the length of one e element and 6 that of the end tag, so an element is added
            // only while both still fit.
            while (xml.size() + 13 + 6 <= size)
                xml += "<e>t&amp;</e>";
            // Fills the remaining gap of 0 to 12 characters with spaces to hit the size exactly.
            // For 4094 the loop leaves 313 elements and 8 spaces are needed.
            xml += std::string(size - 6 - xml.size(), ' ') + "</doc>";
            ASSERT_EQ(size, xml.size());
            // The second document lacks the last three characters, so it stops inside the end tag
            // and both ways of parsing must end in the same error.
            for (const std::string& doc : {xml, xml.substr(0, size - 3)})
            {
                SCOPED_TRACE(std::to_string(doc.size()) + " bytes");
                const std::string expected = parseMemoryToLog(doc);
                EXPECT_EQ(expected, parseStreamToLog(doc, 1000)) << XMLTest::firstDifference(expected, parseStreamToLog(doc, 1000));
            }
        }
    }
}

TEST(SAXParserTest, ByteStreamFollowsTheDeclarationCharacterStreamIsUTF8)
{
    // The two content bytes read differently under the declaration and under UTF-8. As ISO-8859-1
    // they are two characters, which come out as four bytes of UTF-8; as UTF-8 they are one
    // character and come out unchanged. The log thus tells which encoding was used.
    const std::string xml = "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xC3\xA9</r>";
    SAXParser parser;
    {
        std::istringstream istr(xml);
        InputSource source;
        source.setByteStream(istr);
        EventLog log;
        log.attach(parser);
        parser.parse(&source);
        EXPECT_EQ("startdoc\nstart {}r \nchars \"\xC3\x83\xC2\xA9\"\nend {}r \nenddoc\n", log.text());
    }
    {
        std::istringstream istr(xml);
        InputSource source;
        source.setCharacterStream(istr);
        EventLog log;
        log.attach(parser);
        parser.parse(&source);
        EXPECT_EQ("startdoc\nstart {}r \nchars \"\xC3\xA9\"\nend {}r \nenddoc\n", log.text());
    }
}

TEST(SAXParserTest, ParsesASystemIdAndRefusesAMissingOne)
{
    XMLTest::TemporaryDirectory dir;
    const std::string path = dir.writeFile("doc.xml", "<r>x</r>");
    SAXParser parser;
    EventLog  log;
    log.attach(parser);
    parser.parse(path);
    EXPECT_EQ("startdoc\nstart {}r \nchars \"x\"\nend {}r \nenddoc\n", log.text());

    InputSource bySystemId(path);
    // The log stays attached to the parser, so without this the second run would be added to the
    // first and the comparison would fail.
    log.clear();
    parser.parse(&bySystemId);
    EXPECT_EQ("startdoc\nstart {}r \nchars \"x\"\nend {}r \nenddoc\n", log.text());

    EXPECT_THROW(parser.parse(dir.path() + "/missing.xml"), Tarvo::FileNotFoundException);
}

TEST(SAXParserTest, HandlerExceptionPassesUnchangedAndTheParserIsReusable)
{
    struct Throwing: EventLog
    {
        // Throws in the middle of the document, with a still open and more not yet reported, so
        // the parse that follows has to begin without anything left from this one.
        void startElement(const XMLString&, const XMLString& localName, const XMLString&, const Attributes&) override
        {
            if (localName == "bad")
                throw std::runtime_error("handler refused");
        }
    } handler;
    SAXParser parser;
    parser.setContentHandler(&handler);
    try
    {
        parser.parseString("<a><bad/><more/></a>");
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const std::runtime_error& exc)
    {
        EXPECT_STREQ("handler refused", exc.what());
    }
    EventLog log;
    log.attach(parser);
    parser.parseString("<ok/>");
    EXPECT_EQ("startdoc\nstart {}ok \nend {}ok \nenddoc\n", log.text());
}

TEST(SAXParserTest, LocatorGivesLineAndColumnOfTheEvent)
{
    SAXParser parser;
    EventLog  log;
    log.attach(parser);
    parser.parseString("<a>\n  <b/>\n</a>");
    ASSERT_NE(nullptr, log.locator());
    EXPECT_EQ("2:3", log.lastPosition());
}

TEST(SAXParserTest, UnknownFeaturesAndPropertiesAreRefused)
{
    SAXParser parser;
    expectThrowWithMessage<SAXNotRecognizedException>([&] { parser.setFeature("urn:x", true); }, "urn:x");
    expectThrowWithMessage<SAXNotRecognizedException>([&] { parser.getFeature("urn:x"); }, "urn:x");
    expectThrowWithMessage<SAXNotRecognizedException>([&] { parser.setProperty("urn:y", nullptr); }, "urn:y");
    expectThrowWithMessage<SAXNotRecognizedException>([&] { parser.getProperty("urn:y"); }, "urn:y");
    // The property is known but takes a pointer, so a string raises SAXNotSupportedException and
    // not the SAXNotRecognizedException that unknown names get.
    expectThrowWithMessage<SAXNotSupportedException>(
        [&] { parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, std::string("x")); },
        "property does not take a string value: " + XMLReader::PROPERTY_LEXICAL_HANDLER);

    EventLog log;
    // EventLog implements several handler interfaces, and the address of its LexicalHandler part
    // can differ from that of the whole object. The cast selects that part, both when setting the
    // property and in the comparison below.
    parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(&log));
    EXPECT_EQ(static_cast<LexicalHandler*>(&log), parser.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER));
    EXPECT_EQ(nullptr, parser.getProperty(XMLReader::PROPERTY_DECLARATION_HANDLER));
}

TEST(SAXParserTest, AttributeLookupsWorkOnTheReportedList)
{
    // The parser builds attribute strings on demand: lookups by name must see
    // every attribute, whichever was asked for first.
    struct Lookup: EventLog
    {
        std::string seen;
        void startElement(const XMLString&, const XMLString&, const XMLString&, const Attributes& a) override
        {
            // An index out of range is refused before the strings are built and after.
            EXPECT_THROW(a.getLocalName(a.getLength()), Tarvo::AssertionViolationException);
            // Mixes lookups by URI and local name, by qualified name and by index on the same
            // list. An unknown name gives index -1 and an empty value.
            seen += a.getValue("urn:p", "b") + "|" + a.getValue("p:b") + "|" + std::to_string(a.getIndex("a")) + "|" +
                    std::to_string(a.getIndex("", "a")) + "|" + a.getType("urn:p", "b") + "|" + a.getValue(0) + "|" +
                    std::to_string(a.getIndex("missing")) + "|" + a.getValue("missing") + ";";
            EXPECT_THROW(a.getValue(a.getLength()), Tarvo::AssertionViolationException);
            EXPECT_THROW(a.getURI(-1), Tarvo::AssertionViolationException);
            EXPECT_THROW(a.getType(a.getLength()), Tarvo::AssertionViolationException);
        }
    } handler;
    SAXParser parser;
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    parser.setContentHandler(&handler);
    parser.parseString("<r xmlns:p='urn:p' a='1' p:b='2'><e p:b='3' a='4'/></r>");
    // The declaration of p is not in the list, so a has index 0 in r. In e the two attributes are
    // swapped: p:b comes first, a has index 1, and the value at index 0 is 3.
    EXPECT_EQ("2|2|0|0|CDATA|1|-1|;3|3|1|1|CDATA|3|-1|;", handler.seen);
}
