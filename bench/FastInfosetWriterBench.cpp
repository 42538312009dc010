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

/// An output buffer that keeps its storage from one iteration to the next,
/// so that the timing shows the writer and not the growth of a string stream.
class GrowingSink: public std::streambuf
{
public:
    // Starts with 1 MiB, so output up to that size never reaches overflow().
    GrowingSink(): _block(1 << 20) { rewind(); }
    void rewind() { setp(_block.data(), _block.data() + _block.size()); }
    std::size_t size() const { return static_cast<std::size_t>(pptr() - pbase()); }

protected:
    // Runs when the put area is full. Growing may move the storage, so the area is set anew and
    // the position moved back behind what was written. From a full 1048576 octets the block goes
    // to 2097152, and the pending character lands at index 1048576.
    int_type overflow(int_type c) override
    {
        const std::size_t used = size();
        _block.resize(_block.size() * 2);
        setp(_block.data(), _block.data() + _block.size());
        // setp has put the position at the start; without this the earlier output would be
        // overwritten. pbump takes an int, which bounds the size this buffer can reach.
        pbump(static_cast<int>(used));
        // An end-of-file argument asks only for room. Otherwise there is space now, so sputc
        // stores the character without coming back here.
        if (c != traits_type::eof()) sputc(static_cast<char>(c));
        // Returns something other than end-of-file, which tells the stream that the call
        // succeeded.
        return traits_type::not_eof(c);
    }

private:
    std::vector<char> _block;
};

/// The events of one document, kept in memory and replayed in order.
///
/// Replay calls the writer's SAX entry points with the arguments a parser
/// gives, at as little cost of its own as possible: names and values are
/// interned once, so replay hands out references to strings it already
/// holds; text lives in one block; an event is a few words, and attribute
/// lists are ranges of one array behind a single reused Attributes object.
class Recording: public Tarvo::XML::ContentHandler,
                 public Tarvo::XML::LexicalHandler,
                 public Tarvo::XML::DTDHandler
{
public:
    enum Kind: std::uint8_t
    {
        START_DOCUMENT, END_DOCUMENT, START_ELEMENT, END_ELEMENT, CHARACTERS, PI,
        START_PREFIX, END_PREFIX, START_CDATA, END_CDATA, COMMENT, START_DTD, END_DTD, NOTATION, ENTITY
    };

    // Compared with expat's count before the replay is timed.
    std::size_t elements = 0;

    void setDocumentLocator(const Tarvo::XML::Locator*) override {}
    void startDocument() override { add(START_DOCUMENT); }
    void endDocument() override { add(END_DOCUMENT); }
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override
    {
        // The index of this tag's first attribute, not a pointer, because the array may still
        // move. If five attributes are recorded and this tag has two, the event gets offset 5 and
        // length 2.
        const std::uint32_t first = static_cast<std::uint32_t>(_attributes.size());
        for (int i = 0; i < attributes.getLength(); ++i)
        {
            // Interning copies each string, so nothing here depends on how long the parser keeps
            // its own.
            _attributes.push_back(Attribute{&intern(attributes.getURI(i)), &intern(attributes.getLocalName(i)),
                                            &intern(attributes.getQName(i)), &intern(attributes.getType(i)),
                                            &intern(attributes.getValue(i))});
        }
        add(START_ELEMENT, &intern(uri), &intern(localName), &intern(qname), nullptr, first,
            static_cast<std::uint32_t>(_attributes.size()) - first);
        ++elements;
    }
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override
    {
        add(END_ELEMENT, &intern(uri), &intern(localName), &intern(qname));
    }
    // The start offset is applied here, so replay can pass 0 as start.
    void characters(const char ch[], int start, int length) override { addText(CHARACTERS, ch + start, length); }
    // Recorded as ordinary text: a replay calls characters() for it too.
    void ignorableWhitespace(const char ch[], int start, int length) override { characters(ch, start, length); }
    void processingInstruction(const std::string& target, const std::string& data) override
    {
        add(PI, &intern(target), &intern(data));
    }
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override
    {
        add(START_PREFIX, &intern(prefix), &intern(uri));
    }
    void endPrefixMapping(const std::string& prefix) override { add(END_PREFIX, &intern(prefix)); }
    // Skipped entities and entity boundaries leave no event, so a replay does not contain them.
    void skippedEntity(const std::string&) override {}
    void startDTD(const std::string& name, const std::string& publicId, const std::string& systemId) override
    {
        add(START_DTD, &intern(name), &intern(publicId), &intern(systemId));
    }
    void endDTD() override { add(END_DTD); }
    void startEntity(const std::string&) override {}
    void endEntity(const std::string&) override {}
    void startCDATA() override { add(START_CDATA); }
    void endCDATA() override { add(END_CDATA); }
    void comment(const char ch[], int start, int length) override { addText(COMMENT, ch + start, length); }
    void notationDecl(const std::string& name, const std::string* publicId, const std::string* systemId) override
    {
        // A null identifier stays null.
        add(NOTATION, &intern(name), publicId ? &intern(*publicId) : nullptr, systemId ? &intern(*systemId) : nullptr);
    }
    // Only the public identifier may be null. The system identifier comes by reference, so replay
    // can dereference it unconditionally.
    void unparsedEntityDecl(const std::string& name, const std::string* publicId, const std::string& systemId,
                            const std::string& notationName) override
    {
        add(ENTITY, &intern(name), publicId ? &intern(*publicId) : nullptr, &intern(systemId), &intern(notationName));
    }

    // Sends the events to the writer in recorded order. Nothing in the recording changes, so it
    // can be replayed any number of times.
    void replay(FastInfosetWriter& w) const
    {
        RecordedAttributes attributes;
        // The text no longer grows during a replay, so the stored offsets can be resolved against
        // one fixed address.
        const char* const text = _text.data();
        for (const Event& e: _events)
        {
            switch (e.kind)
            {
            case START_DOCUMENT: w.startDocument(); break;
            case END_DOCUMENT: w.endDocument(); break;
            case START_ELEMENT:
                // The single attribute list is pointed at this tag's range. The next start tag
                // changes it again, so the list is valid only for the call below.
                attributes.set(_attributes.data() + e.offset, static_cast<int>(e.length));
                w.startElement(*e.a, *e.b, *e.c, attributes);
                break;
            case END_ELEMENT: w.endElement(*e.a, *e.b, *e.c); break;
            case CHARACTERS: w.characters(text + e.offset, 0, static_cast<int>(e.length)); break;
            case PI: w.processingInstruction(*e.a, *e.b); break;
            case START_PREFIX: w.startPrefixMapping(*e.a, *e.b); break;
            case END_PREFIX: w.endPrefixMapping(*e.a); break;
            case START_CDATA: w.startCDATA(); break;
            case END_CDATA: w.endCDATA(); break;
            case COMMENT: w.comment(text + e.offset, 0, static_cast<int>(e.length)); break;
            case START_DTD: w.startDTD(*e.a, *e.b, *e.c); break;
            case END_DTD: w.endDTD(); break;
            // Passes the two identifiers on as pointers, null included.
            case NOTATION: w.notationDecl(*e.a, e.b, e.c); break;
            case ENTITY: w.unparsedEntityDecl(*e.a, e.b, *e.c, *e.d); break;
            }
        }
    }

private:
    // All pointers lead into _strings, so equal names and values share one string.
    struct Attribute
    {
        const std::string* pURI;
        const std::string* pLocalName;
        const std::string* pQName;
        const std::string* pType;
        const std::string* pValue;
    };

    /// A range of recorded attributes, as a parser's list for one start tag.
    class RecordedAttributes: public Tarvo::XML::Attributes
    {
    public:
        // Holds only a pointer into the recorded array, which must not grow while the list is in
        // use.
        void set(const Attribute* pFirst, int length)
        {
            _pFirst = pFirst;
            _length = length;
        }
        // A linear search returning the position within this tag, or -1 if the name is absent.
        int getIndex(const std::string& qname) const override
        {
            for (int i = 0; i < _length; ++i)
                if (*_pFirst[i].pQName == qname) return i;
            return -1;
        }
        int getIndex(const std::string& uri, const std::string& localName) const override
        {
            for (int i = 0; i < _length; ++i)
                if (*_pFirst[i].pURI == uri && *_pFirst[i].pLocalName == localName) return i;
            return -1;
        }
        int getLength() const override { return _length; }
        const std::string& getLocalName(int i) const override { return *_pFirst[i].pLocalName; }
        const std::string& getQName(int i) const override { return *_pFirst[i].pQName; }
        const std::string& getType(int i) const override { return *_pFirst[i].pType; }
        const std::string& getURI(int i) const override { return *_pFirst[i].pURI; }
        const std::string& getValue(int i) const override { return *_pFirst[i].pValue; }
        const std::string& getType(const std::string& qname) const override { return byIndex(getIndex(qname), &Attribute::pType); }
        const std::string& getType(const std::string& uri, const std::string& localName) const override
        {
            return byIndex(getIndex(uri, localName), &Attribute::pType);
        }
        const std::string& getValue(const std::string& qname) const override { return byIndex(getIndex(qname), &Attribute::pValue); }
        const std::string& getValue(const std::string& uri, const std::string& localName) const override
        {
            return byIndex(getIndex(uri, localName), &Attribute::pValue);
        }

    private:
        // Shared by the lookups by name. The member pointer chooses the field, type or value, and
        // a negative index from getIndex gives the empty string.
        const std::string& byIndex(int i, const std::string* Attribute::*field) const
        {
            // Static because the result is a reference and must outlive the call.
            static const std::string EMPTY;
            return i < 0 ? EMPTY : *(_pFirst[i].*field);
        }

        const Attribute* _pFirst = nullptr;
        int              _length = 0;
    };

    // The meaning of the four pointers depends on the kind: for a start tag the first three are
    // URI, local name and qualified name, for a processing instruction the first two are target
    // and data. Those not used are null.
    struct Event
    {
        Kind               kind;
        const std::string* a;
        const std::string* b;
        const std::string* c;
        const std::string* d;
        std::uint32_t      offset; // text: into _text; start element: first attribute
        std::uint32_t      length; // text: octets; start element: attribute count
    };

    // Returns the stored copy of the string. A repeated string finds its first copy, so recording
    // a name a thousand times stores it once.
    const std::string& intern(const std::string& s)
    {
        // A set's elements keep their addresses.
        return *_strings.insert(s).first;
    }

    void add(Kind kind, const std::string* a = nullptr, const std::string* b = nullptr,
             const std::string* c = nullptr, const std::string* d = nullptr,
             std::uint32_t offset = 0, std::uint32_t length = 0)
    {
        _events.push_back(Event{kind, a, b, c, d, offset, length});
    }

    // Records one text event per call and merges none, so the writer later gets the text in the
    // pieces the parser delivered.
    void addText(Kind kind, const char* data, int length)
    {
        // The offset is taken before the text is appended. With "abc" stored, adding "de" gives
        // offset 3 and length 2; the other order would point behind the text.
        add(kind, nullptr, nullptr, nullptr, nullptr, static_cast<std::uint32_t>(_text.size()),
            static_cast<std::uint32_t>(length));
        _text.append(data, static_cast<std::size_t>(length));
    }

    // Attributes and events point into this set, so strings must not be removed from it. A copied
    // Recording would still point into the set of the original.
    std::unordered_set<std::string> _strings;
    std::string                     _text;
    std::vector<Attribute>          _attributes;
    std::vector<Event>              _events;
};

/// Handlers that do nothing, to time the XML parser alone.
class NullHandler: public Tarvo::XML::ContentHandler,
                   public Tarvo::XML::LexicalHandler,
                   public Tarvo::XML::DTDHandler
{
public:
    void setDocumentLocator(const Tarvo::XML::Locator*) override {}
    void startDocument() override {}
    void endDocument() override {}
    void startElement(const std::string&, const std::string&, const std::string&, const Tarvo::XML::Attributes&) override {}
    void endElement(const std::string&, const std::string&, const std::string&) override {}
    void characters(const char[], int, int) override {}
    void ignorableWhitespace(const char[], int, int) override {}
    void processingInstruction(const std::string&, const std::string&) override {}
    void startPrefixMapping(const std::string&, const std::string&) override {}
    void endPrefixMapping(const std::string&) override {}
    void skippedEntity(const std::string&) override {}
    void startDTD(const std::string&, const std::string&, const std::string&) override {}
    void endDTD() override {}
    void startEntity(const std::string&) override {}
    void endEntity(const std::string&) override {}
    void startCDATA() override {}
    void endCDATA() override {}
    void comment(const char[], int, int) override {}
    void notationDecl(const std::string&, const std::string*, const std::string*) override {}
    void unparsedEntityDecl(const std::string&, const std::string*, const std::string&, const std::string&) override {}
};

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
