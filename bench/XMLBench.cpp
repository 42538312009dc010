// SAXParser against raw expat on the largest corpus documents, in one run.
//
// Both sides parse the same block in memory with namespace processing and
// count every event they receive (the counting is the "no-op" work of a
// handler); expat's parser is reset between iterations on both sides. Before
// timing, the event counts must agree, else the benchmark is skipped.
// SAXParser+attributes also reads every attribute's strings, for comparison.
//
//   build/bin/XMLBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "Tarvo/XML/Attributes.h"
#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/LexicalHandler.h"
#include "Tarvo/XML/SAXParser.h"
#include <benchmark/benchmark.h>
#include <expat.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Tarvo::XML;

namespace {

// One corpus file held whole in memory: name is the file name without its extension and becomes
// part of the benchmark names, xml is the unchanged content.
struct Document
{
    std::string name;
    std::string xml;
};

/// Counts the events of SAXParser; does nothing else with them.
class CountingHandler: public ContentHandler, public LexicalHandler
{
public:
    // Reset by parseWithSAXParser before each parse, so it holds the count of one document and not
    // a running total.
    std::uint64_t events = 0;

    // These three stay uncounted because the expat side registers no callback to match them;
    // counting them would make the totals differ.
    void setDocumentLocator(const Locator*) override {}
    void startDocument() override {}
    void endDocument() override {}
    void startElement(const XMLString&, const XMLString&, const XMLString&, const Attributes& attributes) override
    {
        // Counts the element and each of its attributes, as onStart does: an element with three
        // attributes adds 4.
        events += 1 + static_cast<std::uint64_t>(attributes.getLength());
    }
    void endElement(const XMLString&, const XMLString&, const XMLString&) override { ++events; }
    void characters(const XMLChar[], int, int) override { ++events; }
    // Expat delivers such whitespace through its character data callback, where onChars counts it,
    // so it has to count here too.
    void ignorableWhitespace(const XMLChar[], int, int) override { ++events; }
    void processingInstruction(const XMLString&, const XMLString&) override { ++events; }
    void startPrefixMapping(const XMLString&, const XMLString&) override { ++events; }
    void endPrefixMapping(const XMLString&) override { ++events; }
    void skippedEntity(const XMLString&) override { ++events; }
    void startDTD(const XMLString&, const XMLString&, const XMLString&) override { ++events; }
    void endDTD() override { ++events; }
    // Entity boundaries are left out of the count, since parseWithExpat sets no handler for them.
    void startEntity(const XMLString&) override {}
    void endEntity(const XMLString&) override {}
    void startCDATA() override { ++events; }
    void endCDATA() override { ++events; }
    void comment(const XMLChar[], int, int) override { ++events; }
};

/// Also reads every attribute, as a real handler would: the parser builds
/// attribute strings only when they are asked for.
class ReadingHandler: public CountingHandler
{
public:
    // Sum of the string sizes read. It is not reset between parses, so it grows over all
    // iterations and says nothing about a single document.
    std::uint64_t bytes = 0;

    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes) override
    {
        // The base class keeps the event count, so this handler adds only the cost of reading the
        // strings.
        CountingHandler::startElement(uri, localName, qname, attributes);
        for (int i = 0; i < attributes.getLength(); ++i)
            bytes += attributes.getLocalName(i).size() + attributes.getURI(i).size() + attributes.getValue(i).size();
    }
};

// The handler must already be registered with the parser, since it is passed here only to reset
// and read its counter. Taking the base class lets the same function time ReadingHandler.
std::uint64_t parseWithSAXParser(SAXParser& parser, CountingHandler& handler, const std::string& xml)
{
    handler.events = 0;
    parser.parseMemoryNP(xml.data(), xml.size());
    return handler.events;
}

// Raw expat, with the same callbacks registered and the same counting.
void XMLCALL onStart(void* p, const XML_Char*, const XML_Char** atts)
{
    // atts alternates names and values and ends with a null pointer, so each step of two is one
    // attribute. Two attributes give n = 3, including the element itself.
    std::uint64_t n = 1;
    for (; *atts; atts += 2)
        ++n;
    *static_cast<std::uint64_t*>(p) += n;
}
// In this and the other callbacks, p is the user data set by parseWithExpat: the address of its
// local events counter.
void XMLCALL onEnd(void* p, const XML_Char*) { ++*static_cast<std::uint64_t*>(p); }
void XMLCALL onChars(void* p, const XML_Char*, int) { ++*static_cast<std::uint64_t*>(p); }
void XMLCALL onPI(void* p, const XML_Char*, const XML_Char*) { ++*static_cast<std::uint64_t*>(p); }
void XMLCALL onComment(void* p, const XML_Char*) { ++*static_cast<std::uint64_t*>(p); }
void XMLCALL onCDATA(void* p) { ++*static_cast<std::uint64_t*>(p); }
void XMLCALL onStartNs(void* p, const XML_Char*, const XML_Char*) { ++*static_cast<std::uint64_t*>(p); }
void XMLCALL onEndNs(void* p, const XML_Char*) { ++*static_cast<std::uint64_t*>(p); }
void XMLCALL onStartDoctype(void* p, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    ++*static_cast<std::uint64_t*>(p);
}
void XMLCALL onEndDoctype(void* p) { ++*static_cast<std::uint64_t*>(p); }

// Returns the event count, or 0 when expat rejects the document. The two cannot be confused,
// because a well-formed document has a root element and so yields at least 2 events.
std::uint64_t parseWithExpat(XML_Parser parser, const std::string& xml)
{
    std::uint64_t events = 0;
    // The reset keeps the parser's namespace mode but clears the user data, the triplet setting
    // and the handlers, so everything below has to be set again for each parse.
    XML_ParserReset(parser, nullptr);
    XML_SetUserData(parser, &events);
    XML_SetReturnNSTriplet(parser, 1);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onChars);
    XML_SetProcessingInstructionHandler(parser, onPI);
    XML_SetCommentHandler(parser, onComment);
    // The same callback serves both ends of a section, so one CDATA section counts 2, as
    // startCDATA and endCDATA do together.
    XML_SetCdataSectionHandler(parser, onCDATA, onCDATA);
    XML_SetNamespaceDeclHandler(parser, onStartNs, onEndNs);
    XML_SetDoctypeDeclHandler(parser, onStartDoctype, onEndDoctype);
    // The final 1 marks this block as the last one, so a document that stops halfway is reported
    // as an error.
    if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_ERROR)
        return 0;
    return events;
}

// Gives at most count documents, largest first. The result is empty when the corpus directory is
// absent or has no .xml files, and main then exits with 1.
std::vector<Document> largestDocuments(std::size_t count)
{
    std::vector<Document> documents;
    const std::filesystem::path dir = std::filesystem::path(TARVO_SHARED_DIR) / "corpus";
    if (!std::filesystem::exists(dir))
        return documents;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
    {
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
        return std::filesystem::file_size(a) > std::filesystem::file_size(b);
    });
    // The minimum keeps resize from growing the list with empty paths: with 4 files and a count of
    // 6, 4 remain.
    files.resize(std::min(count, files.size()));
    for (const auto& file : files)
    {
        std::ifstream istr(file, std::ios::binary);
        documents.push_back(Document{file.stem().string(),
                                     std::string(std::istreambuf_iterator<char>(istr), std::istreambuf_iterator<char>())});
    }
    return documents;
}

// Registers three benchmarks for one document. The lambdas run later, from RunSpecifiedBenchmarks,
// so each captures its own copy of doc and does not depend on the caller's vector.
void registerDocument(const Document& doc)
{
    benchmark::RegisterBenchmark(("XML/expat/" + doc.name).c_str(), [doc](benchmark::State& state) {
        // The character U+0001 is not allowed in XML 1.0, so as a separator it cannot be mistaken
        // for part of a namespace URI or a name.
        XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
        for (auto _ : state)
            benchmark::DoNotOptimize(parseWithExpat(parser, doc.xml));
        XML_ParserFree(parser);
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(doc.xml.size()));
    });
    benchmark::RegisterBenchmark(("XML/SAXParser/" + doc.name).c_str(), [doc](benchmark::State& state) {
        SAXParser       parser;
        CountingHandler handler;
        parser.setContentHandler(&handler);
        // The handler has two base classes, and the cast selects its LexicalHandler part, whose
        // address may differ from that of the ContentHandler part.
        parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(&handler));

        // This comparison runs before the timed loop, so its cost stays out of the figures. The
        // test for 0 catches a document that expat itself rejects.
        XML_Parser          expat    = XML_ParserCreateNS(nullptr, '\x01');
        const std::uint64_t expected = parseWithExpat(expat, doc.xml);
        XML_ParserFree(expat);
        if (expected == 0 || parseWithSAXParser(parser, handler, doc.xml) != expected)
        {
            state.SkipWithError("SAXParser and expat saw different events");
            return;
        }
        for (auto _ : state)
            benchmark::DoNotOptimize(parseWithSAXParser(parser, handler, doc.xml));
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(doc.xml.size()));
        // The count is that of a single parse, not a sum over the iterations.
        state.counters["events"] = static_cast<double>(expected);
    });
    // Uses the same parse call as above, but the virtual startElement of ReadingHandler also
    // fetches three strings per attribute. The difference from the plain SAXParser figure is the
    // price of those strings.
    benchmark::RegisterBenchmark(("XML/SAXParser+attributes/" + doc.name).c_str(), [doc](benchmark::State& state) {
        SAXParser      parser;
        ReadingHandler handler;
        parser.setContentHandler(&handler);
        parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(&handler));
        for (auto _ : state)
            benchmark::DoNotOptimize(parseWithSAXParser(parser, handler, doc.xml));
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(doc.xml.size()));
    });
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<Document> documents = largestDocuments(6);
    if (documents.empty())
    {
        std::fprintf(stderr, "corpus missing: %s/corpus\n", TARVO_SHARED_DIR);
        return 1;
    }
    // Registration has to come before RunSpecifiedBenchmarks, which runs only what is registered
    // by then.
    for (const Document& doc : documents)
        registerDocument(doc);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
