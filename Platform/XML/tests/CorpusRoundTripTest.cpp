/*
 * Parses the corpus documents into a writer and checks that what it wrote parses back to the same
 * events. In the first parse a tee passes the events to a log and to the writer; the second parse
 * feeds a log alone, and the two texts are compared. For documents without a DOCTYPE, xmllint's
 * canonical forms of input and output are compared too, if the mode asks for it and the tool runs.
 * The other test sets one kept writer against a new one per document. Both run once per mode and
 * are skipped when the corpus directory is not found.
 */
#include "Tarvo/Exception.h"
#include "Tarvo/XML/InputSource.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLWriter.h"
#include "TestSupport.h"
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

using namespace Tarvo::XML;
using Tarvo::XML::XMLTest::EventLog;

namespace {

/// Hands every event to a log and to a writer.
class Tee: public ContentHandler, public LexicalHandler, public DTDHandler
{
public:
    // Keeps references only, so the log and the writer must outlive the tee.
    Tee(EventLog& log, XMLWriter& writer): _log(log), _writer(writer) {}

    // The one event that goes to the log alone; the writer gets no locator from here.
    void setDocumentLocator(const Locator* pLocator) override { _log.setDocumentLocator(pLocator); }
    void startDocument() override { _log.startDocument(); _writer.startDocument(); }
    void endDocument() override { _log.endDocument(); _writer.endDocument(); }
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes) override
    {
        _log.startElement(uri, localName, qname, attributes);
        _writer.startElement(uri, localName, qname, attributes);
    }
    void endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname) override
    {
        _log.endElement(uri, localName, qname);
        _writer.endElement(uri, localName, qname);
    }
    void characters(const XMLChar ch[], int start, int length) override
    {
        _log.characters(ch, start, length);
        _writer.characters(ch, start, length);
    }
    void ignorableWhitespace(const XMLChar ch[], int start, int length) override
    {
        _log.ignorableWhitespace(ch, start, length);
        _writer.ignorableWhitespace(ch, start, length);
    }
    void processingInstruction(const XMLString& target, const XMLString& data) override
    {
        _log.processingInstruction(target, data);
        _writer.processingInstruction(target, data);
    }
    void startPrefixMapping(const XMLString& prefix, const XMLString& uri) override
    {
        _log.startPrefixMapping(prefix, uri);
        _writer.startPrefixMapping(prefix, uri);
    }
    void endPrefixMapping(const XMLString& prefix) override
    {
        _log.endPrefixMapping(prefix);
        _writer.endPrefixMapping(prefix);
    }
    void skippedEntity(const XMLString& name) override
    {
        _log.skippedEntity(name);
        _writer.skippedEntity(name);
    }
    void startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId) override
    {
        _log.startDTD(name, publicId, systemId);
        _writer.startDTD(name, publicId, systemId);
    }
    void endDTD() override { _log.endDTD(); _writer.endDTD(); }
    void startEntity(const XMLString& name) override { _log.startEntity(name); _writer.startEntity(name); }
    void endEntity(const XMLString& name) override { _log.endEntity(name); _writer.endEntity(name); }
    void startCDATA() override { _log.startCDATA(); _writer.startCDATA(); }
    void endCDATA() override { _log.endCDATA(); _writer.endCDATA(); }
    void comment(const XMLChar ch[], int start, int length) override
    {
        _log.comment(ch, start, length);
        _writer.comment(ch, start, length);
    }
    void notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId) override
    {
        _log.notationDecl(name, publicId, systemId);
        _writer.notationDecl(name, publicId, systemId);
    }
    void unparsedEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId,
                            const XMLString& notationName) override
    {
        _log.unparsedEntityDecl(name, publicId, systemId, notationName);
        _writer.unparsedEntityDecl(name, publicId, systemId, notationName);
    }

private:
    EventLog&  _log;
    XMLWriter& _writer;
};

// One configuration of the parser. The same one is used for both parses of a round trip, since the
// logged names depend on it.
struct Mode
{
    const char* name;
    bool        namespaces;
    bool        prefixes;
    bool        canonical; // also compare the canonical forms
};

// A case prints as its name, in failure messages and in ctest names.
void PrintTo(const Mode& c, std::ostream* os)
{
    *os << c.name;
}

void configure(SAXParser& parser, const Mode& mode)
{
    parser.setFeature(XMLReader::FEATURE_NAMESPACES, mode.namespaces);
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, mode.prefixes);
}

void attach(SAXParser& parser, ContentHandler* pContent, LexicalHandler* pLexical, DTDHandler* pDTD)
{
    // No declaration handler: the writer does not reproduce entity
    // declarations, whose references arrive expanded anyway.
    parser.setContentHandler(pContent);
    parser.setDTDHandler(pDTD);
    // The handler was converted to LexicalHandler* at the call of attach, so the address handed
    // over here is that of the right base, even for a class with several handler bases such as
    // Tee.
    parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, pLexical);
}

// Takes the .xml files that lie directly in dir and does not descend into subdirectories.
std::vector<std::string> corpusFiles(const std::string& dir)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
    {
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path().string());
    }
    // A directory is iterated in no specified order; sorting makes the documents run in the same
    // order each time, which matters to the test that keeps one writer across them.
    std::sort(files.begin(), files.end());
    return files;
}

// Looks for a line that begins with "dtd ", which is how the log records startDTD. The 13
// characters compared at the start are "startdoc", the line break and "dtd ".
bool hasDoctype(const std::string& events)
{
    return events.compare(0, 13, "startdoc\ndtd ") == 0 || events.find("\ndtd ") != std::string::npos;
}

/// xmllint's canonical form (with comments) of a file, or an error text.
std::string canonical(const std::string& path)
{
    // Error output is folded into the result, so a failing run shows up in the comparison as text
    // instead of vanishing.
    const std::string command = "xmllint --nonet --c14n '" + path + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "<popen failed>";
    std::string out;
    char        buffer[65536];
    std::size_t n;
    // fread gives 0 at the end of the output, and a short block is appended with its true length
    // n.
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    if (status != 0)
        out += "<xmllint exit " + std::to_string(status) + ">";
    return out;
}

// True if the shell could run the tool and it reported success; its output is thrown away.
bool haveXmllint()
{
    return std::system("xmllint --version >/dev/null 2>&1") == 0;
}

class CorpusRoundTripTest: public testing::TestWithParam<Mode>
{
};

} // namespace

// Every corpus document, parsed (from a stream) into the writer and parsed
// again (from memory), gives the same events; without a DOCTYPE the
// canonical forms of input and output agree as well.
TEST_P(CorpusRoundTripTest, WriterOutputParsesToTheSameEvents)
{
    const std::string dir = XMLTest::sharedPath("corpus");
    if (dir.empty())
        GTEST_SKIP() << "corpus missing: " << TARVO_SHARED_DIR << "/corpus";
    // Decided once, before the loop, so that the tool is not probed again for each document.
    const bool compareCanonical = GetParam().canonical && haveXmllint();
    XMLTest::TemporaryDirectory scratch;

    const std::vector<std::string> files = corpusFiles(dir);
    // Keeps the test from passing on an empty or cut-down corpus, where the loop would compare
    // little or nothing.
    EXPECT_GE(files.size(), 60u);
    int canonicalCompared = 0;
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        std::ostringstream written;
        EventLog           original;
        {
            // Declared before the tee and the parser, so it is destroyed after them. The log and
            // the output stream live outside this block because they are read after it.
            XMLWriter     writer(written, 0);
            Tee           tee(original, writer);
            SAXParser     parser;
            std::ifstream istr(file, std::ios::binary);
            InputSource   source(istr);
            // Gives parse errors the name of the file; a stream alone has none.
            source.setSystemId(file);
            configure(parser, GetParam());
            attach(parser, &tee, &tee, &tee);
            parser.parse(&source);
        }

        EventLog  again;
        // A second parser, so no state of the first parse can help the second one to the same
        // result.
        SAXParser parser;
        configure(parser, GetParam());
        attach(parser, &again, &again, &again);
        const std::string output = written.str();
        try
        {
            parser.parseString(output);
        }
        catch (const Tarvo::Exception& exc)
        {
            // Recorded as a failure, after which the loop goes on with the next document. An
            // exception from the first parse is not caught here and ends the test.
            ADD_FAILURE() << "output does not parse: " << exc.displayText();
            continue;
        }
        // Comparing with == inside EXPECT_TRUE keeps two whole logs out of the failure message,
        // which shows the first difference instead.
        EXPECT_TRUE(original.text() == again.text()) << XMLTest::firstDifference(original.text(), again.text());

        if (compareCanonical && !hasDoctype(original.text()))
        {
            const std::string outputFile = scratch.writeFile("out.xml", output);
            // The streamed message is evaluated on failure only, so the tool runs two more times
            // just for a document that differs.
            EXPECT_TRUE(canonical(file) == canonical(outputFile))
                << XMLTest::firstDifference(canonical(file), canonical(outputFile));
            ++canonicalCompared;
        }
    }
    // A missing tool is reported but does not fail the test, as the event comparison has already
    // been made.
    if (GetParam().canonical && !compareCanonical)
    {
        std::printf("xmllint not found: canonical forms not compared\n");
    }
    else if (GetParam().canonical)
    {
        // Guards against a canonical check that silently skips nearly everything, for example if
        // hasDoctype answered true too often.
        EXPECT_GT(canonicalCompared, 20);
    }
}

// One writer kept across all corpus documents, as a server keeps one per
// thread, writes each exactly as a writer made for it alone: nothing it keeps
// for reuse (names, declarations, namespaces) leaks into the next document.
TEST_P(CorpusRoundTripTest, KeptWriterWritesEachDocumentAsANewOne)
{
    const std::string dir = XMLTest::sharedPath("corpus");
    if (dir.empty())
        GTEST_SKIP() << "corpus missing: " << TARVO_SHARED_DIR << "/corpus";
    const auto writeWith = [](XMLWriter& writer, const std::string& file) {
        SAXParser     parser;
        std::ifstream istr(file, std::ios::binary);
        InputSource   source(istr);
        configure(parser, GetParam());
        attach(parser, &writer, &writer, &writer);
        parser.parse(&source);
    };
    // The writer needs some stream to be constructed with; this one is replaced before the first
    // document is written.
    std::ostringstream first;
    XMLWriter          kept(first, 0);
    for (const std::string& file : corpusFiles(dir))
    {
        SCOPED_TRACE(file);
        std::ostringstream expected;
        XMLWriter          fresh(expected, 0);
        writeWith(fresh, file);
        std::ostringstream written;
        // The previous stream was destroyed at the end of the last pass, so the new one must be
        // set before the kept writer writes again.
        kept.setOutputStream(written);
        writeWith(kept, file);
        EXPECT_TRUE(expected.str() == written.str()) << XMLTest::firstDifference(expected.str(), written.str());
    }
}

// The mode without prefixes leaves out the canonical comparison: the parser then reports no
// qualified names, while canonical XML preserves the prefixes of the input.
INSTANTIATE_TEST_SUITE_P(Modes, CorpusRoundTripTest, testing::Values(
    Mode{"NamespacesWithPrefixes", true, true, true},
    Mode{"NamespacesWithoutPrefixes", true, false, false},
    Mode{"NoNamespaces", false, false, true}),
    [](const testing::TestParamInfo<Mode>& i) { return std::string(i.param.name); });
