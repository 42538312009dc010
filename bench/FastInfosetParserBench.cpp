// FastInfosetParser: decoding speed against raw expat parsing the same XML in
// the same run.
//
//   XML/expat/<doc>     expat alone, namespace processing on, no-op callbacks
//   FI/decode/<doc>     the document our writer makes of the XML, decoded from
//                       memory by one reused parser into a no-op handler
//
// Throughput counts the XML size on both sides, so the MB/s compare
// directly; fi_per_xml is the size ratio. Before timing, both sides must
// report the same number of elements.

#include "LargeDocuments.h"
#include "Recording.h"

#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/XML/LexicalHandler.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace Tarvo::FastInfoset;

namespace {

const std::string SHARED(TARVO_SHARED_DIR);

std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, just as an empty file does; main stops
    // on either.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using NoOpHandler = Tarvo::Bench::NoOpFISHandler;

// Creates and frees a parser on every call, so the timed expat figure includes that setup, while
// the decoder is reused. Returning 0 for a refusal is unambiguous, because a well-formed document
// has at least one element.
std::size_t expatParse(const std::string& xml)
{
    std::size_t elements = 0;
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\t');
    XML_SetUserData(parser, &elements);
    XML_SetElementHandler(parser,
        [](void* p, const XML_Char*, const XML_Char**) { ++*static_cast<std::size_t*>(p); },
        [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    // The final 1 marks this as the last chunk, so a document that ends with open elements is an
    // error too.
    const bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok ? elements : 0;
}

std::string xmlToFi(const std::string& xml)
{
    // The inner block destroys the parser and writer before the stream's content is taken.
    std::ostringstream out;
    {
        FastInfosetWriter writer(out);
        Tarvo::XML::SAXParser parser;
        parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACES, true);
        parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
        parser.setContentHandler(&writer);
        parser.setDTDHandler(&writer);
        // The property travels as a void pointer, which loses its type, so the writer is first
        // converted to the exact base class.
        parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                           static_cast<Tarvo::XML::LexicalHandler*>(&writer));
        parser.parseMemoryNP(xml.data(), xml.size());
    }
    return out.str();
}

struct Document
{
    std::string name;
    std::string xml;
    std::string fi;
};

void registerDocument(const Document& d)
{
    // The lambda runs only later, from RunSpecifiedBenchmarks, so it captures its own copy of the
    // document.
    benchmark::RegisterBenchmark(("XML/expat/" + d.name).c_str(), [d](benchmark::State& state) {
        if (expatParse(d.xml) == 0) return state.SkipWithError("expat refused the document");
        for (auto _: state) benchmark::DoNotOptimize(expatParse(d.xml));
        state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.xml.size()));
    })->Unit(benchmark::kMicrosecond);

    benchmark::RegisterBenchmark(("FI/decode/" + d.name).c_str(), [d](benchmark::State& state) {
        FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
        NoOpHandler handler;
        parser.setContentHandler(&handler);
        // One untimed decode fills the element count for the check below and leaves the parser
        // already used once when timing starts.
        parser.parseMemoryNP(d.fi.data(), d.fi.size());
        if (handler.elements != expatParse(d.xml)) return state.SkipWithError("element counts differ");
        for (auto _: state)
        {
            parser.parseMemoryNP(d.fi.data(), d.fi.size());
            benchmark::ClobberMemory();
        }
        // With 1000 bytes of XML and 400 of FI, each iteration counts 1000 bytes, and fi_per_xml
        // is 0.4.
        state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.xml.size()));
        state.counters["fi_per_xml"] = double(d.fi.size()) / double(d.xml.size());
    })->Unit(benchmark::kMicrosecond);
}

} // namespace


int main(int argc, char** argv)
{
    std::vector<Document> documents;
    for (const char* name: Tarvo::Bench::LARGE_DOCUMENTS)
    {
        Document d;
        d.name = name;
        d.xml = readFile(SHARED + "/corpus/" + name + ".xml");
        // Also keeps the XML size, the divisor of fi_per_xml, above zero.
        if (d.xml.empty())
        {
            std::fprintf(stderr, "missing %s/corpus/%s.xml\n", SHARED.c_str(), name);
            return 1;
        }
        // Encoding happens here, once per document and outside any timed loop.
        d.fi = xmlToFi(d.xml);
        documents.push_back(d);
    }
    for (const Document& d: documents) registerDocument(d);
    // Initialize takes the library's own flags out of argv; whatever is left is reported next and
    // ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
