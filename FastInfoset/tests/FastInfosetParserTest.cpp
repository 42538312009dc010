#include "Tarvo/FastInfoset/FastInfosetParser.h"

#include "EventRecorder.h"
#include "ParserPaths.h"
#include "TestSupport.h"
#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/UUID.h"
#include "Tarvo/XML/Attributes.h"
#include "Tarvo/XML/InputSource.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::EventRecorder;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;
using Tarvo::FastInfoset::Test::unhex;

namespace {

const std::string SHARED(TARVO_SHARED_DIR);
const std::string VECTORS = SHARED + "/fi-vectors/";
const std::string CORPUS = SHARED + "/corpus/";

// Gives an empty string for a file that cannot be opened as well as for an empty one; several
// callers take empty to mean that the file is absent.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// gzread returns 0 at the end and a negative number on an error, and both end the loop, so a
// damaged file yields the text read up to then. A file that cannot be opened yields an empty
// string.
std::string gunzipFile(const std::string& path)
{
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return std::string();
    std::string data;
    char buffer[1 << 16];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<std::size_t>(n));
    gzclose(file);
    return data;
}

// Returns the names without the suffix, so that other suffixes can be put on them: typed.fi gives
// typed. A file called just .fi is left out, since a name must be longer than the suffix, and a
// directory that cannot be opened gives an empty list.
std::vector<std::string> filesEndingIn(const std::string& directory, const std::string& suffix)
{
    std::vector<std::string> names;
    if (DIR* pDir = opendir(directory.c_str()))
    {
        while (dirent* pEntry = readdir(pDir))
        {
            const std::string name(pEntry->d_name);
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(name.substr(0, name.size() - suffix.size()));
        }
        closedir(pDir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// MEMORY hands the whole document to parseMemoryNP; STREAM wraps it in an InputSource, so the
// parser has to fetch the bytes itself.
enum Mode { MEMORY, STREAM };

/// Parses doc from memory or from a stream.
void parseIn(Mode mode, const std::string& doc, FastInfosetParser& parser)
{
    if (mode == MEMORY)
        parser.parseMemoryNP(doc.data(), doc.size());
    else
    {
        std::istringstream in(doc);
        Tarvo::XML::InputSource source(in);
        parser.parse(&source);
    }
}

/// Decodes doc in the given mode into a recorder and returns the listing.
std::string listing(const std::string& doc, Mode mode, bool typed = false)
{
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    EventRecorder recorder;
    if (typed)
    {
        parser.setContentHandler(&recorder);
        recorder.setParser(&parser);
    }
    else
        parser.setContentHandler(recorder.plain());
    parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                       static_cast<Tarvo::XML::LexicalHandler*>(&recorder));
    parser.setDTDHandler(&recorder);
    parseIn(mode, doc, parser);
    return recorder.listing();
}

/// Every event with all it carries, DTD, CDATA and typed values included,
/// one line each, for the byte-level tables.
class EventLog: public FISContentHandler, public Tarvo::XML::LexicalHandler, public Tarvo::XML::DTDHandler
{
public:
    // Only ever appended to, one line ended by a newline for each event; a log used for two
    // documents would hold both.
    std::string log;

    void setDocumentLocator(const Tarvo::XML::Locator*) override {}
    void startDocument() override { log += "startDocument\n"; }
    void endDocument() override { log += "endDocument\n"; }
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override
    {
        // An empty qualified name or type leaves its place empty, so an attribute a without either
        // reads {}a[|]=v.
        log += "start {" + uri + "}" + localName + " [" + qname + "]";
        for (int i = 0; i < attributes.getLength(); ++i)
            log += " {" + attributes.getURI(i) + "}" + attributes.getLocalName(i) + "[" + attributes.getQName(i)
                   + "|" + attributes.getType(i) + "]=" + attributes.getValue(i);
        log += "\n";
    }
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override
    {
        log += "end {" + uri + "}" + localName + " [" + qname + "]\n";
    }
    void characters(const char ch[], int start, int length) override
    {
        log += "chars " + std::to_string(start) + " " + std::string(ch + start, static_cast<std::size_t>(length)) + "\n";
    }
    void ignorableWhitespace(const char ch[], int start, int length) override { characters(ch, start, length); }
    void processingInstruction(const std::string& target, const std::string& data) override
    {
        log += "pi " + target + " " + data + "\n";
    }
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override
    {
        log += "map " + prefix + " " + uri + "\n";
    }
    void endPrefixMapping(const std::string& prefix) override { log += "unmap " + prefix + "\n"; }
    void skippedEntity(const std::string& name) override { log += "skipped " + name + "\n"; }

    void binaryData(const char* data, unsigned long length) override
    {
        log += "binary " + Tarvo::FastInfoset::Test::hex(std::string(data, length)) + "\n";
    }
    // The first word names the overload that was called, so a right value passed with the wrong
    // type, an int given as a long long for example, fails the comparison.
    void encodedData(short value) override { log += "short " + std::to_string(value) + "\n"; }
    void encodedData(int value) override { log += "int " + std::to_string(value) + "\n"; }
    void encodedData(long long value) override { log += "long " + std::to_string(value) + "\n"; }
    void encodedData(bool value) override { log += std::string("bool ") + (value ? "true" : "false") + "\n"; }
    void encodedData(float value) override { log += "float " + std::to_string(value) + "\n"; }
    void encodedData(double value) override { log += "double " + std::to_string(value) + "\n"; }
    void encodedData(const Tarvo::UUID& value) override { log += "uuid " + value.toString() + "\n"; }

    void startDTD(const std::string& name, const std::string& publicId, const std::string& systemId) override
    {
        log += "startDTD [" + name + "] [" + publicId + "] [" + systemId + "]\n";
    }
    void endDTD() override { log += "endDTD\n"; }
    void startEntity(const std::string&) override {}
    void endEntity(const std::string&) override {}
    void startCDATA() override { log += "startCDATA\n"; }
    void endCDATA() override { log += "endCDATA\n"; }
    void comment(const char ch[], int start, int length) override
    {
        log += "comment " + std::to_string(start) + " " + std::string(ch + start, static_cast<std::size_t>(length)) + "\n";
    }

    void notationDecl(const std::string& name, const std::string* publicId, const std::string* systemId) override
    {
        // A missing identifier is a null pointer and prints as null, an empty one as [];
        // UnparsedEntityWithEmptyPublicId depends on the difference.
        log += "notation " + name + " " + (publicId ? "[" + *publicId + "]" : "null") + " "
               + (systemId ? "[" + *systemId + "]" : "null") + "\n";
    }
    void unparsedEntityDecl(const std::string& name, const std::string* publicId, const std::string& systemId,
                            const std::string& notationName) override
    {
        log += "entity " + name + " " + (publicId ? "[" + *publicId + "]" : "null") + " [" + systemId + "] "
               + notationName + "\n";
    }
};

/// The log of doc, or "error: " and the exception's display text.
std::string eventLog(const std::string& doc, Mode mode, FastInfosetParser& parser)
{
    EventLog log;
    parser.setContentHandler(&log);
    parser.setDTDHandler(&log);
    parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Tarvo::XML::LexicalHandler*>(&log));
    try
    {
        parseIn(mode, doc, parser);
    }
    catch (const Tarvo::Exception& exc)
    {
        return "error: " + exc.displayText();
    }
    return log.log;
}

std::string eventLog(const std::string& doc, Mode mode)
{
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    return eventLog(doc, mode, parser);
}

// The opening bytes of a document without optional components. The last byte holds their flags:
// cases that need some write the header out, with 20 for an initial vocabulary, 10 for notations
// or 08 for unparsed entities. The space at the end lets a case append its own hex text.
const std::string HEADER = "E0 00 00 01 00 ";

/// Looks at every string it is given and keeps nothing, so that malformed input
/// can be thrown at the parser quickly; a dangling string shows under the sanitizer.
class Sink: public Tarvo::XML::ContentHandler, public Tarvo::XML::LexicalHandler
{
public:
    std::size_t bytes = 0;

    void setDocumentLocator(const Tarvo::XML::Locator*) override {}
    void startDocument() override {}
    void endDocument() override {}
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override
    {
        bytes += touch(uri) + touch(localName) + touch(qname);
        for (int i = 0; i < attributes.getLength(); ++i)
            bytes += touch(attributes.getLocalName(i)) + touch(attributes.getValue(i));
    }
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override
    {
        bytes += touch(uri) + touch(localName) + touch(qname);
    }
    void characters(const char ch[], int start, int length) override
    {
        // An empty text is skipped, as start + length - 1 would point before it.
        if (length > 0) bytes += static_cast<unsigned char>(ch[start]) + static_cast<unsigned char>(ch[start + length - 1]);
    }
    void ignorableWhitespace(const char ch[], int start, int length) override { characters(ch, start, length); }
    void processingInstruction(const std::string& target, const std::string& data) override
    {
        bytes += touch(target) + touch(data);
    }
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override
    {
        bytes += touch(prefix) + touch(uri);
    }
    void endPrefixMapping(const std::string& prefix) override { bytes += touch(prefix); }
    void skippedEntity(const std::string&) override {}
    void startDTD(const std::string&, const std::string& publicId, const std::string& systemId) override
    {
        bytes += touch(publicId) + touch(systemId);
    }
    void endDTD() override {}
    void startEntity(const std::string&) override {}
    void endEntity(const std::string&) override {}
    void startCDATA() override {}
    void endCDATA() override {}
    void comment(const char ch[], int start, int length) override { characters(ch, start, length); }

private:
    // The first and the last byte: enough for the sanitizer to see a string that is gone.
    static std::size_t touch(const std::string& s)
    {
        return s.empty() ? 0 : s.size() + static_cast<unsigned char>(s.front()) + static_cast<unsigned char>(s.back());
    }
};

/// Whether doc is refused; the block is an exact-size heap copy, so that an
/// over-read shows under the sanitizer.
bool refused(const std::string& doc, Mode mode)
{
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    Sink sink;
    parser.setContentHandler(&sink);
    parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Tarvo::XML::LexicalHandler*>(&sink));
    try
    {
        if (mode == MEMORY)
        {
            std::vector<char> block(doc.begin(), doc.end());
            parser.parseMemoryNP(block.data(), block.size());
        }
        else
        {
            std::istringstream in(doc);
            Tarvo::XML::InputSource source(in);
            parser.parse(&source);
        }
    }
    catch (const Tarvo::Exception&)
    {
        // Only the library's own exceptions count as a refusal. Anything else leaves this function
        // and fails the test that called it, which is how a stray std::bad_alloc or
        // std::out_of_range would show.
        return true;
    }
    return false;
}

} // namespace


//
// Byte-level cases
//


struct ByteCase
{
    // Becomes the test's name in the lambda that ends the table, so it has to be unique and made
    // of letters, digits or underscores.
    const char* name;
    std::string hex;      // the document; a leading "<?" text is taken as it stands
    const char* expected; // the event log, or "error: " and the display text
};

class FastInfosetParserBytesTest: public testing::TestWithParam<ByteCase> {};

TEST_P(FastInfosetParserBytesTest, ReportsTheEventsOrTheError)
{
    const ByteCase& c = GetParam();
    // A declaration is text and the rest hex, so the two are split behind the ?> and only the
    // second part is decoded. Without a ?> the whole string is taken as text, which gives the
    // parser a declaration that never ends.
    std::string doc;
    const std::size_t declarationEnd = c.hex.find("?>");
    if (c.hex.compare(0, 2, "<?") == 0)
        doc = declarationEnd == std::string::npos ? c.hex
                                                  : c.hex.substr(0, declarationEnd + 2) + unhex(c.hex.substr(declarationEnd + 2));
    else
        doc = unhex(c.hex);
    EXPECT_EQ(c.expected, eventLog(doc, MEMORY)) << "memory mode";
    EXPECT_EQ(c.expected, eventLog(doc, STREAM)) << "stream mode";
}

INSTANTIATE_TEST_SUITE_P(Documents, FastInfosetParserBytesTest, testing::Values(
    ByteCase{"NoOptionalComponents", HEADER + "3C 02 66 6F 6F FF",
        "startDocument\nstart {}foo []\nend {}foo []\nendDocument\n"},
    ByteCase{"XMLDeclarationReadsTheSame", "<?xml encoding='finf'?>" + HEADER + "3C 02 66 6F 6F FF",
        "startDocument\nstart {}foo []\nend {}foo []\nendDocument\n"},
    // Prefix mapping p -> u on the parent, one child; the parent's name is prefixed.
    ByteCase{"PrefixMappingAroundElement", HEADER + "38 CF 00 70 00 75 F0 3F 81 81 00 65 3C 00 63 FF F0",
        "startDocument\nmap p u\nstart {u}e [p:e]\nstart {}c []\nend {}c []\nend {u}e [p:e]\nunmap p\nendDocument\n"},
    // A literal attribute value entered into the table, then referred to by index; the
    // attribute terminator shares the byte 0xFF with the element terminator.
    ByteCase{"AttributeValueByIndex", HEADER + "3C 00 72 7C 00 65 78 00 61 40 76 FF 41 00 80 FF FF",
        "startDocument\nstart {}r []\nstart {}e [] {}a[|]=v\nend {}e []\nstart {}e [] {}a[|]=v\nend {}e []\n"
        "end {}r []\nendDocument\n"},
    ByteCase{"CommentInElement", HEADER + "3C 00 65 E2 01 68 69 FF",
        "startDocument\nstart {}e []\ncomment 0 hi\nend {}e []\nendDocument\n"},
    ByteCase{"ProcessingInstructionBeforeRoot", HEADER + "E1 00 74 00 64 3C 00 65 FF",
        "startDocument\npi t d\nstart {}e []\nend {}e []\nendDocument\n"},
    ByteCase{"DocumentTypeDeclarationWithTwoPIs", HEADER + "C6 00 73 E1 00 74 00 64 E1 80 00 78 F0 3C 00 65 FF",
        "startDocument\nstartDTD [] [] [s]\npi t d\npi t x\nendDTD\nstart {}e []\nend {}e []\nendDocument\n"},
    ByteCase{"TwoNotationsBeforeStartDocument", "E0 00 00 01 10 C2 00 6E 00 73 C0 00 6D F0 3C 00 65 FF",
        "notation n null [s]\nnotation m null null\nstartDocument\nstart {}e []\nend {}e []\nendDocument\n"},
    // The public identifier is index 0, the empty placeholder: reported as absent.
    ByteCase{"UnparsedEntityWithEmptyPublicId", "E0 00 00 01 08 D1 00 78 00 73 FF 00 6E F0 3C 00 65 FF",
        "entity x null [s] n\nstartDocument\nstart {}e []\nend {}e []\nendDocument\n"},
    // No event, but the literal name takes index 1 of the NCName table, which the PI target refers to.
    ByteCase{"UnexpandedEntityReferenceEntersItsName", HEADER + "3C 00 65 C8 00 72 E1 80 00 64 FF",
        "startDocument\nstart {}e []\npi r d\nend {}e []\nendDocument\n"},
    ByteCase{"CDataChunk", HEADER + "3C 00 65 8C 26 00 61 3C 62 FF",
        "startDocument\nstart {}e []\nstartCDATA\nchars 0 a<b\nendCDATA\nend {}e []\nendDocument\n"},
    ByteCase{"IntChunkIsTyped", HEADER + "3C 00 65 8C 0E 09 00 00 00 01 00 00 00 02 FF FF FF FF FF",
        "startDocument\nstart {}e []\nint 1\nint 2\nint -1\nend {}e []\nendDocument\n"},
    // An octet chunk entered into the table comes back by index as the text it stood for.
    ByteCase{"HexChunkByIndexIsItsText", HEADER + "3C 00 61 9C 02 00 0A FF 00 A0 FF",
        "startDocument\nstart {}a []\nbinary 0A FF 00\nchars 0 0AFF00\nend {}a []\nendDocument\n"},
    ByteCase{"Base64ChunkByIndexIsItsText", HEADER + "3C 00 61 9C 06 00 01 02 03 A0 FF",
        "startDocument\nstart {}a []\nbinary 01 02 03\nchars 0 AQID\nend {}a []\nendDocument\n"},
    ByteCase{"NumericAlphabetChunk", HEADER + "3C 00 65 88 00 12 FF",
        "startDocument\nstart {}e []\nchars 0 12\nend {}e []\nendDocument\n"},
    // The header declares the alphabet alpha, beta (index 16); the chunk packs codes 0, 1 in 2 bits each.
    ByteCase{"DeclaredAlphabetBeyondASCII", "E0 00 00 01 20 08 00 00 03 CE B1 CE B2 3C 00 65 88 3C 1F FF",
        "startDocument\nstart {}e []\nchars 0 \xCE\xB1\xCE\xB2\nend {}e []\nendDocument\n"},
    ByteCase{"DeclaredAlphabetNotUTF8", "E0 00 00 01 20 08 00 00 00 CE 3C 00 65 FF",
        "error: FastInfoset Encoding Exception: Restricted alphabet is not valid UTF-8"},
    ByteCase{"InitialVocabularyPrefixGetsIndexTwo", "E0 00 00 01 20 02 00 00 00 70 3E 81 00 65 FF",
        "startDocument\nstart {}e [p:e]\nend {}e [p:e]\nendDocument\n"},

    ByteCase{"VersionTwo", "E0 00 00 02 00",
        "error: FastInfoset Exception: Unsupported Fast Infoset document version"},
    ByteCase{"LessThanWithoutQuestionMark", "3C 00 E0 00 00 01 00",
        "error: FastInfoset Exception: Not a valid Fast Infoset document (invalid header)"},
    ByteCase{"DeclarationWithoutEnd", "<?xml encoding='finf'",
        "error: FastInfoset Encoding Exception: Unexpected end of document in the XML declaration"},
    ByteCase{"InitialVocabularyWithNothing", "E0 00 00 01 20 00 00",
        "error: FastInfoset Exception: Initial Vocabulary detected with zero information in it - at least one "
        "dictionary required"},
    ByteCase{"UnknownChildCode", HEADER + "3C 00 65 3C 00 63 F0 F0",
        "error: FastInfoset Encoding Exception: Parse error: unknown element child code"},
    ByteCase{"InvalidChild", HEADER + "3C 00 65 C0",
        "error: FastInfoset Encoding Exception: Invalid child element"},
    ByteCase{"DocumentEndsInsideElement", HEADER + "3C 00 65",
        "error: FastInfoset Encoding Exception: Unexpected end of document"},
    ByteCase{"DocumentEndsWithoutTerminator", HEADER + "3C 00 65 F0",
        "error: FastInfoset Encoding Exception: Unexpected end of document"},
    ByteCase{"NotationListWithoutEnd", "E0 00 00 01 10 C2 00 6E 00 73",
        "error: FastInfoset Encoding Exception: Unexpected end of document"},
    ByteCase{"DocumentTypeDeclarationWithoutEnd", HEADER + "C4",
        "error: FastInfoset Encoding Exception: Unexpected end of document"},
    ByteCase{"ElementNameIndexBeyondTable", HEADER + "04 FF",
        "error: FastInfoset Encoding Exception: Qualified name index out of range: 5"},
    ByteCase{"AttributeValueIndexBeyondTable", HEADER + "7C 00 65 78 00 61 88 FF",
        "error: FastInfoset Encoding Exception: Vocabulary index out of range: 9"},
    ByteCase{"PrefixIndexBeyondTable", HEADER + "3E 84 00 65 FF",
        "error: FastInfoset Encoding Exception: Vocabulary index out of range: 5"},
    ByteCase{"AlphabetIndexNamingNoAlphabet", HEADER + "3C 00 65 89 88 12 FF",
        "error: FastInfoset Encoding Exception: Unknown restricted alphabet index: 99"},
    ByteCase{"ReservedAlgorithmIndex", HEADER + "3C 00 65 8C 4C 00 00 FF",
        "error: FastInfoset Encoding Exception: Unknown encoding algorithm index: 20"},
    // The same fault in the initial vocabulary gets the same answer.
    ByteCase{"ReservedAlgorithmIndexInHeader", "E0 00 00 01 20 00 10 00 30 A0",
        "error: FastInfoset Encoding Exception: Unknown encoding algorithm index: 11"},
    ByteCase{"AlgorithmIndexAboveTable", HEADER + "3C 00 65 8C 9C 00 00 FF",
        "error: FastInfoset Encoding Exception: Unknown encoding algorithm index: 40"},
    ByteCase{"HugeStringLength", HEADER + "3C 00 65 83 FF FF FF FF 61 62 63",
        "error: FastInfoset Encoding Exception: Encountered end of stream during string reading"},
    ByteCase{"ExternalFileVocabularyNotLoaded", "E0 00 00 01 20 10 00 11 66 69 6C 65 3A 2F 2F 2F 65 74 63 2F 70 61 73 73 77 64",
        "error: FastInfoset Exception: External vocabulary not available: file:///etc/passwd"},
    ByteCase{"ExternalHTTPVocabularyNotLoaded", "E0 00 00 01 20 10 00 14 68 74 74 70 3A 2F 2F 31 32 37 2E 30 2E 30 2E 31 2F 76 2E 66 69",
        "error: FastInfoset Exception: External vocabulary not available: http://127.0.0.1/v.fi"}),
    [](const testing::TestParamInfo<ByteCase>& i) { return std::string(i.param.name); });


TEST(FastInfosetParserTest, ListsWithoutTheirTerminatorFailTheirAssertions)
{
    // A notation and an unparsed entity, each followed by a byte that neither
    // continues nor ends its list.
    const struct { const char* name; const char* doc; const char* condition; } cases[] = {
        {"Notations", "E0 00 00 01 10 C2 00 6E 00 73 00 00", "id == 60"},
        {"UnparsedEntities", "E0 00 00 01 08 D1 00 78 00 73 FF 00 6E 00 00", "id == 120"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.name);
        const std::string doc = unhex(c.doc);
        FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
        try
        {
            parser.parseMemoryNP(doc.data(), doc.size());
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const Tarvo::AssertionViolationException& exc)
        {
            const std::string expected = std::string(c.condition) + " [in file \"src/FastInfosetParser\", line ";
            EXPECT_EQ(0u, exc.message().find(expected)) << exc.message();
        }
    }
}


// The default setting gives [p:e], as the PrefixMappingAroundElement case shows; without the
// feature the qualified name is empty. The mapping events and the URI are reported as before.
TEST(FastInfosetParserTest, QualifiedNamesFollowTheNamespacePrefixesFeature)
{
    const std::string doc = unhex(HEADER + "38 CF 00 70 00 75 F0 3F 81 81 00 65 FF F0");
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, false);
    EXPECT_EQ("startDocument\nmap p u\nstart {u}e []\nend {u}e []\nunmap p\nendDocument\n",
              eventLog(doc, MEMORY, parser));
}


TEST(FastInfosetParserTest, TypedValuesReachOnlyATypedHandler)
{
    // Int chunk with the values 1, 2, -1; a plain handler gets their text in one call.
    const std::string doc = unhex(HEADER + "3C 00 65 8C 0E 09 00 00 00 01 00 00 00 02 FF FF FF FF FF");
    // One parser serves both handlers, so the choice between typed calls and text must follow the
    // handler set at the time of the parse and not one seen earlier.
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    EventLog typed;
    parser.setContentHandler(&typed);
    parser.parseMemoryNP(doc.data(), doc.size());
    EXPECT_EQ("startDocument\nstart {}e []\nint 1\nint 2\nint -1\nend {}e []\nendDocument\n", typed.log);

    EventRecorder recorder;
    parser.setContentHandler(recorder.plain());
    parser.parseMemoryNP(doc.data(), doc.size());
    EXPECT_EQ("startDocument\n( e  [e]\nT \"1 2 -1\"\n) e\nendDocument\n", recorder.listing());
}


TEST(FastInfosetParserTest, DTDWithoutLexicalHandlerStillReportsItsPIs)
{
    const std::string doc = unhex(HEADER + "C6 00 73 E1 00 74 00 64 E1 80 00 78 F0 3C 00 65 FF");
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    EventLog log;
    // EventLog could take the DTD events too, but only the content handler is set, so startDTD and
    // endDTD have no receiver. Processing instructions are content events and must still come, in
    // their place before the root.
    parser.setContentHandler(&log);
    parser.parseMemoryNP(doc.data(), doc.size());
    EXPECT_EQ("startDocument\npi t d\npi t x\nstart {}e []\nend {}e []\nendDocument\n", log.log);
}


TEST(FastInfosetParserTest, NestingIsLimitedAndNeverRecursive)
{
    // A million nested elements: the first named literally, the others by index 1.
    const std::size_t depth = 1000000;
    // Each zero byte opens an element named by index 1. Closing takes one terminator for each
    // element and one for the document, 1000001 in all: 500000 bytes FF close two levels each and
    // the F0 closes the document. An odd depth would need another ending.
    std::string doc = unhex(HEADER + "3C 00 65") + std::string(depth - 1, '\0') + std::string(depth / 2, '\xFF')
                      + std::string(1, '\xF0');
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    expectThrowWithMessage<FISEncodingException>([&] { parser.parseMemoryNP(doc.data(), doc.size()); },
                                                 "Elements nested too deeply: 10000");
    // A limit equal to the depth must let the document through, and the parser must work again
    // after the refusal.
    parser.setMaxElementDepth(depth);
    EXPECT_NO_THROW(parser.parseMemoryNP(doc.data(), doc.size())); // no stack overflow at a million levels
}


TEST(FastInfosetParserTest, LengthBeyondDocumentReservesNothing)
{
    // The length field is filled with FF bytes, while only three bytes of text follow. The parser
    // has to find this out by reading; if it reserved the announced size first, the probe would
    // report an allocation far above the 1 MB allowed.
    const std::string doc = unhex(HEADER + "3C 00 65 83 FF FF FF FF 61 62 63");
    for (Mode mode: {MEMORY, STREAM})
    {
        Tarvo::FastInfoset::Test::AllocationProbe probe;
        EXPECT_EQ("error: FastInfoset Encoding Exception: Encountered end of stream during string reading",
                  eventLog(doc, mode));
        EXPECT_LT(probe.largest(), 1u << 20);
    }
}


TEST(FastInfosetParserTest, ParseWithUnresolvableSystemIdFails)
{
    // Through a source with only an identifier and through the identifier itself.
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    const std::string systemId("/nonexistent/dir/doc.fi");
    Tarvo::XML::InputSource source(systemId);
    expectThrowWithMessage<FISParseException>([&] { parser.parse(&source); },
                                               "Cannot resolve system identifier: " + systemId);
    expectThrowWithMessage<FISParseException>([&] { parser.parse(systemId); },
                                               "Cannot resolve system identifier: " + systemId);
}


//
// Peer vectors, the corpus round trip and malformed input
//


namespace {

std::vector<std::string> vectorNames()
{
    return filesEndingIn(VECTORS, ".fi");
}

// The plain file is preferred, and the compressed one is read only when that is missing or empty.
// With neither the result is empty, which the tests report or skip.
std::string expectedListing(const std::string& name)
{
    std::string events = readFile(VECTORS + name + ".events");
    if (events.empty()) events = gunzipFile(VECTORS + name + ".events.gz");
    return events;
}

/// The first line where two listings differ, for a readable failure.
std::string firstDifference(const std::string& expected, const std::string& actual)
{
    std::istringstream e(expected), a(actual);
    std::string le, la;
    for (int line = 1;; ++line)
    {
        // Both listings are read in every round, even when one has ended. The two flags take part
        // in the comparison because the strings alone can match at the end: if one listing has a
        // blank line more than the other, both strings are empty in that round, yet only one of
        // them is a line.
        const bool moreE = static_cast<bool>(std::getline(e, le));
        const bool moreA = static_cast<bool>(std::getline(a, la));
        if (!moreE && !moreA) return "no difference";
        if (le != la || moreE != moreA)
            return "line " + std::to_string(line) + ": expected [" + (moreE ? le : "<end>") + "] got ["
                   + (moreA ? la : "<end>") + "]";
    }
}

} // namespace


TEST(FastInfosetParserTest, DecodesEveryPeerVectorIntoItsListing)
{
    const std::vector<std::string> names = vectorNames();
    if (names.empty()) GTEST_SKIP() << "no vectors in " << VECTORS;
    for (const std::string& name: names)
    {
        if (name == "typed") continue; // its own test
        SCOPED_TRACE(name);
        const std::string doc = readFile(VECTORS + name + ".fi");
        const std::string expected = expectedListing(name);
        ASSERT_FALSE(expected.empty()) << "no listing for " << name;
        const bool typed = false;
        for (Mode mode: {MEMORY, STREAM})
        {
            std::string actual;
            try { actual = listing(doc, mode, typed); }
            catch (const Tarvo::Exception& exc) { ADD_FAILURE() << exc.displayText(); continue; }
            // Compared with == inside EXPECT_TRUE, so that a failure prints the first differing
            // line; EXPECT_EQ would print both listings.
            EXPECT_TRUE(expected == actual) << (mode == MEMORY ? "memory" : "stream") << " mode, "
                                            << firstDifference(expected, actual);
        }
    }
}


TEST(FastInfosetParserTest, DecodesTheTypedVectorWithTypedValues)
{
    const std::string doc = readFile(VECTORS + "typed.fi");
    std::string expected = expectedListing("typed");
    if (doc.empty() || expected.empty()) GTEST_SKIP() << "no typed vector in " << VECTORS;
    // The lexical text of a typed attribute is each decoder's own rendering;
    // ours writes UUIDs in upper case, the peer in lower case.
    const std::size_t uuid = expected.find("=ALG[8] ");
    if (uuid != std::string::npos)
    {
        // The text lexical=" is 9 characters long, so begin is the first character of the value
        // and end its closing quote. Only the expected text is changed, and only for the first
        // ALG[8] attribute in it.
        const std::size_t begin = expected.find("lexical=\"", uuid) + 9;
        const std::size_t end = expected.find('"', begin);
        for (std::size_t i = begin; i < end; ++i)
            expected[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(expected[i])));
    }
    // The vector packs text with the built-in numeric and date-time alphabets,
    // whose fifteenth character is the space.
    for (Mode mode: {MEMORY, STREAM})
    {
        std::string actual;
        try { actual = listing(doc, mode, true); }
        catch (const Tarvo::Exception& exc) { ADD_FAILURE() << exc.displayText(); continue; }
        EXPECT_TRUE(expected == actual) << firstDifference(expected, actual);
    }
}


namespace {

/// The listing of an XML text as our SAXParser reports it. Comments inside
/// the DTD are listed after it, where our writer puts them.
std::string xmlListing(const std::string& xml)
{
    Tarvo::XML::SAXParser parser;
    // The two features are set as in xmlToFi, so that the listing and the writer start from the
    // same events. With other settings the round trip would compare different views of the XML.
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACES, true);
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    EventRecorder recorder;
    recorder.setListDTDComments(true);
    parser.setContentHandler(recorder.plain());
    parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Tarvo::XML::LexicalHandler*>(&recorder));
    parser.parseMemoryNP(xml.data(), xml.size());
    return recorder.listing();
}

std::string xmlToFi(const std::string& xml)
{
    // The inner block destroys the writer before the string is taken, so anything it writes up to
    // its end is included.
    std::ostringstream out;
    {
        FastInfosetWriter writer(out);
        Tarvo::XML::SAXParser parser;
        parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACES, true);
        parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
        parser.setContentHandler(&writer);
        parser.setDTDHandler(&writer);
        parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Tarvo::XML::LexicalHandler*>(&writer));
        parser.parseMemoryNP(xml.data(), xml.size());
    }
    return out.str();
}

} // namespace


TEST(FastInfosetParserTest, CorpusRoundTripKeepsEveryEvent)
{
    const std::vector<std::string> names = filesEndingIn(CORPUS, ".xml");
    if (names.empty()) GTEST_SKIP() << "no corpus in " << CORPUS;
    for (const std::string& name: names)
    {
        SCOPED_TRACE(name);
        const std::string xml = readFile(CORPUS + name + ".xml");
        // The listing made straight from the XML is the reference: the same text is then encoded
        // by the writer, decoded again and listed. A difference may therefore come from the writer
        // as well as from the parser.
        const std::string expected = xmlListing(xml);
        const std::string fi = xmlToFi(xml);
        for (Mode mode: {MEMORY, STREAM})
        {
            const std::string actual = listing(fi, mode);
            EXPECT_TRUE(expected == actual) << (mode == MEMORY ? "memory" : "stream") << " mode, "
                                            << firstDifference(expected, actual);
        }
    }
}


// A kept parser: document after document, with its handlers kept, each
// gives exactly the events a new parser gives it, in whatever order the
// documents come (large after small, small after large, after a document
// that failed halfway).
TEST(FastInfosetParserTest, KeptParserGivesTheEventsOfANewOne)
{
    std::vector<std::pair<std::string, std::string>> docs; // name, FI
    for (const std::string& name: filesEndingIn(CORPUS, ".xml"))
        docs.emplace_back(name, xmlToFi(readFile(CORPUS + name + ".xml")));
    for (const std::string& name: vectorNames())
        docs.emplace_back("vector " + name, readFile(VECTORS + name + ".fi"));
    if (docs.empty()) GTEST_SKIP() << "no corpus in " << CORPUS;
    std::vector<std::string> expected;
    for (const auto& doc: docs) expected.push_back(listing(doc.second, MEMORY, true));

    // Tables of both kinds: at the next document a vector table is cut back
    // in place, a map table replaced by the shared predefined one.
    for (DocumentVocabulary::VocabularyImpl impl: {DocumentVocabulary::VOC_VECTOR, DocumentVocabulary::VOC_MAP})
    {
        SCOPED_TRACE(impl == DocumentVocabulary::VOC_MAP ? "map tables" : "vector tables");
        FastInfosetParser parser(impl);
        auto attach = [&parser](EventRecorder& recorder)
        {
            parser.setContentHandler(&recorder);
            recorder.setParser(&parser);
            parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                               static_cast<Tarvo::XML::LexicalHandler*>(&recorder));
            parser.setDTDHandler(&recorder);
        };
        EventRecorder recorder;
        attach(recorder);
        std::size_t documents = 0;
        auto parseKept = [&](std::size_t i)
        {
            SCOPED_TRACE(docs[i].first);
            parseIn(documents++ % 2 ? STREAM : MEMORY, docs[i].second, parser);
            const std::string actual = recorder.takeListing();
            EXPECT_TRUE(expected[i] == actual) << firstDifference(expected[i], actual);
        };
        for (std::size_t i = 0; i < docs.size(); ++i) parseKept(i);
        for (std::size_t i = docs.size(); i-- > 0;)
        {
            parseKept(i);
            // A document cut short leaves the parser's tables and stacks half
            // filled; it goes to a handler of its own, which keeps the text it
            // had not yet listed.
            EventRecorder cut;
            attach(cut);
            const std::string& doc = docs[i].second;
            EXPECT_THROW(parser.parseMemoryNP(doc.data(), doc.size() * 2 / 3), Tarvo::Exception);
            attach(recorder);
        }
    }
}


// The tables every vocabulary starts from are built once and shared: parsers
// on several threads, each made new for every document, read them at once.
TEST(FastInfosetParserTest, ParsersOnSeveralThreadsShareTheInitialTables)
{
    std::vector<std::string> docs, expected;
    for (const std::string& name: vectorNames())
    {
        docs.push_back(readFile(VECTORS + name + ".fi"));
        expected.push_back(listing(docs.back(), MEMORY, true));
    }
    if (docs.empty()) GTEST_SKIP() << "no vectors in " << VECTORS;
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t)
        threads.emplace_back([&, t]
        {
            for (std::size_t i = 0; i < docs.size(); ++i)
                if (listing(docs[(i + t) % docs.size()], MEMORY, true) != expected[(i + t) % docs.size()])
                    ++mismatches[t];
        });
    for (std::thread& thread: threads) thread.join();
    for (int mismatch: mismatches) EXPECT_EQ(0, mismatch);
}


// The byte-level paths take the one- and two-byte forms of names, values,
// namespace declarations, comments and lengths, the general readers the rest. A
// document whose indices and literal lengths cross every such edge reads the
// same with the fast paths and without them, and as its XML text.
TEST(FastInfosetParserTest, FastPathsReadWhatTheGeneralReadersRead)
{
    // Element, attribute name, attribute value and chunk i take index i + 1
    // (the root's name is the first element name), each twice; then literals
    // of every length around the edges of their forms.
    std::string xml = "<r>";
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i = 1; i <= 8300; ++i)
        {
            const std::string n = std::to_string(i);
            xml += "<e" + n + " a" + n + "='v" + n + "'>t" + n + "</e" + n + ">";
        }
    }
    for (std::size_t length: {1, 2, 3, 8, 9, 64, 65, 258, 259, 264, 265, 320, 321})
    {
        const std::string text(length, static_cast<char>('a' + length % 26));
        xml += "<l v='" + text + "'>" + text + "</l>";
        // Names, prefixes and namespaces of that length, as literals and then by index.
        const std::string name = "n" + text;
        for (int pass = 0; pass < 2; ++pass)
        {
            xml += "<" + name + ":" + name + " xmlns:" + name + "='" + text + "' xmlns='" + name + "' " + name + "='x'/>";
            xml += "<!--" + text + "--><?" + name + " " + text + "?>";
        }
    }
    // Prefixes and namespaces by indices across the edge of the one-byte form.
    for (int i = 1; i <= 70; ++i)
    {
        const std::string n = std::to_string(i);
        xml += "<p" + n + ":e xmlns:p" + n + "='u" + n + "'><p" + n + ":e xmlns:p" + n + "='u" + n + "'/></p" + n + ":e>";
    }
    xml += "</r>";
    const std::string fi = xmlToFi(xml);
    const std::string expected = xmlListing(xml);

    for (bool fastPaths: {true, false})
    {
        for (Mode mode: {MEMORY, STREAM})
        {
            SCOPED_TRACE(std::string(fastPaths ? "fast paths" : "general readers") + (mode == MEMORY ? ", memory" : ", stream"));
            FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
            ParserPaths::setFastPaths(parser, fastPaths);
            EventRecorder recorder;
            parser.setContentHandler(recorder.plain());
            parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                               static_cast<Tarvo::XML::LexicalHandler*>(&recorder));
            parseIn(mode, fi, parser);
            EXPECT_TRUE(expected == recorder.listing()) << firstDifference(expected, recorder.listing());
            // Values and chunks went through the tables, so their second pass reached every index edge.
            EXPECT_LT(8257u, parser.vocabulary().vocabulary(DocumentVocabulary::ATTRIBUTE_VALUE)->size());
            EXPECT_LT(1041u, parser.vocabulary().vocabulary(DocumentVocabulary::CONTENT_CHARACTER_CHUNK)->size());
        }
    }
}


TEST(FastInfosetParserTest, TruncatedAndFlippedVectorsFailCleanly)
{
    const std::vector<std::string> names = vectorNames();
    if (names.empty()) GTEST_SKIP() << "no vectors in " << VECTORS;
    const std::size_t flips[] = {0, 1, 3, 4, 5, 6, 7, 9, 12, 17, 31, 64, 100, 257, 1000, 4099};
    for (const std::string& name: names)
    {
        SCOPED_TRACE(name);
        // The cuts begin with the empty document and go on in steps of 97 bytes up to 32689; the
        // next, at 32786, is past 32768, and from there each step is 12416 bytes. The whole
        // document is never taken as a cut.
        const std::string doc = readFile(VECTORS + name + ".fi");
        // Cut short, a document never parses: it lacks its terminators. Cuts
        // cost the square of a vector's size, so past the first 32 KB (all of
        // most vectors) they are taken every 97 * 128 bytes.
        for (std::size_t size = 0; size < doc.size(); size += size < 32768 ? 97 : 97 * 128)
            for (Mode mode: {MEMORY, STREAM})
                EXPECT_TRUE(refused(doc.substr(0, size), mode)) << "cut at " << size;
        // A flipped bit may still give a valid document; it must never crash.
        for (std::size_t offset: flips)
        {
            if (offset >= doc.size()) continue;
            for (int bit: {0, 5})
            {
                std::string flipped = doc;
                flipped[offset] = static_cast<char>(flipped[offset] ^ (1 << bit));
                // The answer is not checked, as either is right. What counts is that refused
                // returns at all, with no other exception and no report from the sanitizer.
                for (Mode mode: {MEMORY, STREAM}) refused(flipped, mode);
            }
        }
    }
}


//
// External vocabularies and table limits
//


namespace {

/// A document whose initial vocabulary names uri as its external vocabulary, then body.
std::string referring(const std::string& uri, const std::string& bodyHex)
{
    // The URI's length is stored less one in a single byte, 04 for urn:v, so the URI must not be
    // empty and must be short enough for the one-byte form. The body follows as hex and may be
    // empty.
    return unhex("E0 00 00 01 20 10 00") + std::string(1, static_cast<char>(uri.size() - 1)) + uri + unhex(bodyHex);
}

/// An element named by index 1 of the element-name table, the only child.
const char* const ELEMENT_ONE = "00 FF";
/// The element "pre", entered as element name 1.
const char* const ELEMENT_PRE = "3C 02 70 72 65 FF";

// Owns a new directory under /tmp and the files made through write, and removes both at the end.
// rmdir takes only an empty directory, so files have to be created through write to be known here.
class TemporaryDirectory
{
public:
    TemporaryDirectory()
    {
        // mkdtemp writes the chosen name over the six X, so the pattern has to be an array that
        // can be changed.
        char pattern[] = "/tmp/fiparserXXXXXX";
        _path = mkdtemp(pattern);
    }
    ~TemporaryDirectory()
    {
        for (const std::string& file: _files) std::remove(file.c_str());
        rmdir(_path.c_str());
    }
    std::string write(const std::string& name, const std::string& data)
    {
        const std::string file = _path + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when its path is returned. Writing to a name again replaces the content and lists the
        // path twice, which only makes the second removal fail.
        std::ofstream(file, std::ios::binary) << data;
        _files.push_back(file);
        return file;
    }

private:
    std::string _path;
    std::vector<std::string> _files;
};

DocumentVocabulary vocabularyWithPre(const std::string& uri)
{
    DocumentVocabulary vocabulary(uri, DocumentVocabulary::VOC_VECTOR);
    bool existed;
    // The order matters: pre becomes local name 1 first, and the element name entered next refers
    // to it by that number, with 0 for the two parts it lacks. Element name 1 is then pre, which
    // is what a body of ELEMENT_ONE asks for.
    vocabulary.vocabulary(DocumentVocabulary::LOCAL_NAME)->index("pre", existed);
    vocabulary.elementNames()->index(QualifiedNameEntry(0, 0, 1), existed);
    return vocabulary;
}

const char* const PRE_EVENTS = "startDocument\nstart {}pre []\nend {}pre []\nendDocument\n";

} // namespace


TEST(FastInfosetParserTest, RegisteredExternalVocabularyIsUsedForEveryDocument)
{
    // The body refers to element name 1 without entering it, so the document can be decoded only
    // with a vocabulary that supplies the name. The first attempt fails for want of one, and the
    // same parser has to work once it is registered.
    const std::string doc = referring("urn:v", ELEMENT_ONE);
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    EXPECT_EQ("error: FastInfoset Exception: External vocabulary not available: urn:v", eventLog(doc, MEMORY, parser));
    parser.registerExternalVocabulary("urn:v", vocabularyWithPre(""));
    // The first document adds a name; the second starts from the registered state again.
    const std::string adding = referring("urn:v", "3C 02 70 72 65 FF");
    EXPECT_EQ(PRE_EVENTS, eventLog(adding, MEMORY, parser));
    EXPECT_EQ(PRE_EVENTS, eventLog(doc, STREAM, parser));
}


TEST(FastInfosetParserTest, VocabularyGivenWithItsURIServesAsExternalVocabulary)
{
    // Here nothing is registered: the parser finds the URI on the vocabulary it was constructed
    // with. Decoding twice shows that the first document does not use it up.
    FastInfosetParser parser(vocabularyWithPre("urn:v"));
    const std::string doc = referring("urn:v", ELEMENT_ONE);
    EXPECT_EQ(PRE_EVENTS, eventLog(doc, MEMORY, parser));
    EXPECT_EQ(PRE_EVENTS, eventLog(doc, MEMORY, parser));
    // Another URI is not fetched.
    EXPECT_EQ("error: FastInfoset Exception: External vocabulary not available: urn:w",
              eventLog(referring("urn:w", ELEMENT_ONE), MEMORY, parser));
}


// With element names that start empty, the outer a in repeating takes index 1 and the a inside it
// index 2. F0 ends the inner one, 01 asks for index 2, FF ends that element and the outer one, and
// the last F0 ends the document. Were the second a merged with the first, index 2 would not exist.
TEST(FastInfosetParserTest, ExternalVocabularyKeepsTheTablesAppendOnly)
{
    // Element a entered twice, then element name 2: a lookup table would have merged the two.
    const std::string repeating = "3C 00 61 3C 00 61 F0 01 FF F0";
    // 25 comments entered, then referred to: more strings than a hash table takes.
    std::string comments = "3C 00 72";
    // Comment i is the letter c followed by 'a' + i, two bytes long. 41 is that length less one,
    // 01, with the mark that enters the string into the table.
    for (int i = 0; i < 25; ++i) comments += " E2 41 63 " + Tarvo::FastInfoset::Test::hex(std::string(1, static_cast<char>('a' + i)));
    // 80 refers to the first string and 98, for i = 24, to the 25th. The literals come first, so
    // the table holds all 25 when the first reference is read.
    for (int i = 0; i < 25; ++i) comments += " E2 " + Tarvo::FastInfoset::Test::hex(std::string(1, static_cast<char>(0x80 | i)));
    comments += " FF";

    TemporaryDirectory directory;
    const std::string xml = directory.write("voc.xml", "<pre/>");
    struct Source
    {
        const char* name;
        std::string uri;
        std::function<std::unique_ptr<FastInfosetParser>()> make;
    };
    const auto registered = [](DocumentVocabulary::VocabularyImpl impl) {
        return [impl] {
            std::unique_ptr<FastInfosetParser> ptrParser(new FastInfosetParser(DocumentVocabulary::VOC_VECTOR));
            ptrParser->registerExternalVocabulary("urn:v", DocumentVocabulary("urn:v", impl));
            return ptrParser;
        };
    };
    const auto given = [](DocumentVocabulary::VocabularyImpl impl) {
        return [impl] { return std::unique_ptr<FastInfosetParser>(new FastInfosetParser(DocumentVocabulary("urn:v", impl))); };
    };
    const Source sources[] = {
        {"registered map", "urn:v", registered(DocumentVocabulary::VOC_MAP)},
        {"registered hash", "urn:v", registered(DocumentVocabulary::VOC_HASH)},
        {"given map", "urn:v", given(DocumentVocabulary::VOC_MAP)},
        {"given hash", "urn:v", given(DocumentVocabulary::VOC_HASH)},
        {"loaded from XML", xml, [] {
             std::unique_ptr<FastInfosetParser> ptrParser(new FastInfosetParser(DocumentVocabulary::VOC_VECTOR));
             ptrParser->setLoadExternalVocabularies(true);
             return ptrParser;
         }},
    };
    for (const Source& source: sources)
    {
        SCOPED_TRACE(source.name);
        const std::unique_ptr<FastInfosetParser> ptrParser = source.make();
        for (const std::string& body: {repeating, comments})
        {
            // The same events as a fresh parser, with the external vocabulary and in the next document.
            const std::string expected = eventLog(unhex(HEADER + body), MEMORY);
            // Both sides are texts, so two equal errors would pass for equal events; this rules
            // that out before the comparisons.
            ASSERT_EQ(std::string::npos, expected.find("error"));
            EXPECT_EQ(expected, eventLog(referring(source.uri, body), MEMORY, *ptrParser));
            // The external vocabulary may be a map or a hash, but the parser must keep to vector
            // tables, which give a repeated entry an index of its own.
            EXPECT_EQ(DocumentVocabulary::VOC_VECTOR, ptrParser->vocabulary().implementation());
            EXPECT_EQ(expected, eventLog(unhex(HEADER + body), STREAM, *ptrParser));
        }
    }
}


TEST(FastInfosetParserTest, ExternalVocabularyIsLoadedOnlyWhenEnabled)
{
    TemporaryDirectory directory;
    const std::string fi = directory.write("voc.fi", unhex(HEADER + ELEMENT_PRE));
    const std::string xml = directory.write("voc.xml", "<pre/>");
    for (const std::string& uri: {fi, xml})
    {
        SCOPED_TRACE(uri);
        const std::string doc = referring(uri, ELEMENT_ONE);
        FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
        // The file exists, so this error comes from the setting alone; the same parser then
        // succeeds once loading is enabled.
        EXPECT_EQ("error: FastInfoset Exception: External vocabulary not available: " + uri,
                  eventLog(doc, MEMORY, parser));
        parser.setLoadExternalVocabularies(true);
        EXPECT_EQ(PRE_EVENTS, eventLog(doc, MEMORY, parser));
    }
}


TEST(FastInfosetParserTest, ExternalVocabularyCyclesAndDeepChainsAreRefused)
{
    TemporaryDirectory directory;
    // The file must contain its own path, which is known only after write has returned it. The
    // first content just gets the path and the second replaces it.
    const std::string self = directory.write("self.fi", referring("/dev/null", "")); // replaced below
    directory.write("self.fi", referring(self, ELEMENT_PRE));
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    parser.setLoadExternalVocabularies(true);
    EXPECT_EQ("error: FastInfoset Exception: External vocabulary refers to itself: " + self,
              eventLog(referring(self, ELEMENT_ONE), MEMORY, parser));

    // v1 names v2 and so on; v9 names none. Nine nested vocabularies are one too many.
    std::vector<std::string> files;
    for (int i = 1; i <= 9; ++i) files.push_back(directory.write("v" + std::to_string(i) + ".fi", ""));
    // files[i] is v(i + 1): v1 to v8 name their successor, and v9, at i = 8, is an ordinary
    // document. Starting at files[0] the ninth vocabulary is refused, and the error names it,
    // files[8]; starting at files[1] leaves eight, which are accepted.
    for (int i = 0; i < 9; ++i)
        directory.write("v" + std::to_string(i + 1) + ".fi",
                        i < 8 ? referring(files[i + 1], ELEMENT_PRE) : unhex(HEADER + ELEMENT_PRE));
    EXPECT_EQ("error: FastInfoset Exception: External vocabularies nested too deeply: " + files[8],
              eventLog(referring(files[0], ELEMENT_ONE), MEMORY, parser));
    EXPECT_EQ(PRE_EVENTS, eventLog(referring(files[1], ELEMENT_ONE), MEMORY, parser)); // eight levels
}


TEST(FastInfosetParserTest, TablesStopTakingEntriesAtTheLargestIndex)
{
    // 2^20 literal chunks marked for the table fill indices 1 to 2^20; one more is not entered.
    const std::size_t count = std::size_t(1) << 20;
    std::string doc = unhex(HEADER + "3C 00 65");
    doc.reserve(doc.size() + 2 * count + 16);
    // Chunk i gets index i + 1, so index n holds 'a' + (n - 1) % 26. The pass with i equal to
    // count is the one that finds the table full.
    for (std::size_t i = 0; i < count + 1; ++i)
    {
        doc += '\x90';
        doc += static_cast<char>('a' + i % 26);
    }
    // The three bytes after B8 hold the index less 263185, the first index of this longest form:
    // 0BFBEF is 785391, and 785391 + 263185 is 1048576. One more turns EF into F0.
    const std::string last = doc + unhex("B8 0B FB EF FF");     // index 2^20
    const std::string beyond = doc + unhex("B8 0B FB F0 FF");   // index 2^20 + 1
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    EventRecorder recorder;
    parser.setContentHandler(recorder.plain());
    parser.parseMemoryNP(last.data(), last.size());
    // 1048576 % 26 is 22, the letter w, and 1048575 % 26 is 21, the letter v. The tail compared is
    // exactly 20 characters long, from the w to the last newline.
    const std::string& listing = recorder.listing();
    // The text ends with the literal that was not entered, 'a' + 2^20 % 26, and
    // the reference to the 2^20th, 'a' + (2^20 - 1) % 26.
    EXPECT_EQ("wv\"\n) e\nendDocument\n", listing.substr(listing.size() - 20));
    // The extra chunk was reported as text but got no index, so referring to 1048577 is an error
    // although that many literals came before.
    expectThrowWithMessage<FISEncodingException>([&] { parser.parseMemoryNP(beyond.data(), beyond.size()); },
                                                 "Vocabulary index out of range: 1048577");
}


TEST(FastInfosetParserTest, ReencodingThroughAWriterKeepsTheEvents)
{
    // The parser hands its vocabulary to the writer as document handler; the
    // writer refuses append-only tables, so the parser must hand over lookup tables.
    std::vector<std::string> docs = {unhex("E0 00 00 01 20 02 00 00 00 70 3E 81 00 65 FF"),
                                     unhex(HEADER + "3C 00 72 7C 00 65 78 00 61 40 76 FF 41 00 80 FF FF")};
    for (const char* name: {"gnucash-accounts-ja-common", "xmlconf-oasis-p01pass2-misc-items"})
    {
        const std::string doc = readFile(VECTORS + name + ".fi");
        if (!doc.empty()) docs.push_back(doc);
    }
    for (const std::string& doc: docs)
    {
        std::ostringstream out;
        {
            // Both objects live in an inner block, so that they are gone before out is read. The
            // writer is declared first and so outlives the parser that points to it.
            FastInfosetWriter writer(out);
            FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
            parser.setContentHandler(&writer);
            // Besides the events, the writer gets the document's vocabulary through this handler;
            // without this call the handover of lookup tables would not be put to the test.
            parser.setDocumentHandler(&writer);
            parser.setDTDHandler(&writer);
            parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                               static_cast<Tarvo::XML::LexicalHandler*>(&writer));
            parser.parseMemoryNP(doc.data(), doc.size());
        }
        EXPECT_EQ(listing(doc, MEMORY), listing(out.str(), MEMORY));
    }
}
