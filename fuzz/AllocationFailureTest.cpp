// Walks an allocation failure through each reader and writer: for n = 0, 1,
// 2, ... the n-th allocation of the operation throws std::bad_alloc, until
// the operation runs through without reaching it. Every failure must end in
// an exception (std::bad_alloc, or a Tarvo::Exception that reports it),
// never a crash or std::terminate; the address sanitizer's leak check at exit
// finds what a failure leaked; and an object kept across the walk must then
// do the operation again with the same result.

#include "FISFuzzSupport.h"
#include "FuzzSupport.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/FastInfoset/IntEncoding.h"
#include "Tarvo/Remoting/Serializer.h"
#include "Tarvo/Remoting/Wrenlet/Deserializer.h"
#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/XML/InputSource.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"
#include "Tarvo/XML/XMLWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The allocation count at which operator new fails; negative: never.
long gFailAt = -1;
long gAllocations = 0;
bool gFired = false;

void* allocate(std::size_t size)
{
    if (gFailAt >= 0 && gAllocations++ == gFailAt)
    {
        gFired = true;
        throw std::bad_alloc();
    }
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* allocateNoThrow(std::size_t size) noexcept
{
    try { return allocate(size); }
    catch (const std::bad_alloc&) { return nullptr; }
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Arms the failure for the scope of one attempt.
class FailingAllocation
{
public:
    explicit FailingAllocation(long n) { gAllocations = 0; gFired = false; gFailAt = n; }
    ~FailingAllocation() { gFailAt = -1; }
    static bool fired() { return gFired; }
};

// Runs op with the n-th allocation failing, for every n it reaches; after
// each failure, check() runs without failures (it may reuse what op used).
// Returns the number of failures walked through.
long walk(const std::function<void()>& op, const std::function<void()>& check = {})
{
    const long LIMIT = 100000;
    long n = 0;
    for (; n < LIMIT; ++n)
    {
        std::string failure;
        bool failed = false;
        {
            FailingAllocation failing(n);
            try
            {
                op();
            }
            catch (const std::bad_alloc&)
            {
                failed = true;
            }
            catch (const Tarvo::Exception& e)
            {
                failed = true;
                failure = e.displayText();
            }
        }
        if (!FailingAllocation::fired())
        {
            EXPECT_FALSE(failed) << "failed without a failing allocation: " << failure;
            break;
        }
        // Whether op threw or absorbed the failure, what it used must still work.
        if (check)
            check();
        if (testing::Test::HasFailure())
        {
            ADD_FAILURE() << "at allocation " << n;
            break;
        }
    }
    EXPECT_LT(n, LIMIT);
    testing::Test::RecordProperty("allocations", static_cast<int>(n));
    return n;
}

// Names and texts longer than a short string holds in place, so that they
// take allocations of their own.
const char* const XML_DOCUMENT =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE document [<!NOTATION notation-name SYSTEM \"urn:example:notation\">"
    "<!ENTITY entity \"an expanded entity text\">]>\n"
    "<!-- a comment in the prolog --><?processing-instruction some data?>\n"
    "<document xmlns=\"urn:example:default\" xmlns:prefixed=\"urn:example:prefixed\""
    " prefixed:attribute-one=\"first attribute value\" attribute-two=\"second attribute value\">"
    "<prefixed:child-element>text &entity; &amp; more text after it</prefixed:child-element>"
    "<![CDATA[<raw markup in a CDATA section>]]><empty-element/><number-element x=\"1\">12345</number-element>"
    "<repeated-element>repeated text content</repeated-element>"
    "<repeated-element>repeated text content</repeated-element></document>";

// What a handler saw, as a checksum and an event count.
template <class Handler>
std::string summary(const Handler& h)
{
    return std::to_string(h.checksum) + "/" + std::to_string(h.events);
}

template <class Handler>
void attach(Tarvo::XML::XMLReader& reader, Handler& handler)
{
    reader.setContentHandler(&handler);
    reader.setDTDHandler(&handler);
    reader.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                       static_cast<Tarvo::XML::LexicalHandler*>(&handler));
}

std::string fastInfosetDocument()
{
    std::ostringstream out;
    Tarvo::FastInfoset::FastInfosetWriter writer(out, true, Tarvo::FastInfoset::DocumentVocabulary::VOC_HASH);
    Tarvo::XML::SAXParser parser;
    attach(parser, writer);
    parser.parseString(XML_DOCUMENT);
    return out.str();
}

} // namespace

TEST(AllocationFailureTest, SAXParserParseFailsCleanlyAndTheParserReadsAgain)
{
    auto parse = [](Tarvo::XML::SAXParser& parser, Tarvo::Fuzz::TouchingHandler& handler) {
        attach(parser, handler);
        parser.parseString(XML_DOCUMENT);
    };
    Tarvo::Fuzz::TouchingHandler reference;
    {
        Tarvo::XML::SAXParser parser;
        parse(parser, reference);
    }
    // A fresh parser for each attempt, as a warm one allocates little; the
    // parser that failed must then read the document again. A parser that
    // goes leaves its parts to the next one made on the thread: the spare is
    // held by another while the fresh one is made, so that it starts cold.
    std::unique_ptr<Tarvo::XML::SAXParser> ptrParser;
    const long failures = walk(
        [&] {
            ptrParser.reset();
            Tarvo::XML::SAXParser holdingTheSpare;
            ptrParser.reset(new Tarvo::XML::SAXParser);
            Tarvo::Fuzz::TouchingHandler handler;
            parse(*ptrParser, handler);
        },
        [&] {
            if (!ptrParser)
                return;
            Tarvo::Fuzz::TouchingHandler handler;
            parse(*ptrParser, handler);
            EXPECT_EQ(summary(reference), summary(handler));
        });
    EXPECT_GT(failures, 5);
}

TEST(AllocationFailureTest, XMLWriterRunFailsCleanly)
{
    // A writer that failed is left mid-document; the walk shows only that it
    // fails cleanly and can be destroyed. A fresh writer writes the same.
    std::string reference;
    auto run = [](std::string& out) {
        std::ostringstream ostr;
        Tarvo::XML::XMLWriter writer(ostr, Tarvo::XML::XMLWriter::WRITE_XML_DECLARATION | Tarvo::XML::XMLWriter::PRETTY_PRINT);
        Tarvo::XML::SAXParser parser;
        attach(parser, writer);
        parser.parseString(XML_DOCUMENT);
        out = ostr.str();
    };
    run(reference);
    const long failures = walk([&] { std::string out; run(out); },
                               [&] { std::string out; run(out); EXPECT_EQ(reference, out); });
    EXPECT_GT(failures, 5);
}

TEST(AllocationFailureTest, FastInfosetWriterRunFailsCleanly)
{
    // Driven by events, including a typed value, without a parser in between.
    auto run = [](std::string& out) {
        std::ostringstream ostr;
        Tarvo::FastInfoset::FastInfosetWriter writer(ostr, true, Tarvo::FastInfoset::DocumentVocabulary::VOC_HASH);
        Tarvo::XML::AttributesImpl attributes;
        attributes.addAttribute("urn:p", "a", "p:a", "CDATA", "1");
        attributes.addAttribute("", "b", "b", "CDATA", "two");
        writer.startDocument();
        writer.comment("prolog", 0, 6);
        writer.startPrefixMapping("p", "urn:p");
        writer.startElement("urn:d", "r", "r", attributes);
        for (int i = 0; i < 3; ++i)
        {
            writer.startElement("urn:d", "e", "e");
            writer.characters("repeated text");
            writer.endElement("urn:d", "e", "e");
        }
        writer.startElement("urn:d", "n", "n");
        writer.encodedData(12345);
        writer.encodedData(-1);
        writer.endElement("urn:d", "n", "n");
        writer.processingInstruction("pi", "data");
        writer.endElement("urn:d", "r", "r");
        writer.endPrefixMapping("p");
        writer.endDocument();
        out = ostr.str();
    };
    std::string reference;
    run(reference);
    const long failures = walk([&] { std::string out; run(out); },
                               [&] { std::string out; run(out); EXPECT_EQ(reference, out); });
    EXPECT_GT(failures, 5);
}

TEST(AllocationFailureTest, FastInfosetParseFailsCleanlyAndTheParserReadsAgain)
{
    const std::string doc = fastInfosetDocument();
    for (bool fromStream : {false, true})
    {
        SCOPED_TRACE(fromStream ? "stream" : "memory");
        typedef Tarvo::FastInfoset::FastInfosetParser Parser;
        auto parse = [&](Parser& parser, Tarvo::Fuzz::TouchingFISHandler& handler) {
            attach(parser, handler);
            if (fromStream)
            {
                std::istringstream in(doc);
                Tarvo::XML::InputSource source(in);
                parser.parse(&source);
            }
            else
            {
                parser.parseMemoryNP(doc.data(), doc.size());
            }
        };
        Tarvo::Fuzz::TouchingFISHandler reference;
        {
            Parser parser(Tarvo::FastInfoset::DocumentVocabulary::VOC_VECTOR);
            parse(parser, reference);
        }
        std::unique_ptr<Parser> ptrParser;
        const long failures = walk(
            [&] {
                ptrParser.reset();
                ptrParser.reset(new Parser(Tarvo::FastInfoset::DocumentVocabulary::VOC_VECTOR));
                Tarvo::Fuzz::TouchingFISHandler handler;
                parse(*ptrParser, handler);
            },
            [&] {
                if (!ptrParser)
                    return;
                Tarvo::Fuzz::TouchingFISHandler handler;
                parse(*ptrParser, handler);
                EXPECT_EQ(summary(reference), summary(handler));
            });
        EXPECT_GT(failures, 5);
    }
}

TEST(AllocationFailureTest, SoapDeserializationFailsCleanlyAndTheDeserializerReadsAgain)
{
    const std::string request =
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<soap:Header><auth><token>secret</token></auth></soap:Header>"
        "<soap:Body><m><a>1</a><s>text &amp; more</s><v>1</v><v>2</v><v>3</v>"
        "<p x=\"attr\"><q>inner</q></p><bytes>aGVsbG8=</bytes></m></soap:Body></soap:Envelope>";
    typedef Tarvo::Remoting::Wrenlet::Deserializer Deserializer;
    auto read = [&](Deserializer& deserializer, std::string& result) {
        std::istringstream in(request);
        deserializer.reset();
        deserializer.setInputStream(in);
        deserializer.pushProperty(Tarvo::Remoting::Serializer::PROP_HEADER, "auth");
        result = deserializer.detectRequestName();
        deserializer.deserializeRequestStart("m");
        if (deserializer.deserializeComplexTypeStart("auth", true))
        {
            std::string token;
            deserializer.deserialize("token", true, token);
            deserializer.deserializeComplexTypeEnd("auth");
            result += token;
        }
        int a = 0;
        std::string s;
        deserializer.deserialize("a", true, a);
        deserializer.deserialize("s", true, s);
        unsigned size = 0;
        deserializer.deserializeVectorBegin("v", true, size);
        int v = 0;
        while (deserializer.deserialize("v", false, v))
            result += std::to_string(v);
        deserializer.deserializeVectorEnd("v");
        deserializer.pushAttribute("", "x", true);
        deserializer.deserializeComplexTypeStart("p", true);
        std::string x, q;
        deserializer.deserialize("x", true, x);
        deserializer.deserialize("q", true, q);
        deserializer.deserializeComplexTypeEnd("p");
        std::vector<char> bytes;
        deserializer.deserialize("bytes", true, bytes);
        deserializer.deserializeRequestEnd("m");
        result += std::to_string(a) + s + x + q + std::string(bytes.begin(), bytes.end());
    };
    std::string reference;
    {
        Deserializer deserializer(true);
        read(deserializer, reference);
    }
    EXPECT_EQ("msecret1231text & moreattrinnerhello", reference);
    std::unique_ptr<Deserializer> ptrDeserializer;
    const long failures = walk(
        [&] {
            ptrDeserializer.reset();
            ptrDeserializer.reset(new Deserializer(true));
            std::string r;
            read(*ptrDeserializer, r);
        },
        [&] {
            if (!ptrDeserializer)
                return;
            std::string r;
            read(*ptrDeserializer, r);
            EXPECT_EQ(reference, r);
        });
    EXPECT_GT(failures, 5);
}

// A serializer's properties are cleared and set again per message, with the
// emptied entries reused: a failing set or push must leave no property
// without a value, nor one with a value it was never given.
TEST(AllocationFailureTest, PropertiesFailCleanlyAndTheStoreStaysUsable)
{
    const std::string a = "a property name longer than a short string";
    const std::string b = "another property name, also too long for one";
    const std::string va = "a value that takes an allocation of its own";
    const std::string vb1 = "the first of two values pushed on the same name";
    const std::string vb2 = "the second of two values pushed on the same name";
    Tarvo::Remoting::Wrenlet::Deserializer store(true);
    auto fill = [&] {
        store.clearAllProperties();
        store.setProperty(a, va);
        store.pushProperty(b, vb1);
        store.pushProperty(b, vb2);
        store.setProperty(a, vb1);
    };
    const long failures = walk(fill, [&] {
        if (store.hasProperty(a))
        {
            EXPECT_TRUE(store.getProperty(a) == va || store.getProperty(a) == vb1) << store.getProperty(a);
        }
        if (store.hasProperty(b))
        {
            EXPECT_TRUE(store.getProperty(b) == vb1 || store.getProperty(b) == vb2) << store.getProperty(b);
        }
        fill();
        EXPECT_EQ(vb1, store.getProperty(a));
        EXPECT_EQ(vb2, store.getProperty(b));
    });
    EXPECT_GT(failures, 3);
}
