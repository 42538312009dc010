// Every document of the hostile table through the reader it attacks: each
// must end with the expected refusal (or be read correctly) in bounded time
// and memory, without reading a file it names.

#include "FISFuzzSupport.h"
#include "FuzzSupport.h"
#include "HostileDocuments.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/Remoting/Wrenlet/Deserializer.h"
#include "Tarvo/XML/InputSource.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"
#include "Tarvo/XML/XMLWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>

#include <sys/resource.h>

namespace {

// Atomic: the server tests in this program allocate on their worker threads.
std::atomic<std::size_t> gLargest(0);

// Records the size before it calls malloc, so a giant request counts even when it then fails. Both
// forms of operator new go through here, and run() compares the recorded maximum with
// MAX_ALLOCATION.
void* allocate(std::size_t size)
{
    std::size_t largest = gLargest.load(std::memory_order_relaxed);
    // A failed exchange reloads largest with the value now stored, so the loop ends as soon as
    // another thread has recorded a size at least as big. The maximum can only grow here.
    while (size > largest && !gLargest.compare_exchange_weak(largest, size, std::memory_order_relaxed))
    {
    }
    // malloc(0) may return null, while operator new must return a usable pointer even for zero
    // bytes, so at least one byte is requested.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

// Notes the largest single request: no input may make a reader ask for
// what the input cannot justify.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The memory comes from malloc, so the delete forms are replaced together with new and hand it to
// free. The sized forms have no use for the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Tarvo::Fuzz::HostileDocument;

// The largest allocation and the peak resident size a hostile document may
// cost: a few times its own size, never the gigabytes it announces.
const std::size_t MAX_ALLOCATION = 64u << 20;
// On Linux ru_maxrss is in kilobytes, which makes this 1 GB. It is the peak of the whole process
// since its start, so memory used by earlier tests counts too.
const long MAX_RSS_KB = 1024 * 1024;

// Replaces whatever an earlier run left, and writes in binary mode so that Fast Infoset bytes
// reach the file unchanged. The stream closes on return, before a parser can open the file.
void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// What a reader made of a document: the exception it threw (class name and
// message) or "accepted", and every text it reported.
struct Outcome
{
    // Stays like this when the reader returns normally; run() replaces it only when it catches an
    // exception.
    std::string result = "accepted";
    std::string text;
};

// Gathers character data and attribute values in one string, so that leaked file content is found
// whichever of the two ways it arrives.
class TextSink: public Tarvo::Fuzz::TouchingFISHandler
{
public:
    std::string text;
    // A parser may report one text in several calls. Appending joins the pieces, so a secret split
    // between two calls is still found.
    void characters(const char ch[], int start, int length) override
    {
        touchChars(ch, start, length);
        text.append(ch + start, static_cast<std::size_t>(length));
    }
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override
    {
        TouchingFISHandler::startElement(uri, localName, qname, attributes);
        // The values are joined without separators, since the tests only search the text or
        // measure its size.
        for (int i = 0; i < attributes.getLength(); ++i)
            text += attributes.getValue(i);
    }
};

// Runs one reader under the memory limits. The sink lives outside the try block, so text reported
// before a refusal is still in the outcome and can be searched for the secret. Only
// Tarvo::Exception counts as a refusal: another exception, such as std::bad_alloc from the
// replaced operator new, leaves this function and fails the test.
Outcome run(const std::function<void(TextSink&)>& read)
{
    Outcome outcome;
    TextSink sink;
    // Forgets allocations made while the document was built, so that the check below measures the
    // reader, and with it the growth of the sink's own text.
    gLargest = 0;
    try
    {
        read(sink);
    }
    catch (const Tarvo::Exception& e)
    {
        outcome.result = std::string(e.name()) + ": " + e.message();
    }
    outcome.text = sink.text;
    // EXPECT and not ASSERT, because gtest's fatal assertions cannot be used in a function that
    // returns a value. A limit that is exceeded is reported, and the caller still checks the
    // outcome.
    EXPECT_LT(gLargest, MAX_ALLOCATION);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, MAX_RSS_KB);
    return outcome;
}

// Must be called before the parse starts. The sink belongs to run() and the parser to the lambda,
// so the sink outlives the parser that points to it.
template <class Reader>
void attach(Reader& reader, TextSink& sink)
{
    reader.setContentHandler(&sink);
    reader.setDTDHandler(&sink);
    // The cast selects the LexicalHandler base of the sink, whose address can differ from that of
    // the sink itself.
    reader.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Tarvo::XML::LexicalHandler*>(&sink));
}

// SetUp runs before each test, so every test finds both files in place with known content,
// whatever an earlier one did.
class HostileDocumentTest: public testing::Test
{
protected:
    void SetUp() override
    {
        // The file also declares q, the entity that the external DTD and parameter entity
        // documents refer to without declaring it themselves.
        writeFile(Tarvo::Fuzz::SECRET_FILE, std::string(Tarvo::Fuzz::SECRET_TEXT) + "<!ENTITY q \"" + Tarvo::Fuzz::SECRET_TEXT + "\">");
        writeFile(Tarvo::Fuzz::SELF_VOCABULARY_FILE, Tarvo::Fuzz::hostileDocument("fi-external-vocabulary-self").bytes);
    }

    // Searches the message as well as the text, since an error may quote what the parser was
    // reading. A refusal may still quote the name of the secret file, because that name does not
    // contain SECRET_TEXT.
    static void expectNoSecret(const Outcome& o)
    {
        EXPECT_EQ(std::string::npos, o.text.find(Tarvo::Fuzz::SECRET_TEXT)) << "a file named by the document was read";
        EXPECT_EQ(std::string::npos, o.result.find(Tarvo::Fuzz::SECRET_TEXT)) << "a file named by the document was read";
    }
};

struct Expectation
{
    const char* name;
    const char* result; // "accepted" or "<exception name>: <message>"; null: any Tarvo::Exception
};

} // namespace

TEST_F(HostileDocumentTest, XMLTextIsRefusedOrReadWithoutWhatItNames)
{
    // The two entity bombs may end with any library exception. The external references must be
    // accepted, so for them the proof that nothing was loaded comes from expectNoSecret().
    const Expectation EXPECTED[] = {
        {"xml-billion-laughs", nullptr},
        {"xml-quadratic-blowup", nullptr},
        {"xml-external-entity", "accepted"},
        {"xml-external-parameter-entity", "accepted"},
        {"xml-external-dtd", "accepted"},
        {"xml-nested-100000", "accepted"},
        {"xml-attributes-100000", "accepted"},
    };
    for (const auto& e : EXPECTED)
    {
        SCOPED_TRACE(e.name);
        const HostileDocument& d = Tarvo::Fuzz::hostileDocument(e.name);
        const Outcome o = run([&](TextSink& sink) {
            // Each document gets a new parser, so no state left by a refused one can affect the
            // next.
            Tarvo::XML::SAXParser parser;
            attach(parser, sink);
            parser.parseString(d.bytes);
        });
        if (e.result)
        {
            EXPECT_EQ(e.result, o.result);
        }
        else
        {
            EXPECT_NE("accepted", o.result);
        }
        expectNoSecret(o);
        // The limit is 67,108,864 bytes, while the bombs would expand to 2.5 and 3 billion, so
        // even a refusal that comes late in the expansion is noticed.
        EXPECT_LT(o.text.size(), 64u << 20) << "an entity expansion went on";
    }
}

// Deep and wide documents survive the trip through both writers and the
// Fast Infoset parser: nothing in the chain recurses per level.
TEST_F(HostileDocumentTest, DeepAndWideXMLGoesThroughTheWriters)
{
    for (const char* name : {"xml-nested-100000", "xml-attributes-100000"})
    {
        SCOPED_TRACE(name);
        const HostileDocument& d = Tarvo::Fuzz::hostileDocument(name);
        std::ostringstream fi;
        std::ostringstream xml;
        {
            // The block destroys the writer before fi.str() takes the bytes, so that anything it
            // still writes at its end is included.
            Tarvo::FastInfoset::FastInfosetWriter fiWriter(fi);
            Tarvo::XML::SAXParser parser;
            parser.setContentHandler(&fiWriter);
            parser.parseString(d.bytes);
        }
        const std::string doc = fi.str();
        // Only the Fast Infoset parse runs under the limits of run(). An exception from the XML
        // parses around it is not caught here and fails the test.
        const Outcome o = run([&](TextSink& sink) {
            Tarvo::FastInfoset::FastInfosetParser parser(Tarvo::FastInfoset::DocumentVocabulary::VOC_VECTOR);
            // Needed because the default limit refuses this depth: fi-nested-100000 ends with
            // "Elements nested too deeply: 10000". The new limit must stay above the 100,000
            // levels of the document.
            parser.setMaxElementDepth(200000);
            attach(parser, sink);
            parser.parseMemoryNP(doc.data(), doc.size());
        });
        EXPECT_EQ("accepted", o.result);
        // With no options set, the output has to match the input byte for byte, except for the one
        // replacement made below.
        Tarvo::XML::XMLWriter writer(xml, 0);
        Tarvo::XML::SAXParser parser;
        parser.setContentHandler(&writer);
        parser.parseString(d.bytes);
        // The writer closes the innermost empty element as <a/>.
        std::string expected = d.bytes;
        // The nested document holds this text exactly once, where the last opening tag meets the
        // first closing tag; replacing it shortens 700,000 bytes to 699,997. The wide document
        // already ends in "/>", so nothing is found and it is compared as it is.
        const std::size_t empty = expected.find("<a></a>");
        if (empty != std::string::npos)
            expected.replace(empty, 7, "<a/>");
        // Compares inside EXPECT_TRUE so that a failure prints two sizes and not two documents of
        // several hundred kilobytes.
        EXPECT_TRUE(expected == xml.str()) << "XMLWriter wrote " << xml.str().size() << " bytes, expected "
                                           << expected.size();
    }
}

// Compares the complete message, so a document refused for some other reason than the one it was
// built for fails. With the default settings the parser must also refuse every external vocabulary
// by its URI.
TEST_F(HostileDocumentTest, FastInfosetIsRefusedWithTheReason)
{
    const char* const ENC = "FastInfoset Encoding Exception: ";
    const std::string FIS = "FastInfoset Exception: ";
    const struct
    {
        const char* name;
        std::string result;
    } EXPECTED[] = {
        {"fi-chunk-length-4gb", std::string(ENC) + "Encountered end of stream during string reading"},
        {"fi-name-length-4gb", std::string(ENC) + "Encountered end of stream during string reading"},
        {"fi-additional-data-count-1m", std::string(ENC) + "Encountered end of stream during string header reading"},
        {"fi-element-index-beyond-table", std::string(ENC) + "Qualified name index out of range: 6"},
        {"fi-chunk-index-beyond-table", std::string(ENC) + "Vocabulary index out of range: 5"},
        {"fi-attribute-value-index-beyond-table", std::string(ENC) + "Vocabulary index out of range: 6"},
        {"fi-algorithm-index-200", std::string(ENC) + "Unknown encoding algorithm index: 200"},
        {"fi-algorithm-index-reserved", std::string(ENC) + "Unknown encoding algorithm index: 11"},
        {"fi-alphabet-index-100", std::string(ENC) + "Unknown restricted alphabet index: 100"},
        {"fi-external-vocabulary-file", FIS + "External vocabulary not available: file://" + Tarvo::Fuzz::SECRET_FILE},
        {"fi-external-vocabulary-http", FIS + "External vocabulary not available: http://127.0.0.1:9/vocabulary"},
        {"fi-external-vocabulary-self",
         FIS + "External vocabulary not available: file://" + Tarvo::Fuzz::SELF_VOCABULARY_FILE},
        {"fi-nested-100000", std::string(ENC) + "Elements nested too deeply: 10000"},
        {"fi-attributes-100000", "accepted"},
    };
    for (const auto& e : EXPECTED)
    {
        SCOPED_TRACE(e.name);
        const HostileDocument& d = Tarvo::Fuzz::hostileDocument(e.name);
        // Memory and stream input must give the same message, so a length or index check that
        // exists on only one of the two paths shows up here.
        for (bool fromStream : {false, true})
        {
            const Outcome o = run([&](TextSink& sink) {
                Tarvo::FastInfoset::FastInfosetParser parser(Tarvo::FastInfoset::DocumentVocabulary::VOC_VECTOR);
                attach(parser, sink);
                if (fromStream)
                {
                    std::istringstream in(d.bytes);
                    Tarvo::XML::InputSource source(in);
                    parser.parse(&source);
                }
                else
                {
                    parser.parseMemoryNP(d.bytes.data(), d.bytes.size());
                }
            });
            EXPECT_EQ(e.result, o.result) << (fromStream ? "stream" : "memory");
            expectNoSecret(o);
        }
    }
}

// Allowed to load what a document names, the parser still refuses a
// vocabulary that names itself, and a file that is no vocabulary.
TEST_F(HostileDocumentTest, LoadedExternalVocabulariesStopAtACycle)
{
    for (const char* name : {"fi-external-vocabulary-self", "fi-external-vocabulary-file"})
    {
        SCOPED_TRACE(name);
        const HostileDocument& d = Tarvo::Fuzz::hostileDocument(name);
        const Outcome o = run([&](TextSink& sink) {
            Tarvo::FastInfoset::FastInfosetParser parser(Tarvo::FastInfoset::DocumentVocabulary::VOC_VECTOR);
            // Turns off the refusal that the previous test relies on, so these two documents get
            // past the "not available" check. The HTTP document is left out, which keeps this test
            // off the network.
            parser.setLoadExternalVocabularies(true);
            attach(parser, sink);
            parser.parseMemoryNP(d.bytes.data(), d.bytes.size());
        });
        EXPECT_NE("accepted", o.result);
        // Matches both the general and the encoding exception of Fast Infoset, but not an
        // unrelated error such as a missing file, which would mean that the vocabulary was never
        // looked at.
        EXPECT_NE(std::string::npos, o.result.find("FastInfoset")) << o.result;
        expectNoSecret(o);
    }
}

namespace {

// A request through a deserializer as the listener's reads it: the call's
// name and the text of parameter a, or the refusal.
Outcome readRequest(const std::string& document, const std::string& method, bool fastInfoset)
{
    return run([&](TextSink& sink) {
        Tarvo::Remoting::Wrenlet::Deserializer deserializer(true);
        deserializer.setFastInfoset(fastInfoset);
        std::istringstream in(document);
        deserializer.reset();
        deserializer.setInputStream(in);
        sink.text += deserializer.detectRequestName();
        deserializer.deserializeRequestStart(method);
        std::string a;
        int b = 0;
        deserializer.deserialize("a", false, a);
        sink.text += a;
        deserializer.deserialize("b", true, b);
        deserializer.deserializeRequestEnd(method);
    });
}

} // namespace

TEST_F(HostileDocumentTest, SoapRequestsAreRefusedOrReadWithoutWhatTheyName)
{
    const Expectation EXPECTED[] = {
        {"soap-billion-laughs", nullptr},
        {"soap-external-entity", "accepted"}, // the entity is skipped: a is empty
        {"soap-nested-100000", nullptr},
        {"soap-attributes-100000", "accepted"},
    };
    for (const auto& e : EXPECTED)
    {
        SCOPED_TRACE(e.name);
        const HostileDocument& d = Tarvo::Fuzz::hostileDocument(e.name);
        const Outcome o = readRequest(d.bytes.substr(1), "add", false); // without the fuzz target's selector
        if (e.result)
        {
            EXPECT_EQ(e.result, o.result);
        }
        else
        {
            EXPECT_NE("accepted", o.result);
        }
        expectNoSecret(o);
    }
}

// A million nested elements, within the default document size: the tree
// the deserializer builds must come down without deep recursion.
TEST_F(HostileDocumentTest, SoapRequestNestedAMillionDeepIsRefused)
{
    const int DEPTH = 1000000;
    std::string nested;
    // Each level costs 7 bytes, 3 for the opening and 4 for the closing tag, so this reserves the
    // 7,000,000 bytes needed and the loops never reallocate.
    nested.reserve(7u * DEPTH + 200);
    for (int i = 0; i < DEPTH; ++i)
        nested += "<x>";
    for (int i = 0; i < DEPTH; ++i)
        nested += "</x>";
    const std::string document = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                                 "<add><a>1</a><b>" + nested + "</b></add></soap:Body></soap:Envelope>";
    // The deserializer is destroyed inside run(), also when an exception unwinds it. A destructor
    // that recursed per level would overflow the stack and end the whole program, not just fail an
    // expectation.
    const Outcome o = run([&](TextSink&) {
        Tarvo::Remoting::Wrenlet::Deserializer deserializer(true);
        std::istringstream in(document);
        deserializer.reset();
        deserializer.setInputStream(in);
        deserializer.deserializeRequestStart("add");
        int a = 0, b = 0;
        deserializer.deserialize("a", true, a);
        // Has to throw, as b holds elements where an int is expected; that is why no call ends the
        // request.
        deserializer.deserialize("b", true, b);
    });
    EXPECT_NE("accepted", o.result);
}

TEST_F(HostileDocumentTest, FastInfosetRequestsAreRefusedWithTheReason)
{
    const std::string ENC = "FastInfoset Encoding Exception: ";
    const struct
    {
        const char* name;
        std::string result;
        std::string text;
    } EXPECTED[] = {
        {"fisoap-divide", "accepted", "divide1"},
        {"fisoap-chunk-length-4gb", ENC + "Encountered end of stream during string reading", ""},
        {"fisoap-chunk-index-beyond-table", ENC + "Vocabulary index out of range: 5", ""},
        {"fisoap-element-index-beyond-table", ENC + "Qualified name index out of range: 31", ""},
        {"fisoap-nested-100000", ENC + "Elements nested too deeply: 256", ""},
        // Read in bounded memory: the table stops growing at its limit.
        {"fisoap-table-entries-1m", "accepted", "divide" + std::string((1 << 20) + 2, '1')},
        {"fisoap-external-vocabulary",
         "FastInfoset Exception: External vocabulary not available: http://127.0.0.1:9/vocabulary", ""},
    };
    for (const auto& e : EXPECTED)
    {
        SCOPED_TRACE(e.name);
        const HostileDocument& d = Tarvo::Fuzz::hostileDocument(e.name);
        const Outcome o = readRequest(d.bytes.substr(1), "divide", true);  // without the fuzz target's selector
        EXPECT_EQ(e.result, o.result);
        EXPECT_TRUE(e.text == o.text) << o.text.size() << " bytes of text: " << o.text.substr(0, 100);
    }
}

// Cut anywhere, the request is refused, never read as a shorter one. The
// parser takes a document that lacks only its closing terminator (the last
// byte): the envelope is complete by then.
TEST_F(HostileDocumentTest, FastInfosetRequestCutAtEveryByteIsRefused)
{
    const std::string whole = Tarvo::Fuzz::hostileDocument("fisoap-divide").bytes.substr(1);
    for (std::size_t size = 0; size + 1 < whole.size(); ++size)
    {
        SCOPED_TRACE(size);
        const Outcome o = readRequest(whole.substr(0, size), "divide", true);
        EXPECT_NE("accepted", o.result);
        EXPECT_NE("divide1", o.text);
    }
}
