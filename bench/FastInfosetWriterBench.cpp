// FastInfosetWriter: encoding speed against raw expat parsing the same XML in
// the same run, and output size against the XML, its gzip form and the peer
// vectors of ../shared/fi-vectors.
//
//   XML/expat/<doc>        expat alone, namespace processing on, counting events
//   XML/saxparser/<doc>    SAXParser over expat with handlers that do nothing
//   FI/encode/<doc>        SAX events recorded in memory, replayed into a new writer
//   FI/xml-to-fi/<doc>     SAXParser over expat feeding a writer: XML text to FI
//
// Throughput counts the XML size on every side, so the MB/s compare directly.
// Counters: fi_per_xml, gzip_per_xml and, where a peer vector exists,
// fi_per_peer. A summary with the geometric mean of fi_per_peer over all
// peer vectors is printed before the runs.

#include "LargeDocuments.h"
#include "Recording.h"

#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/XML/Attributes.h"
#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/DTDHandler.h"
#include "Tarvo/XML/LexicalHandler.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <unordered_set>
#include <vector>

using namespace Tarvo::FastInfoset;

namespace {

const std::string SHARED(TARVO_SHARED_DIR);

// Returns an empty string if the file cannot be opened. load() turns that into a peer size of 0,
// and main tests the XML text for it.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Tarvo::Bench::GrowingSink;
using Tarvo::Bench::NullHandler;
using Tarvo::Bench::Recording;

// One object can serve every parser in all three roles, because it has no state.
NullHandler NULL_HANDLER;

// Shared by all SAXParser runs here, so that they differ only in their handlers. The parser gets
// plain pointers, and the handlers must outlive its use.
void configure(Tarvo::XML::SAXParser& parser, Tarvo::XML::ContentHandler* pContent,
               Tarvo::XML::LexicalHandler* pLexical, Tarvo::XML::DTDHandler* pDTD)
{
    // Qualified names as well, so that the documents keep their own prefixes.
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    parser.setContentHandler(pContent);
    parser.setDTDHandler(pDTD);
    // The pointer already has the type LexicalHandler when it becomes untyped. Converting a
    // pointer to the whole handler object could give the address of another base.
    parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<void*>(pLexical));
}

/// XML text to FI through SAXParser and a fresh writer.
void xmlToFi(const std::string& xml, std::ostream& out)
{
    // Declared before the parser, so it is destroyed after it. Both are gone when the function
    // returns, before a caller looks at the output.
    FastInfosetWriter writer(out);
    Tarvo::XML::SAXParser parser;
    configure(parser, &writer, &writer, &writer);
    parser.parseMemoryNP(xml.data(), xml.size());
}

struct ExpatCounts
{
    std::size_t elements = 0;
    // Counts callback calls, not characters: expat may deliver one run of text in several pieces.
    std::size_t characters = 0;
};

/// Raw expat with namespace processing, as SAXParser runs it, counting events.
bool expatParse(const std::string& xml, ExpatCounts& counts)
{
    // The tab separates namespace URI and local name in the names expat reports.
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\t');
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(parser,
        [](void* p, const XML_Char*, const XML_Char**) { ++static_cast<ExpatCounts*>(p)->elements; },
        [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void* p, const XML_Char*, int) { ++static_cast<ExpatCounts*>(p)->characters; });
    // The text is passed whole and marked final; its length must fit in an int.
    const bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

// Size of the data after gzip compression in memory at the default level, or 0 if zlib cannot be
// initialised.
std::size_t gzipSize(const std::string& data)
{
    // Zeroed, so that zlib finds null allocator pointers and uses its own functions.
    z_stream z{};
    // 15 is the window size in bits, and adding 16 asks for a gzip header and trailer in place of
    // the zlib ones.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
    // deflateBound needs the initialised stream. Its upper bound lets one call with Z_FINISH take
    // all input, with no loop for further output.
    std::vector<unsigned char> out(deflateBound(&z, static_cast<uLong>(data.size())) + 32);
    // zlib declares the input pointer without const but only reads through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    const std::size_t size = z.total_out;
    deflateEnd(&z);
    return size;
}

struct Document
{
    std::string name;
    std::string xml;
    // Only the size of the FI form is kept; the runs that need the octets produce them again.
    std::size_t fiSize = 0;
    std::size_t gzipSize = 0;
    std::size_t peerSize = 0; // 0: no peer vector
};

// Called after the timed loop, when the number of iterations is final.
void addCounters(benchmark::State& state, const Document& d)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(d.xml.size()));
    state.counters["fi_per_xml"] = double(d.fiSize) / double(d.xml.size());
    state.counters["gzip_per_xml"] = double(d.gzipSize) / double(d.xml.size());
    // Without a peer vector the counter is left out, which also avoids a division by zero.
    if (d.peerSize) state.counters["fi_per_peer"] = double(d.fiSize) / double(d.peerSize);
}

void registerDocument(const Document& d)
{
    benchmark::RegisterBenchmark(("XML/expat/" + d.name).c_str(), [d](benchmark::State& state) {
        for (auto _: state)
        {
            // New in each iteration, so the counts start from zero.
            ExpatCounts counts;
            expatParse(d.xml, counts);
            benchmark::DoNotOptimize(counts.elements);
        }
        addCounters(state, d);
    });

    // What the end-to-end figure holds besides the writer.
    benchmark::RegisterBenchmark(("XML/saxparser/" + d.name).c_str(), [d](benchmark::State& state) {
        for (auto _: state)
        {
            // Built anew for each iteration, as xmlToFi does, so the difference between the two
            // runs is the writer's work.
            Tarvo::XML::SAXParser parser;
            configure(parser, &NULL_HANDLER, &NULL_HANDLER, &NULL_HANDLER);
            parser.parseMemoryNP(d.xml.data(), d.xml.size());
        }
        addCounters(state, d);
    });

    benchmark::RegisterBenchmark(("FI/encode/" + d.name).c_str(), [d](benchmark::State& state) {
        // Parsing and recording happen once, before the loop, so only the replay and the writer
        // are timed.
        Recording recording;
        Tarvo::XML::SAXParser parser;
        configure(parser, &recording, &recording, &recording);
        parser.parseMemoryNP(d.xml.data(), d.xml.size());
        ExpatCounts counts;
        expatParse(d.xml, counts);
        // Recording and expat must have seen the same number of elements.
        if (recording.elements != counts.elements) return state.SkipWithError("element counts differ");
        GrowingSink sink;
        std::ostream out(&sink);
        for (auto _: state)
        {
            // Resets the position but keeps the storage, so growth costs time only until the
            // largest size has been reached.
            sink.rewind();
            // A new writer for each iteration. It is destroyed at the end of the loop body, before
            // the sink is rewound or measured.
            FastInfosetWriter writer(out);
            recording.replay(writer);
        }
        // Compares the length of the last output with fiSize, which load() took from the path
        // through the parser.
        if (sink.size() != d.fiSize) return state.SkipWithError("output differs from XML-to-FI output");
        addCounters(state, d);
    });

    benchmark::RegisterBenchmark(("FI/xml-to-fi/" + d.name).c_str(), [d](benchmark::State& state) {
        GrowingSink sink;
        std::ostream out(&sink);
        for (auto _: state)
        {
            sink.rewind();
            // Times the parser and the writer together, each constructed inside the call.
            xmlToFi(d.xml, out);
        }
        addCounters(state, d);
    });
}

/// The corpus name of every default peer vector, from the manifest.
std::vector<std::string> peerVectors()
{
    // Stays empty if the manifest cannot be read, and main then prints no mean.
    std::vector<std::string> names;
    std::istringstream manifest(readFile(SHARED + "/fi-vectors/MANIFEST.tsv"));
    std::string line;
    std::getline(manifest, line); // header
    while (std::getline(manifest, line))
    {
        // Takes the first tab-separated column, or the whole line if it has no tab.
        std::string vector = line.substr(0, line.find('\t'));
        // "books.fi" becomes "books", while "books.small.fi" becomes "books.small" and is then
        // skipped for its dot. A bare ".fi" is too short to be cut and is skipped for the same
        // reason.
        if (vector.size() > 3 && vector.compare(vector.size() - 3, 3, ".fi") == 0) vector.resize(vector.size() - 3);
        // Variants (NAME.VARIANT) use other settings; typed.fi has no source XML.
        if (vector.empty() || vector == "typed" || vector.find('.') != std::string::npos) continue;
        names.push_back(vector);
    }
    return names;
}

// Reads one corpus document and works out all sizes once, so the runs only report them.
Document load(const std::string& name)
{
    Document d;
    d.name = name;
    d.xml = readFile(SHARED + "/corpus/" + name + ".xml");
    std::ostringstream out;
    xmlToFi(d.xml, out);
    d.fiSize = out.str().size();
    d.gzipSize = gzipSize(d.xml);
    // A missing vector reads as an empty string and so gives 0.
    d.peerSize = readFile(SHARED + "/fi-vectors/" + name + ".fi").size();
    return d;
}

} // namespace


int main(int argc, char** argv)
{
    // The large documents for speed; every peer vector for size.
    std::vector<Document> documents;
    // A missing large document ends the program, whereas a missing peer or source below is only
    // passed over.
    for (const char* name: Tarvo::Bench::LARGE_DOCUMENTS)
    {
        Document d = load(name);
        if (d.xml.empty())
        {
            std::fprintf(stderr, "missing %s/corpus/%s.xml\n", SHARED.c_str(), name);
            return 1;
        }
        documents.push_back(d);
    }

    // Summing logarithms gives the geometric mean, in which opposite ratios cancel: 0.5 and 2 have
    // logarithms that add up to 0, and exp(0) is 1, where the plain average would be 1.25.
    double logSum = 0;
    int count = 0;
    // Written to stderr, which keeps the table apart from the benchmark report on stdout.
    std::fprintf(stderr, "%-50s %9s %9s %9s %7s\n", "peer vector", "XML", "FI", "peer FI", "FI/peer");
    for (const std::string& name: peerVectors())
    {
        const Document d = load(name);
        // Both sizes must be nonzero, or the ratio would divide by zero or its logarithm would
        // have no meaning.
        if (d.xml.empty() || !d.peerSize) continue;
        const double ratio = double(d.fiSize) / double(d.peerSize);
        logSum += std::log(ratio);
        ++count;
        std::fprintf(stderr, "%-50s %9zu %9zu %9zu %7.3f\n", name.c_str(), d.xml.size(), d.fiSize, d.peerSize, ratio);
    }
    // Guards the division when no vector was compared.
    if (count) std::fprintf(stderr, "geometric mean FI/peer over %d vectors: %.3f\n", count, std::exp(logSum / count));

    // Registration has to come before RunSpecifiedBenchmarks, which selects from what is
    // registered.
    for (const Document& d: documents) registerDocument(d);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
