// Every document of ../shared/corpus (and any other directory given) through
// each Fast Infoset path and through expat, in one process, file by file.
//
//   expat-new     XML_ParserCreateNS, parse into no-op callbacks, XML_ParserFree
//   expat-reset   one expat parser, XML_ParserReset before every document
//   decode        the document's FI, one kept FastInfosetParser, no-op handler
//   fi-to-xml     Converter::convertToXML, as a user calls it (new objects)
//   encode        recorded SAX events into a new FastInfosetWriter
//   encode-kept   recorded SAX events into one kept FastInfosetWriter
//   xml-to-fi     Converter::convertToFIS, as a user calls it (new objects)
//   xmlwriter     recorded SAX events into one kept XMLWriter
//
// Timed mode: for every file, rounds of one batch per case, the cases of a
// file interleaved so that the machine's noise falls on all of them alike;
// the median time per document of each case. Instruction mode
// (--instructions N, under valgrind --tool=callgrind): N documents per case
// between a zeroing and a dump of callgrind's counters, named
// "<case> <file> <N>". Either way one line per file and case goes to stdout:
//
//   file  class  xml_bytes  fi_bytes  case  seconds per document | callgrind | -
//
// ("-": the case cannot run the document, and stderr says why).
// bench/corpus runs this program and turns the lines into tables.

#include "Recording.h"

#include "Tarvo/FastInfoset/Converter.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"
#include "Tarvo/XML/XMLWriter.h"

#include <expat.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(label) ((void)(label))
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Tarvo::FastInfoset;
using Tarvo::Bench::GrowingSink;
using Tarvo::Bench::NoOpFISHandler;
using Tarvo::Bench::Recording;

namespace {

/// The library's default limit of the strings entered into the tables.
const int INDEX_MAX = 16;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Reads a block in place, so that a conversion's input costs no copy.
class MemoryInput: public std::streambuf
{
public:
    MemoryInput(const std::string& data)
    {
        char* p = const_cast<char*>(data.data());
        setg(p, p, p + data.size());
    }
};

void XMLCALL onStart(void* p, const XML_Char*, const XML_Char**) { ++*static_cast<std::size_t*>(p); }
void XMLCALL onEnd(void*, const XML_Char*) {}
void XMLCALL onCharacters(void*, const XML_Char*, int) {}

/// expat as SAXParser runs it (namespace processing), into no-op callbacks;
/// the element count, or 0 when expat refuses the document.
std::size_t expatParse(XML_Parser parser, const std::string& xml)
{
    std::size_t elements = 0;
    XML_SetUserData(parser, &elements);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onCharacters);
    const bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    return ok ? elements : 0;
}

std::size_t expatNew(const std::string& xml)
{
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\t');
    const std::size_t elements = expatParse(parser, xml);
    XML_ParserFree(parser);
    return elements;
}

void configure(Tarvo::XML::SAXParser& parser, Recording& recording)
{
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    parser.setContentHandler(&recording);
    parser.setDTDHandler(&recording);
    parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                       static_cast<Tarvo::XML::LexicalHandler*>(&recording));
}

struct Document
{
    std::string name;
    std::string sizeClass;
    std::string xml;
    std::string fi;
    Recording   recording;
};

/// Refuses an encoding whose element count is not that of the XML text.
void checkElements(const std::string& fi, const Document& d)
{
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    NoOpFISHandler handler;
    parser.setContentHandler(&handler);
    parser.parseMemoryNP(fi.data(), fi.size());
    if (handler.elements != d.recording.elements) throw std::runtime_error("element counts differ");
}

/// Refuses XML text whose element count is not that of the document.
void checkXml(const GrowingSink& sink, const Document& d)
{
    if (expatNew(std::string(sink.data(), sink.size())) != d.recording.elements)
        throw std::runtime_error("the XML text written has other elements");
}

/// One case: prepared once per document, then run document after document.
struct Case
{
    std::string name;
    /// Builds the runner for a document (kept objects live in its closure);
    /// throws when the case cannot run the document.
    std::function<std::function<void()>(Document&)> prepare;
};

/// The objects a case keeps from one document to the next, shared by the
/// runners of one document.
struct Kept
{
    GrowingSink sink;
    std::ostream out{&sink};
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    all.push_back({"expat-new", [](Document& d) -> std::function<void()> {
        if (expatNew(d.xml) == 0) throw std::runtime_error("expat refuses the document");
        return [&d] { expatNew(d.xml); };
    }});
    all.push_back({"expat-reset", [](Document& d) -> std::function<void()> {
        std::shared_ptr<XML_ParserStruct> parser(XML_ParserCreateNS(nullptr, '\t'), XML_ParserFree);
        return [&d, parser] {
            XML_ParserReset(parser.get(), nullptr);
            expatParse(parser.get(), d.xml);
        };
    }});
    all.push_back({"decode", [](Document& d) -> std::function<void()> {
        auto parser = std::make_shared<FastInfosetParser>(DocumentVocabulary::VOC_VECTOR);
        auto handler = std::make_shared<NoOpFISHandler>();
        parser->setContentHandler(handler.get());
        parser->parseMemoryNP(d.fi.data(), d.fi.size());
        if (handler->elements != d.recording.elements) throw std::runtime_error("element counts differ");
        return [&d, parser, handler] { parser->parseMemoryNP(d.fi.data(), d.fi.size()); };
    }});
    all.push_back({"fi-to-xml", [](Document& d) -> std::function<void()> {
        auto kept = std::make_shared<Kept>();
        auto run = [&d, kept] {
            kept->sink.rewind();
            MemoryInput in(d.fi);
            std::istream istr(&in);
            Converter::convertToXML(istr, kept->out, 0);
            kept->out.flush();
        };
        run();
        checkXml(kept->sink, d);
        return run;
    }});
    all.push_back({"encode", [](Document& d) -> std::function<void()> {
        auto kept = std::make_shared<Kept>();
        {
            FastInfosetWriter writer(kept->out);
            d.recording.replay(writer);
        }
        checkElements(std::string(kept->sink.data(), kept->sink.size()), d);
        return [&d, kept] {
            kept->sink.rewind();
            FastInfosetWriter writer(kept->out);
            d.recording.replay(writer);
        };
    }});
    all.push_back({"encode-kept", [](Document& d) -> std::function<void()> {
        auto kept = std::make_shared<Kept>();
        {
            FastInfosetWriter writer(kept->out);
            d.recording.replay(writer);
        }
        const std::string fresh(kept->sink.data(), kept->sink.size());
        auto writer = std::make_shared<FastInfosetWriter>(kept->out);
        kept->sink.rewind();
        d.recording.replay(*writer);
        kept->sink.rewind();
        d.recording.replay(*writer);
        kept->out.flush();
        if (std::string(kept->sink.data(), kept->sink.size()) != fresh)
            throw std::runtime_error("a kept writer's second document differs from a new writer's");
        return [&d, kept, writer] {
            kept->sink.rewind();
            d.recording.replay(*writer);
        };
    }});
    all.push_back({"xml-to-fi", [](Document& d) -> std::function<void()> {
        auto kept = std::make_shared<Kept>();
        return [&d, kept] {
            kept->sink.rewind();
            MemoryInput in(d.xml);
            std::istream istr(&in);
            Converter::convertToFIS(istr, kept->out, INDEX_MAX, 0);
        };
    }});
    all.push_back({"xmlwriter", [](Document& d) -> std::function<void()> {
        auto kept = std::make_shared<Kept>();
        auto writer = std::make_shared<Tarvo::XML::XMLWriter>(kept->out, 0);
        auto run = [&d, kept, writer] {
            kept->sink.rewind();
            writer->setOutputStream(kept->out);
            d.recording.replay(*writer);
            kept->out.flush();
        };
        run();
        checkXml(kept->sink, d);
        return run;
    }});
    return all;
}

struct Options
{
    std::vector<std::string>           directories;
    std::vector<std::string>           sizeClasses; // per directory; empty: by size
    std::vector<std::string>           files;       // name filters (substrings); empty: all
    std::vector<std::string>           cases;       // case names; empty: all
    bool                               exactFiles = false;
    bool                               tiny = true;
    int                                rounds = 5;
    double                             batchSeconds = 0.02;
    long                               instructions = 0; // documents per case under callgrind
};

std::string sizeClassOf(std::size_t bytes)
{
    if (bytes < 4096) return "small";
    if (bytes <= 65536) return "medium";
    return "large";
}

bool wanted(const std::vector<std::string>& filters, const std::string& name, bool exact)
{
    if (filters.empty()) return true;
    for (const std::string& f: filters)
        if (exact ? name == f : name.find(f) != std::string::npos) return true;
    return false;
}

/// Prepares a document: its FI (as `fi encode` writes it) and its events.
bool load(Document& d, std::string& why)
{
    try
    {
        MemoryInput in(d.xml);
        std::istream istr(&in);
        std::ostringstream out;
        Converter::convertToFIS(istr, out, INDEX_MAX, 0);
        d.fi = out.str();
        Tarvo::XML::SAXParser parser;
        configure(parser, d.recording);
        parser.parseMemoryNP(d.xml.data(), d.xml.size());
    }
    catch (const std::exception& e)
    {
        why = e.what();
        return false;
    }
    const std::size_t elements = expatNew(d.xml);
    if (elements == 0 || elements != d.recording.elements)
    {
        why = "expat and SAXParser see different documents";
        return false;
    }
    return true;
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double timeBatch(const std::function<void()>& run, long count)
{
    const double start = now();
    for (long i = 0; i < count; ++i) run();
    return now() - start;
}

void printLine(const Document& d, const std::string& caseName, const char* figure)
{
    std::printf("%s\t%s\t%zu\t%zu\t%s\t%s\n", d.name.c_str(), d.sizeClass.c_str(), d.xml.size(), d.fi.size(),
                caseName.c_str(), figure);
    std::fflush(stdout);
}

void runDocument(Document& d, const std::vector<Case>& selected, const Options& options)
{
    std::vector<std::string> names;
    std::vector<std::function<void()>> runs;
    for (const Case& c: selected)
    {
        try
        {
            runs.push_back(c.prepare(d));
            runs.back()(); // warm: every case has run the document once before it counts
            names.push_back(c.name);
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "%s: %s: %s\n", d.name.c_str(), c.name.c_str(), e.what());
            printLine(d, c.name, "-");
        }
    }
    if (options.instructions > 0)
    {
        for (std::size_t i = 0; i < runs.size(); ++i)
        {
            const std::string label = names[i] + " " + d.name + " " + std::to_string(options.instructions);
            CALLGRIND_ZERO_STATS;
            for (long n = 0; n < options.instructions; ++n) runs[i]();
            CALLGRIND_DUMP_STATS_AT(label.c_str());
            printLine(d, names[i], "callgrind");
        }
        return;
    }
    // A batch per case long enough for the clock, from one document's time.
    std::vector<long> counts;
    for (const auto& run: runs)
    {
        const double once = std::max(timeBatch(run, 1), 1e-7);
        counts.push_back(std::max(1L, static_cast<long>(options.batchSeconds / once)));
    }
    std::vector<std::vector<double>> times(runs.size());
    for (int round = 0; round < options.rounds; ++round)
    {
        // Each round starts at another case, so that none always follows the same one.
        for (std::size_t k = 0; k < runs.size(); ++k)
        {
            const std::size_t i = (k + static_cast<std::size_t>(round)) % runs.size();
            times[i].push_back(timeBatch(runs[i], counts[i]) / double(counts[i]));
        }
    }
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        std::sort(times[i].begin(), times[i].end());
        char figure[32];
        std::snprintf(figure, sizeof figure, "%.9g", times[i][times[i].size() / 2]);
        printLine(d, names[i], figure);
    }
}

int usage()
{
    std::fprintf(stderr,
                 "usage: CorpusBench [--dir DIR [--class NAME]]... [--file NAME]... [--exact] [--case NAME]...\n"
                 "                   [--no-tiny] [--rounds N] [--batch-ms MS] [--instructions N] [--list]\n"
                 "Without --dir: %s/corpus, classes by size. --file and --case may repeat;\n"
                 "--file matches part of a name (the whole name with --exact), --case a whole case name.\n",
                 TARVO_SHARED_DIR);
    return 2;
}

} // namespace


int main(int argc, char** argv)
{
    Options options;
    bool list = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--dir" && hasValue) { options.directories.push_back(argv[++i]); options.sizeClasses.emplace_back(); }
        else if (arg == "--class" && hasValue && !options.sizeClasses.empty()) options.sizeClasses.back() = argv[++i];
        else if (arg == "--file" && hasValue) options.files.push_back(argv[++i]);
        else if (arg == "--case" && hasValue) options.cases.push_back(argv[++i]);
        else if (arg == "--exact") options.exactFiles = true;
        else if (arg == "--no-tiny") options.tiny = false;
        else if (arg == "--rounds" && hasValue) options.rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--batch-ms" && hasValue) options.batchSeconds = std::atof(argv[++i]) / 1000.0;
        else if (arg == "--instructions" && hasValue) options.instructions = std::atol(argv[++i]);
        else if (arg == "--list") list = true;
        else return usage();
    }
    if (options.directories.empty())
    {
        options.directories.push_back(std::string(TARVO_SHARED_DIR) + "/corpus");
        options.sizeClasses.emplace_back();
    }

    std::vector<Case> selected;
    for (Case& c: cases())
        if (wanted(options.cases, c.name, true)) selected.push_back(std::move(c));
    if (selected.empty()) return usage();

    // The documents: the tiny ones first, then each directory's in name order.
    std::vector<std::unique_ptr<Document>> documents;
    auto add = [&](const std::string& name, const std::string& sizeClass, std::string xml) {
        if (!wanted(options.files, name, options.exactFiles)) return;
        auto d = std::make_unique<Document>();
        d->name = name;
        d->xml = std::move(xml);
        d->sizeClass = sizeClass.empty() ? sizeClassOf(d->xml.size()) : sizeClass;
        documents.push_back(std::move(d));
    };
    if (options.tiny)
    {
        add("tiny-empty-element", "tiny", "<a/>");
    }
    for (std::size_t k = 0; k < options.directories.size(); ++k)
    {
        std::vector<std::filesystem::path> paths;
        std::error_code error;
        for (const auto& entry: std::filesystem::directory_iterator(options.directories[k], error))
            if (entry.path().extension() == ".xml") paths.push_back(entry.path());
        if (error)
        {
            std::fprintf(stderr, "CorpusBench: cannot read %s\n", options.directories[k].c_str());
            return 1;
        }
        std::sort(paths.begin(), paths.end());
        for (const auto& path: paths) add(path.stem().string(), options.sizeClasses[k], readFile(path.string()));
    }
    if (list)
    {
        for (const auto& d: documents) std::printf("%s\t%s\t%zu\n", d->name.c_str(), d->sizeClass.c_str(), d->xml.size());
        return 0;
    }
    if (options.instructions > 0) CALLGRIND_START_INSTRUMENTATION;

    for (auto& d: documents)
    {
        std::string why;
        if (!load(*d, why))
        {
            std::fprintf(stderr, "%s: skipped: %s\n", d->name.c_str(), why.c_str());
            for (const Case& c: selected) printLine(*d, c.name, "-");
            continue;
        }
        runDocument(*d, selected, options);
        // The recording and the FI of a large generated document are big: free them.
        d.reset();
    }
    return 0;
}
