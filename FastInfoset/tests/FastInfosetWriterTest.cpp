#include "Tarvo/FastInfoset/FastInfosetWriter.h"

#include "EventRecorder.h"
#include "TestSupport.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/Decoder.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/XML/NamespaceSupport.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;
using Tarvo::FastInfoset::Test::hex;
using Tarvo::XML::AttributesImpl;

namespace {

const std::string E;                       // no namespace, no qualified name
// Objects at namespace scope are initialized in the order of their definition, so HEADER, and V16
// and V17 further down, must stay above the case tables that build their expected strings from
// them.
const std::string HEADER = "E0 00 00 01 00"; // a fresh writer's header

typedef std::function<void(FastInfosetWriter&)> Events;

// Gives characters() a std::string argument, so that the call takes the string overload and not
// the one with an array, a start and a length.
std::string asText(const char* s)
{
    return std::string(s);
}

// Builds a list of one attribute that has only a qualified name; namespace and local name are
// empty. The writer then uses the qualified name as the local name, as 78 00 78 for x shows in the
// cases below.
AttributesImpl attrs(const std::string& qname, const std::string& value)
{
    AttributesImpl list;
    list.addAttribute(E, qname, E, "CDATA", value);
    return list;
}

/// The whole output of a fresh VOC_HASH writer fed events, as hex.
std::string written(const Events& events)
{
    std::ostringstream out;
    {
        // The inner block destroys the writer before out is read, so anything it writes as late as
        // its destructor is part of the compared octets.
        FastInfosetWriter writer(out);
        events(writer);
    }
    return hex(out.str());
}

/// startDocument, body inside the element a, endDocument.
Events inRoot(const Events& body)
{
    // body is captured by copy because the returned function is stored in a case table and runs
    // long after the parameter has gone.
    return [body](FastInfosetWriter& w) {
        w.startDocument();
        w.startElement(E, "a", "a");
        body(w);
        w.endElement(E, "a", "a");
        w.endDocument();
    };
}

// Uses the array overload of characters(); the length is an int there, hence the cast.
void text(FastInfosetWriter& w, const std::string& s)
{
    w.characters(s.data(), 0, static_cast<int>(s.size()));
}

void comment(FastInfosetWriter& w, const std::string& s)
{
    w.comment(s.data(), 0, static_cast<int>(s.size()));
}

const std::string V16 = "0123456789abcdef";  // longest value that is entered
const std::string V17 = "0123456789abcdefg"; // too long to be entered

// One row of the byte tests: the events run on a fresh writer, and the hex of everything it wrote
// must equal expected.
struct ByteCase
{
    const char* name;
    Events      events;
    // Uppercase octets with one space between them and none at the ends, the form hex() returns,
    // so pieces are joined with explicit spaces.
    std::string expected;
};

class FastInfosetWriterBytesTest: public testing::TestWithParam<ByteCase> {};

TEST_P(FastInfosetWriterBytesTest, WritesTheExpectedBytes)
{
    EXPECT_EQ(GetParam().expected, written(GetParam().events));
}

const ByteCase BYTE_CASES[] = {
    // 3C: element bit 0, no attributes, literal name 1111, no prefix, no namespace;
    // 00 61: local name "a" as a literal of one octet; FF: end of element and document.
    {"ElementStart", inRoot([](FastInfosetWriter&) {}), HEADER + " 3C 00 61 FF"},
    {"SecondElementIsNameIndex", inRoot([](FastInfosetWriter& w) {
         // The first b is a literal name and takes index 2, after a. Its end is the F of F0, and
         // the 0 pads to the next octet because another element follows. 01 is then element bit 0,
         // no attributes and name index 2, as indices are written less one.
         w.emptyElement(E, "b", "b");
         w.emptyElement(E, "b", "b");
     }), HEADER + " 3C 00 61 3C 00 62 F0 01 FF F0"},
    {"QualifiedNameOnly", [](FastInfosetWriter& w) {
         // Without a namespace and a local name the qualified name is not split: p:x goes out
         // whole as a local name, where 02 is its length of 3 less one.
         w.startDocument();
         w.startElement(E, E, "p:x");
         w.endElement(E, E, "p:x");
         w.endDocument();
     }, HEADER + " 3C 02 70 3A 78 FF"},
    {"XmlDeclarationIgnoredPrefixMapping", [](FastInfosetWriter& w) {
         w.startDocument();
         // The prefix xml is bound from the start and has index 1 in the reader's table, so this
         // mapping adds no namespace attribute: the element starts with 3C and not with 38.
         w.startPrefixMapping("xml", Tarvo::XML::NamespaceSupport::XML_NAMESPACE);
         w.startElement(E, "a", "a");
         w.endElement(E, "a", "a");
         w.endPrefixMapping("xml");
         w.endDocument();
     }, HEADER + " 3C 00 61 FF"},
    // A value of 16 octets is entered (add-to-table bit 1, 48) and then an index (80).
    {"ShortAttributeValueIndexed", inRoot([](FastInfosetWriter& w) {
         // 48 is 0 for a literal, 1 for add-to-table, 00 for UTF-8 and 1000 for a length from 9
         // upwards in the next octet: 9 + 7 = 16. In the second b, 41 means attributes present and
         // name index 2, 00 is attribute name 1, and 80 is value 1.
         w.emptyElement(E, "b", "b", attrs("x", V16));
         w.emptyElement(E, "b", "b", attrs("x", V16));
     }), HEADER + " 3C 00 61 7C 00 62 78 00 78 48 07 " + hex(V16) + " FF 41 00 80 FF FF"},
    // One octet more and it is a literal both times, add-to-table bit 0 (08).
    {"LongAttributeValueLiteral", inRoot([](FastInfosetWriter& w) {
         // The length is 9 + 8 = 17. The names b and x still become indices in the second element;
         // only the value is spelled out again.
         w.emptyElement(E, "b", "b", attrs("x", V17));
         w.emptyElement(E, "b", "b", attrs("x", V17));
     }), HEADER + " 3C 00 61 7C 00 62 78 00 78 08 08 " + hex(V17) + " FF 41 00 08 08 " + hex(V17) + " FF FF"},
    // ns1 is bound in the parent's context, so the sibling repeats its
    // namespace attribute (CF 81 81); the next namespace gets ns2 and both are declared.
    {"GeneratedPrefixes", inRoot([](FastInfosetWriter& w) {
         // 38 opens the namespace attributes and CF announces a prefix and a namespace name. In 3F
         // 81 81 the name is a literal whose prefix and namespace are both index 2, because index
         // 1 belongs to xml. The second e has the same name, so after its declaration 01 is
         // enough.
         w.emptyElement("u", "e", E);
         w.emptyElement("u", "e", E);
         w.emptyElement("v", "f", E);
     }), HEADER + " 3C 00 61"
             " 38 CF 02 6E 73 31 00 75 F0 3F 81 81 00 65"
             " F0 38 CF 81 81 F0 01"
             " F0 38 CF 81 81 CF 02 6E 73 32 00 76 F0 3F 82 82 00 66 FF F0"},
    {"AdjacentCharactersMerge", inRoot([](FastInfosetWriter& w) {
         // Two calls give one chunk: 92 is 10 for a chunk, 0 literal, 1 add-to-table, 00 UTF-8 and
         // 10 for a length from 3 upwards, so 01 stands for 3 + 1 = 4 octets.
         text(w, "ab");
         text(w, "cd");
     }), HEADER + " 3C 00 61 92 01 61 62 63 64 FF"},
    {"IgnorableWhitespaceIsCharacters", inRoot([](FastInfosetWriter& w) {
         w.ignorableWhitespace("ab", 0, 2);
         w.characters(asText("cd"));
     }), HEADER + " 3C 00 61 92 01 61 62 63 64 FF"},
    // Empty text, as SAX parsers may report it, writes nothing at all.
    {"EmptyCharactersDropped", inRoot([](FastInfosetWriter& w) {
         w.characters("x", 0, 0);
         w.characters(E);
     }), HEADER + " 3C 00 61 FF"},
    {"EmptyCharactersBetweenText", inRoot([](FastInfosetWriter& w) {
         text(w, "ab");
         // An empty report in the middle must not end the chunk, or ab and cd would come out as
         // two.
         w.characters("x", 1, 0);
         text(w, "cd");
     }), HEADER + " 3C 00 61 92 01 61 62 63 64 FF"},
    {"TextCommentText", inRoot([](FastInfosetWriter& w) {
         // The comment has to close the pending text first; otherwise x and y would merge and the
         // comment would move to the wrong side of one of them.
         text(w, "x");
         comment(w, "c");
         text(w, "y");
     }), HEADER + " 3C 00 61 90 78 E2 40 63 90 79 FF"},
    {"TextProcessingInstruction", inRoot([](FastInfosetWriter& w) {
         text(w, "x");
         w.processingInstruction("t", "d");
     }), HEADER + " 3C 00 61 90 78 E1 00 74 40 64 FF"},
    {"RepeatedCommentAndEmptyPIData", inRoot([](FastInfosetWriter& w) {
         // The second c is index 1 (80). Empty data cannot be a literal, whose length starts at 1,
         // so it takes the index form FF, and the last FF ends element and document.
         comment(w, "c");
         comment(w, "c");
         w.processingInstruction("t", E);
     }), HEADER + " 3C 00 61 E2 40 63 E2 80 E1 00 74 FF FF"},
    // The empty comment is the index form of the empty string: bit 1 and 1111111.
    {"EmptyComment", inRoot([](FastInfosetWriter& w) { comment(w, E); }), HEADER + " 3C 00 61 E2 FF FF"},
    // 9C 25: chunk, literal, entered, algorithm 10 (cdata), two octets.
    {"CDataSection", inRoot([](FastInfosetWriter& w) {
         w.startCDATA();
         text(w, "x<");
         w.endCDATA();
     }), HEADER + " 3C 00 61 9C 25 78 3C FF"},
    {"CDataSectionRepeatedIsIndex", inRoot([](FastInfosetWriter& w) {
         // A0 is the chunk prefix 10, the index bit 1 and index 1 in the remaining five bits, so
         // the repeated section needs a single octet.
         for (int i = 0; i < 2; ++i)
         {
             w.startCDATA();
             text(w, "x<");
             w.endCDATA();
         }
     }), HEADER + " 3C 00 61 9C 25 78 3C A0 FF"},
    // Text before a section stays plain text (90 ..), the section's own text uses the algorithm.
    {"TextBeforeCDataStaysText", inRoot([](FastInfosetWriter& w) {
         // startCDATA has to close the chunk with y; if the two texts were joined, y would be
         // encoded with the algorithm too.
         text(w, "y");
         w.startCDATA();
         text(w, "x<");
         w.endCDATA();
     }), HEADER + " 3C 00 61 90 79 9C 25 78 3C FF"},
    // 8C: chunk, literal, not entered, algorithm; 0E 09: int (4), twelve octets.
    {"ThreeIntsOneChunk", inRoot([](FastInfosetWriter& w) {
         // Consecutive values of one type share a chunk: three ints of four octets, most
         // significant octet first, give 3 + 9 = 12 octets. None is entered in a table.
         w.encodedData(1);
         w.encodedData(2);
         w.encodedData(3);
     }), HEADER + " 3C 00 61 8C 0E 09 00 00 00 01 00 00 00 02 00 00 00 03 FF"},
    {"IntThenDoubleTwoChunks", inRoot([](FastInfosetWriter& w) {
         // A change of type ends the chunk, because a chunk names one algorithm. In 8C 1E 05 the
         // algorithm is 8 and the length 3 + 5 = 8 octets, the double 2.0.
         w.encodedData(1);
         w.encodedData(2.0);
     }), HEADER + " 3C 00 61 8C 0E 01 00 00 00 01 8C 1E 05 40 00 00 00 00 00 00 00 FF"},
    {"BinaryDataIsBase64", inRoot([](FastInfosetWriter& w) { w.binaryData("\x01\x02", 2); }),
     HEADER + " 3C 00 61 8C 05 01 02 FF"},
    {"DataElementWithAttributeOnly", [](FastInfosetWriter& w) {
         w.startDocument();
         // In FF the first half ends the attributes and the second the element, which has no
         // children. The end of the document then starts a new octet and is padded to F0.
         w.dataElement(E, "b", "b", E, "x", "v");
         w.endDocument();
     }, HEADER + " 7C 00 62 78 00 78 40 76 FF F0"},
    {"DataElementWithText", [](FastInfosetWriter& w) {
         w.startDocument();
         w.dataElement(E, "b", "b", "t");
         w.endDocument();
     }, HEADER + " 3C 00 62 90 74 FF"},
    // C4: document type declaration without identifiers; F0: end of its
    // processing instructions. As the peer vector xmlconf-eduni-e22-utf8-bom.
    {"DocumentTypeDeclarationEmpty", [](FastInfosetWriter& w) {
         w.startDocument();
         w.startDTD("foo", E, E);
         w.endDTD();
         w.startElement(E, "foo", "foo");
         w.endElement(E, "foo", "foo");
         w.endDocument();
     }, HEADER + " C4 F0 3C 02 66 6F 6F FF"},
    // The system identifier comes first.
    {"DocumentTypeDeclarationIds", [](FastInfosetWriter& w) {
         w.startDocument();
         w.startDTD("a", "p", "s");
         // C7 is 110001 followed by one bit each for the system and the public identifier. The
         // instruction is written between the identifiers and the F0 that ends the declaration.
         w.processingInstruction("t", "d");
         w.endDTD();
         w.startElement(E, "a", "a");
         w.endElement(E, "a", "a");
         w.endDocument();
     }, HEADER + " C7 00 73 00 70 E1 00 74 40 64 F0 3C 00 61 FF"},
    // A comment inside the DTD follows the declaration: the format allows
    // only processing instructions there.
    {"CommentInsideDTDFollowsIt", [](FastInfosetWriter& w) {
         w.startDocument();
         w.startDTD("a", E, E);
         comment(w, "c");
         w.endDTD();
         w.startElement(E, "a", "a");
         w.endElement(E, "a", "a");
         w.endDocument();
     }, HEADER + " C4 F0 E2 40 63 3C 00 61 FF"},
    {"PrologCommentAndPI", [](FastInfosetWriter& w) {
         w.startDocument();
         // The comment after the root element is written as index 1 (80): a value entered in the
         // prolog stays in the table for the rest of the document.
         comment(w, "c");
         w.processingInstruction("t", "d");
         w.startElement(E, "a", "a");
         w.endElement(E, "a", "a");
         comment(w, "c");
         w.endDocument();
     }, HEADER + " E2 40 63 E1 00 74 40 64 3C 00 61 F0 E2 80 F0"},
    {"HeaderWithXmlDeclaration", [](FastInfosetWriter& w) {
         // The declaration is plain text ahead of the header octets. With no root element, the
         // document consists of its terminator F0 alone.
         w.setWriteXMLDeclaration(true);
         w.startDocument();
         w.endDocument();
     }, hex("<?xml encoding='finf'?>") + " " + HEADER + " F0"},
    // 18: notations and unparsed entities present. C2: notation with a system
    // identifier only; D0: unparsed entity without public identifier.
    {"NotationsAndUnparsedEntitiesBeforeDocument", [](FastInfosetWriter& w) {
         // The notation's name n is entered when the notation is written, so the entity names it
         // by index 1 (80) at its end. Each of the two lists has its own terminator F0.
         const std::string s("s");
         w.notationDecl("n", nullptr, &s);
         w.unparsedEntityDecl("e", nullptr, "s2", "n");
         w.startDocument();
         w.startElement(E, "a", "a");
         w.endElement(E, "a", "a");
         w.endDocument();
     }, "E0 00 00 01 18 C2 00 6E 00 73 F0 D0 00 65 01 73 32 80 F0 3C 00 61 FF"},
    // As an XML text parser reports them: inside the DTD, after startDocument.
    {"NotationsAndUnparsedEntitiesInsideDTD", [](FastInfosetWriter& w) {
         const std::string s("s");
         // Notations and entities are part of the header, which comes before C4. The writer
         // therefore cannot fix the header in startDocument and has to wait until the DTD has been
         // reported.
         w.startDocument();
         w.startDTD("a", E, E);
         w.notationDecl("n", nullptr, &s);
         w.unparsedEntityDecl("e", nullptr, "s2", "n");
         w.endDTD();
         w.startElement(E, "a", "a");
         w.endElement(E, "a", "a");
         w.endDocument();
     }, "E0 00 00 01 18 C2 00 6E 00 73 F0 D0 00 65 01 73 32 80 F0 C4 F0 3C 00 61 FF"},
    // An attribute in the element's own namespace keeps its prefix p (7B 81 81),
    // so that readers give it its namespace.
    {"AttributeInElementNamespaceKeepsPrefix", [](FastInfosetWriter& w) {
         w.startDocument();
         // The mapping is reported before its element and ended after it. 78 is element bit 0,
         // attributes present and 111000 for namespace attributes; 7B is attribute bit 0, the
         // literal name 1111, a filler 0 and the bits for prefix and namespace.
         w.startPrefixMapping("p", "u");
         AttributesImpl list;
         list.addAttribute("u", "a", "p:a", "CDATA", "v");
         w.startElement("u", "e", "p:e", list);
         w.endElement("u", "e", "p:e");
         w.endPrefixMapping("p");
         w.endDocument();
     }, HEADER + " 78 CF 00 70 00 75 F0 3F 81 81 00 65 7B 81 81 00 61 40 76 FF F0"},
    // Under a default namespace an attribute of that namespace needs a real
    // prefix: ns1 is bound beside the default one.
    {"AttributeUnderDefaultNamespaceGetsPrefix", [](FastInfosetWriter& w) {
         w.startDocument();
         // CD declares a namespace without a prefix. ns1 is then bound to the same u (81, index
         // 2), and the element uses the default binding (3D, namespace only) while the attribute
         // uses ns1 (7B 81 81).
         w.startPrefixMapping(E, "u");
         AttributesImpl list;
         list.addAttribute("u", "a", "a", "CDATA", "v");
         w.startElement("u", "e", "e", list);
         w.endElement("u", "e", "e");
         w.endPrefixMapping(E);
         w.endDocument();
     }, HEADER + " 78 CD 00 75 CF 02 6E 73 31 81 F0 3D 81 00 65 7B 81 81 00 61 40 76 FF F0"},
};

// The name field becomes part of the test's name, so it has to be unique in its table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Events, FastInfosetWriterBytesTest, testing::ValuesIn(BYTE_CASES),
                         [](const testing::TestParamInfo<ByteCase>& i) { return std::string(i.param.name); });


/// Primed writers: what the header declares.
struct PrimedCase
{
    const char* name;
    // Runs on a new VOC_HASH vocabulary before the writer receives it; what it enters has to
    // appear in the header as the initial vocabulary.
    std::function<void(DocumentVocabulary&)> prime;
    std::string expected;
};

class FastInfosetWriterPrimedTest: public testing::TestWithParam<PrimedCase> {};

TEST_P(FastInfosetWriterPrimedTest, DeclaresWhatThePrimedVocabularyAdds)
{
    DocumentVocabulary vocabulary(DocumentVocabulary::VOC_HASH);
    GetParam().prime(vocabulary);
    std::ostringstream out;
    {
        // The vocabulary must be filled by now, since the writer is constructed with it and the
        // document starts at once.
        FastInfosetWriter writer(out, false, vocabulary);
        writer.startDocument();
        writer.startElement(E, "a", "a");
        writer.endElement(E, "a", "a");
        writer.endDocument();
    }
    EXPECT_EQ(GetParam().expected, hex(out.str()));
}

// Enters s if the table lacks it. index() requires the flag existed, which is of no interest here.
void add(DocumentVocabulary& v, DocumentVocabulary::ID id, const std::string& s)
{
    bool existed;
    v.vocabulary(id)->index(s, existed);
}

const PrimedCase PRIMED_CASES[] = {
    {"Fresh", [](DocumentVocabulary&) {}, HEADER + " 3C 00 61 FF"},
    // 20: initial vocabulary present; 02 80: the PREFIX and LOCAL_NAME bits;
    // then each table as a sequence of one literal (count byte 00). The element then names
    // its local name by index (80).
    {"PrefixAndLocalName", [](DocumentVocabulary& v) {
         add(v, DocumentVocabulary::PREFIX, "p");
         add(v, DocumentVocabulary::LOCAL_NAME, "a");
     }, "E0 00 00 01 20 02 80 00 00 70 00 00 61 3C 80 FF"},
    {"AttributeNames", [](DocumentVocabulary& v) {
         // Name tables refer to other tables by index, so the local name x has to be entered
         // first. The entry (0, 0, 1) has no prefix, no namespace and local name 1, written as 00
         // 80. 81 sets the bits for local names and attribute names; a itself is unknown and stays
         // a literal.
         add(v, DocumentVocabulary::LOCAL_NAME, "x");
         bool existed;
         v.attributeNames()->index(QualifiedNameEntry(0, 0, 1), existed);
     }, "E0 00 00 01 20 00 81 00 00 78 00 00 80 3C 00 61 FF"},
    {"ElementNames", [](DocumentVocabulary& v) {
         // With the whole name known in advance the element shrinks to 00: element bit 0, no
         // attributes, name index 1. 82 sets the bits for local names and element names.
         add(v, DocumentVocabulary::LOCAL_NAME, "a");
         bool existed;
         v.elementNames()->index(QualifiedNameEntry(0, 0, 1), existed);
     }, "E0 00 00 01 20 00 82 00 00 61 00 00 80 00 FF"},
    // Attribute values, chunks and other strings are encoded strings: 00, then 00 and the octets.
    {"EncodedTables", [](DocumentVocabulary& v) {
         // 1C sets three bits, one for each of these tables, and the tables follow in that order.
         // None of them helps the element, so its name is still a literal.
         add(v, DocumentVocabulary::ATTRIBUTE_VALUE, "v");
         add(v, DocumentVocabulary::CONTENT_CHARACTER_CHUNK, "c");
         add(v, DocumentVocabulary::OTHER_STRING, "s");
     }, "E0 00 00 01 20 00 1C 00 00 76 00 00 63 00 00 73 3C 00 61 FF"},
};

INSTANTIATE_TEST_SUITE_P(Vocabularies, FastInfosetWriterPrimedTest, testing::ValuesIn(PRIMED_CASES),
                         [](const testing::TestParamInfo<PrimedCase>& i) { return std::string(i.param.name); });


TEST(FastInfosetWriterTest, ExternalVocabularyAloneIsDeclared)
{
    std::ostringstream out;
    {
        FastInfosetWriter writer(out);
        // Has to come before the document starts, because the URI is written in the header. 04 is
        // the length of urn:x less one.
        writer.setExternalVocabulary("urn:x", DocumentVocabulary(DocumentVocabulary::VOC_HASH));
        writer.startDocument();
        writer.endDocument();
    }
    // 10 00: only the external-vocabulary bit; then bit 0 and the URI.
    EXPECT_EQ("E0 00 00 01 20 10 00 04 75 72 6E 3A 78 F0", hex(out.str()));
}


TEST(FastInfosetWriterTest, ExternalVocabularyNumbersTheWritersEntriesAfterIts)
{
    // A reader starts from the external vocabulary's local names x and y: the
    // writer's own names must not take their indices.
    const auto external = [](DocumentVocabulary::VocabularyImpl impl) {
        DocumentVocabulary v("urn:e", impl);
        bool existed;
        v.vocabulary(DocumentVocabulary::LOCAL_NAME)->index("x", existed);
        v.vocabulary(DocumentVocabulary::LOCAL_NAME)->index("y", existed);
        return v;
    };
    // A VOC_VECTOR vocabulary is accepted here, although setDocumentVocabulary refuses one as the
    // writer's own.
    for (DocumentVocabulary::VocabularyImpl impl : {DocumentVocabulary::VOC_HASH, DocumentVocabulary::VOC_VECTOR})
    {
        std::ostringstream out;
        {
            FastInfosetWriter writer(out);
            writer.setExternalVocabulary("urn:e", external(impl));
            writer.startDocument();
            writer.startElement(E, "r", "r");
            // r and z are new and continue at index 3 and 4, while y and x are found in the
            // external table. Had the writer started its numbers at 1, the parser would read r and
            // z as other names.
            for (const char* name : {"z", "z", "y", "x"})
            {
                writer.startElement(E, name, name, attrs("z", "v"));
                writer.endElement(E, name, name);
            }
            writer.endElement(E, "r", "r");
            writer.endDocument();
        }
        FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
        // The document carries only the URI, so the parser resolves indices 1 and 2 from the
        // vocabulary registered under the same URI.
        parser.registerExternalVocabulary("urn:e", external(DocumentVocabulary::VOC_VECTOR));
        Tarvo::FastInfoset::Test::EventRecorder recorder;
        parser.setContentHandler(recorder.plain());
        parser.parseMemoryNP(out.str().data(), out.str().size());
        // The name z is used for the attribute as well, which checks that elements and attributes
        // share the numbering of local names.
        const std::string child = "  A z=\"v\"\n) ";
        EXPECT_EQ("startDocument\n( r  [r]\n( z  [z]\n" + child + "z\n( z  [z]\n" + child + "z\n( y  [y]\n" + child
                      + "y\n( x  [x]\n" + child + "x\n) r\nendDocument\n",
                  recorder.listing());
    }
}


// Writes one small document and returns only the octets it added, so a writer can be tested over
// several documents on one stream. The stream is read while the writer is alive; endDocument must
// leave nothing pending.
std::string rootOnly(FastInfosetWriter& w, std::ostringstream& out)
{
    const std::size_t start = out.str().size();
    w.startDocument();
    w.startElement(E, "a", "a");
    w.endElement(E, "a", "a");
    w.endDocument();
    return hex(out.str().substr(start));
}

TEST(FastInfosetWriterTest, ResetVocabularyIsUsedAtOnce)
{
    // Indices remembered from the first document must not outlive the tables.
    std::ostringstream out;
    FastInfosetWriter writer(out);
    EXPECT_EQ(HEADER + " 3C 00 61 FF", rootOnly(writer, out));
    // The tables outlive endDocument. Without this reset the next header would declare a as
    // initial vocabulary and the element would be an index. The reset goes through the reference
    // to the writer's own tables, with no separate notice to the writer.
    writer.getDocumentVocabulary().reset();
    EXPECT_EQ(HEADER + " 3C 00 61 FF", rootOnly(writer, out));
    // Replacing the vocabulary has to drop remembered indices just as a reset does.
    writer.setDocumentVocabulary(DocumentVocabulary(DocumentVocabulary::VOC_MAP));
    EXPECT_EQ(HEADER + " 3C 00 61 FF", rootOnly(writer, out));
}

TEST(FastInfosetWriterTest, RememberedAttributesAreForgottenWithTheVocabulary)
{
    // The writer remembers each element's attribute names and the indices of
    // short values; after a reset the same document must come out literal again.
    std::ostringstream out;
    FastInfosetWriter writer(out);
    const auto document = [&] {
        const std::size_t start = out.str().size();
        writer.startDocument();
        writer.startElement(E, "a", "a");
        // The values go from 1 to 2 and back to 1, so a remembered index for the last value alone
        // would not be enough to produce the final 80.
        for (const char* value: {"1", "2", "1"}) writer.emptyElement(E, "b", "b", attrs("x", value));
        writer.endElement(E, "a", "a");
        writer.endDocument();
        return hex(out.str().substr(start));
    };
    // b's name, then 78 00 78: attribute x as a literal; 40 31: value 1 entered;
    // later b and x are indices, and the third value is the index of 1 (80).
    const std::string expected = HEADER + " 3C 00 61 7C 00 62 78 00 78 40 31 FF 41 00 40 32 FF 41 00 80 FF FF";
    EXPECT_EQ(expected, document());
    writer.getDocumentVocabulary().reset();
    EXPECT_EQ(expected, document());
}

TEST(FastInfosetWriterTest, DeclarationsFromTheDTDBelongToTheirDocument)
{
    // Declared before any document: every document repeats them. Reported
    // inside a document's DTD: that document's header only.
    std::ostringstream out;
    FastInfosetWriter writer(out);
    const std::string s("s");
    // Reported before startDocument, so it belongs to the writer and returns in each later
    // document, in contrast to n below.
    writer.notationDecl("kept", nullptr, &s);
    writer.startDocument();
    writer.startDTD("a", E, E);
    writer.notationDecl("n", nullptr, &s);
    writer.endDTD();
    writer.startElement(E, "a", "a");
    writer.endElement(E, "a", "a");
    writer.endDocument();
    // 10 announces notations only. The system identifier s is a literal for kept and index 1 (80)
    // for n, since both lists of strings share one table.
    EXPECT_EQ("E0 00 00 01 10 C2 03 " + hex("kept") + " 00 73 C2 00 6E 80 F0 C4 F0 3C 00 61 FF", hex(out.str()));
    // The reset keeps the second header free of an initial vocabulary, and the declaration of kept
    // has to survive it.
    writer.getDocumentVocabulary().reset();
    EXPECT_EQ("E0 00 00 01 10 C2 03 " + hex("kept") + " 00 73 F0 3C 00 61 FF", rootOnly(writer, out));
}


TEST(FastInfosetWriterTest, RefusesVectorVocabularyAndKeepsItsOwn)
{
    std::ostringstream out;
    FastInfosetWriter writer(out);
    // The refused call comes in the middle of a document, where losing the old tables would make
    // the names already written unusable.
    writer.startDocument();
    writer.startElement(E, "a", "a");
    expectThrowWithMessage<Tarvo::InvalidArgumentException>(
        [&] { writer.setDocumentVocabulary(DocumentVocabulary(DocumentVocabulary::VOC_VECTOR)); },
        "A DocumentVocabulary with VOC_VECTOR implementation cannot be used by FastInfosetWriter");
    EXPECT_EQ(DocumentVocabulary::VOC_HASH, writer.getDocumentVocabulary().implementation());
    // The element name entered before is still known: the second a is an index.
    writer.emptyElement(E, "a", "a");
    writer.endElement(E, "a", "a");
    writer.endDocument();
    EXPECT_EQ(HEADER + " 3C 00 61 00 FF F0", hex(out.str()));
}


TEST(FastInfosetWriterTest, RefusesEventsItCannotWrite)
{
    std::ostringstream out;
    FastInfosetWriter writer(out);
    writer.startDocument();
    // An element needs a local name or a qualified name, and a qualified name alone is accepted
    // only without a namespace. The three calls each break one of these rules, and the qualified
    // name, where there is one, is appended to the message.
    expectThrowWithMessage<FISException>([&] { writer.startElement("u", E, E); }, "Tag mismatch");
    expectThrowWithMessage<FISException>([&] { writer.startElement(E, E, E); }, "Tag mismatch");
    expectThrowWithMessage<FISException>([&] { writer.startElement("u", E, "p:x"); }, "Tag mismatch: p:x");
    expectThrowWithMessage<FISException>([&] { writer.startFragment(); }, "startFragment() not allowed");
    expectThrowWithMessage<FISException>([&] { writer.endFragment(); }, "endFragment() not allowed");

    // The nesting check needs an open element, so it gets a writer of its own. The octets in out
    // are not compared in this test.
    FastInfosetWriter cdata(out);
    cdata.startDocument();
    cdata.startElement(E, "a", "a");
    cdata.startCDATA();
    expectThrowWithMessage<FISException>([&] { cdata.startCDATA(); }, "Cannot nest CDATA sections");
    // The refused call must leave the section open, so that the caller could still end it.
    EXPECT_EQ(FastInfosetWriter::IN_CDATA, cdata.state());
}


TEST(FastInfosetWriterTest, NotationAfterTheHeaderIsRefused)
{
    std::ostringstream out;
    FastInfosetWriter writer(out);
    writer.startDocument();
    writer.startElement(E, "a", "a");
    // The start of the root element has fixed the header, which is the only place for a notation.
    // The message contains the text of the asserted condition, so the test searches for that part,
    // and renaming the members in the condition means changing it here.
    try
    {
        writer.notationDecl("n", nullptr, nullptr);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const Tarvo::AssertionViolationException& exc)
    {
        EXPECT_NE(std::string::npos, exc.message().find("_states.back() == UNINITIALIZED")) << exc.message();
    }
}


/// Exposes the primitives to show their start-position checks.
class PrimitiveWriter: public FastInfosetWriter
{
public:
    // The using declarations below make the writer's primitives callable from the position cases
    // without any SAX events around them.
    explicit PrimitiveWriter(std::ostream& ostr): FastInfosetWriter(ostr) {}

    using FastInfosetWriter::writeAttribute;
    using FastInfosetWriter::writeCharacterChunk;
    using FastInfosetWriter::writeComment;
    using FastInfosetWriter::writeDocumentTypeDeclaration;
    using FastInfosetWriter::writeEncodedCharacterString;
    using FastInfosetWriter::writeIdentifyingString;
    using FastInfosetWriter::writeIdentifyingStringIndex;
    using FastInfosetWriter::writeNamespaceAttribute;
    using FastInfosetWriter::writeNonIdentifyingStringOrIndex;
    using FastInfosetWriter::writeNotation;
    using FastInfosetWriter::writeQualifiedNameOrIndex;
    using FastInfosetWriter::writeUnparsedEntity;

    /// Brings the writer to bit position p (after a byte boundary).
    void at(unsigned int p)
    {
        // pad() first moves to an octet boundary; p zero bits then leave the writer at position p,
        // where 0 is the first bit of an octet. p has to be below 8.
        pad();
        for (unsigned int i = 0; i < p; ++i) bitWriter().write(false);
    }
};

struct PositionCase
{
    const char* name;
    // A start position that the primitive refuses. Strings and names start at fixed bits of an
    // octet, and a wrong start would shift everything that follows.
    unsigned int position;
    std::function<void(PrimitiveWriter&)> call;
    const char* message;
};

class FastInfosetWriterPositionTest: public testing::TestWithParam<PositionCase> {};

// Stands for each name, value or identifier in the cases; the position check fails before its
// content matters.
const std::string S("s");

const PositionCase POSITION_CASES[] = {
    {"IdentifyingString", 1, [](PrimitiveWriter& w) { w.writeIdentifyingString(S, DocumentVocabulary::PREFIX); },
     "Illegal startposition for an writeIdentifyingString"},
    {"IdentifyingStringIndex", 3, [](PrimitiveWriter& w) { w.writeIdentifyingStringIndex(1); },
     "Illegal startposition for an writeIdentifyingStringIndex"},
    {"NonIdentifyingString", 1,
     [](PrimitiveWriter& w) { w.writeNonIdentifyingStringOrIndex(S, DocumentVocabulary::OTHER_STRING); },
     "Illegal startposition for a NonIdentifyingStringOrIndex value"},
    {"EncodedCharacterString", 3, [](PrimitiveWriter& w) { w.writeEncodedCharacterString(S, 0); },
     "Illegal startposition for a writeEncodedCharacterString"},
    {"QualifiedNameOrIndex", 0, [](PrimitiveWriter& w) { w.writeQualifiedNameOrIndex(E, E, S, true); },
     "Illegal startposition for a writeQualifiedNameOrIndex value"},
    {"Attribute", 2, [](PrimitiveWriter& w) { w.writeAttribute(E, E, S, S); },
     "Illegal startposition for a Attribute value"},
    {"NamespaceAttribute", 5, [](PrimitiveWriter& w) { w.writeNamespaceAttribute(S, S); },
     "Illegal startposition for a NamespaceAttribute value"},
    {"CharacterChunk", 4, [](PrimitiveWriter& w) { w.writeCharacterChunk(S); },
     "Illegal startposition for a CharacterChunk value"},
    {"Comment", 2, [](PrimitiveWriter& w) { w.writeComment(S); }, "Illegal startposition for a Comment value"},
    {"DocumentTypeDeclaration", 0, [](PrimitiveWriter& w) { w.writeDocumentTypeDeclaration(S, S); },
     "Illegal startposition for a DocumentTypeDeclaration value"},
    {"Notation", 7, [](PrimitiveWriter& w) { w.writeNotation(S, S, S); }, "Illegal startposition for a Notation value"},
    {"UnparsedEntity", 6, [](PrimitiveWriter& w) { w.writeUnparsedEntity(S, S, S, S); },
     "Illegal startposition for an UnparsedEntity value"},
};

TEST_P(FastInfosetWriterPositionTest, RefusesAWrongStartPosition)
{
    std::ostringstream out;
    // No document is started: the primitives check the bit position alone, so a new writer is
    // enough.
    PrimitiveWriter writer(out);
    writer.at(GetParam().position);
    expectThrowWithMessage<FISEncodingException>([&] { GetParam().call(writer); }, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Primitives, FastInfosetWriterPositionTest, testing::ValuesIn(POSITION_CASES),
                         [](const testing::TestParamInfo<PositionCase>& i) { return std::string(i.param.name); });


/// A table whose size() counts one value more than it stores.
template <class T>
class MiscountedTable: public Vocabulary<T>
{
public:
    MiscountedTable() { this->_index.push_back(T()); }
    unsigned int index(const T&, bool& existed) override { existed = true; return 0; }
    unsigned int exists(const T&, bool& existed) const override { existed = true; return 0; }
    const T& value(unsigned int idx) const override { return this->_index.at(idx); }
    std::size_t size() const override { return this->_index.size() + 1; }
    bool empty() const override { return false; }
    Vocabulary<T>* subtract(const Vocabulary<T>&) const override { return nullptr; }
    Vocabulary<T>* clone() const override { return nullptr; }
};

class TableWriter: public FastInfosetWriter
{
public:
    explicit TableWriter(std::ostream& ostr): FastInfosetWriter(ostr) {}

    using FastInfosetWriter::writeEncodedVocabulary;
    using FastInfosetWriter::writeNameSurrogates;
    using FastInfosetWriter::writeVocabulary;
};

TEST(FastInfosetWriterTest, TablesThatMiscountTheirValuesAreRefused)
{
    std::ostringstream out;
    TableWriter writer(out);
    const MiscountedTable<std::string> strings;
    const MiscountedTable<QualifiedNameEntry> names;
    const std::function<void()> calls[] = {[&] { writer.writeVocabulary(strings); },
                                           [&] { writer.writeEncodedVocabulary(strings); },
                                           [&] { writer.writeNameSurrogates(names, true); }};
    for (const auto& call: calls)
    {
        try
        {
            call();
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const Tarvo::AssertionViolationException& exc)
        {
            EXPECT_EQ(0u, exc.message().find("voc.size() == index.size() [in file \"src/FastInfosetWriter\", line "))
                << exc.message();
        }
    }
}



//
// Reading back. A round trip reads the output with the library's own
// FastInfosetParser (readBack below). Where the point is how the tables are
// numbered once they fill (full tables, the 2^20 index limit), a parser that
// shared the writer's mistake would agree with it; there ReadBack, a second
// small decoder of what this writer produces (no initial vocabulary, UTF-8
// and cdata strings), applies the table rules of a reader on its own: every
// literal marked for indexing is appended, and no table grows past index
// 2^20. Both listings name elements and attributes by namespace and local
// name, so that generated prefixes do not matter.
//


/// Collects the lines of a listing; text is joined until the next other event.
class Listing
{
public:
    // Adds an event and first closes the text collected so far, which keeps text and other events
    // in their order.
    void line(const std::string& l)
    {
        flushText();
        _lines.push_back(l);
    }
    // Only collects, so the number of chunks, the calls to characters() and the limits of CDATA
    // sections leave no trace in the listing.
    void text(const std::string& t) { _text += t; }
    // Sorts the lines, because the order of attributes carries no meaning. It does not close
    // pending text, so it has to follow the line() of its element directly.
    void attributes(std::vector<std::string>& lines)
    {
        std::sort(lines.begin(), lines.end());
        for (const std::string& l: lines) _lines.push_back(l);
    }
    void declaration(const std::string& l) { _declarations.push_back(l); }
    // Puts the declarations first, wherever they were reported, and closes trailing text before it
    // joins the lines.
    std::string str()
    {
        flushText();
        std::string all;
        for (const std::string& l: _declarations) all += l + "\n";
        for (const std::string& l: _lines) all += l + "\n";
        return all;
    }

private:
    void flushText()
    {
        // Without text no line is added, so an empty report of characters looks the same as none.
        if (!_text.empty()) _lines.push_back("T \"" + _text + "\"");
        _text.clear();
    }

    std::vector<std::string> _lines;
    std::vector<std::string> _declarations; // notations, then unparsed entities: the header's order
    std::string              _text;
};

// Writes a name with its namespace in braces: u and e give {u}e, and a name without a namespace
// stays as it is.
std::string expanded(const std::string& uri, const std::string& localName)
{
    return uri.empty() ? localName : "{" + uri + "}" + localName;
}

/// The listing of SAX events, as the writer is meant to carry them.
class SourceListing: public Tarvo::XML::ContentHandler,
                     public Tarvo::XML::LexicalHandler,
                     public Tarvo::XML::DTDHandler
{
public:
    // Filled by the callbacks; the declarations are added by str().
    Listing listing;

    void setDocumentLocator(const Tarvo::XML::Locator*) override {}
    void startDocument() override { listing.line("startDocument"); }
    void endDocument() override { listing.line("endDocument"); }
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override
    {
        // An element reported without a local name is listed by its qualified name, which is also
        // what the writer encodes as its local name.
        listing.line("( " + expanded(uri, localName.empty() ? qname : localName));
        std::vector<std::string> lines;
        for (int i = 0; i < attributes.getLength(); ++i)
        {
            const std::string& local = attributes.getLocalName(i);
            lines.push_back("  A " + expanded(attributes.getURI(i), local.empty() ? attributes.getQName(i) : local)
                            + "=\"" + attributes.getValue(i) + "\"");
        }
        listing.attributes(lines);
    }
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override
    {
        listing.line(") " + expanded(uri, localName.empty() ? qname : localName));
    }
    void characters(const char ch[], int start, int length) override
    {
        listing.text(std::string(ch + start, static_cast<std::size_t>(length)));
    }
    void ignorableWhitespace(const char ch[], int start, int length) override { characters(ch, start, length); }
    void processingInstruction(const std::string& target, const std::string& data) override
    {
        // Processing instructions of the DTD stay inside it, which the listing leaves out.
        if (!_inDTD) listing.line("P " + target + " \"" + data + "\"");
    }
    // Mappings are left out because the writer may generate prefixes of its own; names are
    // compared by namespace.
    void startPrefixMapping(const std::string&, const std::string&) override {}
    void endPrefixMapping(const std::string&) override {}
    void skippedEntity(const std::string&) override {}
    void startDTD(const std::string&, const std::string&, const std::string&) override { _inDTD = true; }
    void endDTD() override
    {
        _inDTD = false;
        // The writer places comments of the DTD behind it, so they are held back until here and
        // then listed in the order they came.
        for (const std::string& c: _dtdComments) listing.line(c);
        _dtdComments.clear();
    }
    void startEntity(const std::string&) override {}
    void endEntity(const std::string&) override {}
    void startCDATA() override {}
    void endCDATA() override {}
    void comment(const char ch[], int start, int length) override
    {
        const std::string l = "C \"" + std::string(ch + start, static_cast<std::size_t>(length)) + "\"";
        if (_inDTD)
            _dtdComments.push_back(l);
        else
            listing.line(l);
    }
    void notationDecl(const std::string& name, const std::string* publicId, const std::string* systemId) override
    {
        // A missing identifier is listed like an empty one, which is also what ReadBack produces
        // for an identifier that is absent.
        _notations.push_back("! NOTATION " + name + " \"" + (publicId ? *publicId : E) + "\" \""
                             + (systemId ? *systemId : E) + "\"");
    }
    void unparsedEntityDecl(const std::string& name, const std::string* publicId, const std::string& systemId,
                            const std::string& notationName) override
    {
        _entities.push_back("! ENTITY " + name + " \"" + (publicId ? *publicId : E) + "\" \"" + systemId + "\" "
                            + notationName);
    }

    // Lists notations before entities, whatever order they were reported in, as the header does.
    // Each call adds the declarations again, so it is meant to be called once.
    std::string str()
    {
        for (const std::string& l: _notations) listing.declaration(l);
        for (const std::string& l: _entities) listing.declaration(l);
        return listing.str();
    }

private:
    bool                     _inDTD = false;
    std::vector<std::string> _dtdComments;
    std::vector<std::string> _notations;
    std::vector<std::string> _entities;
};

/// Compares two listings line by line and reports the first difference;
/// a diff of whole listings of this size would take gtest too long.
void expectSameListing(const std::string& expected, const std::string& actual)
{
    std::istringstream e(expected), a(actual);
    std::string le, la;
    for (std::size_t n = 1;; ++n)
    {
        // Both lines are read before anything is compared, so the two streams advance together
        // even when one of them has ended.
        const bool moreE = static_cast<bool>(std::getline(e, le));
        const bool moreA = static_cast<bool>(std::getline(a, la));
        if (!moreE && !moreA) return;
        // Comparing the two flags catches a listing that is only the beginning of the other; the
        // missing line is shown as (end).
        if (moreE != moreA || le != la)
        {
            ADD_FAILURE() << "listings differ at line " << n << "\n expected: " << (moreE ? le : "(end)")
                          << "\n   actual: " << (moreA ? la : "(end)");
            return;
        }
    }
}

class ReadBack
{
public:
    // The reader gets a pointer and a size. At the calls in these tests the string is a temporary
    // or a local that lives until listing() has returned.
    explicit ReadBack(const std::string& document): _reader(document.data(), document.size())
    {
        // Tables are addressed by DocumentVocabulary::ID, so the IDs used have to stay below 10.
        // Each starts with an empty string at index 0, which lets the indices read from the
        // document serve as subscripts.
        _tables.resize(10, std::vector<std::string>(1));
        // The prefix xml and its namespace take index 1 on both sides, which is why the first
        // prefix a document declares is index 2 (81).
        _tables[DocumentVocabulary::PREFIX].push_back("xml");
        _tables[DocumentVocabulary::NAMESPACE_NAME].push_back(Tarvo::XML::NamespaceSupport::XML_NAMESPACE);
        // Name indices start at 1 as well; slot 0 is a filler that qualifiedName() refuses.
        _elements.resize(1);
        _attributes.resize(1);
    }

    // Decodes the document from its first bit to its end. The reader moves on and the tables grow,
    // so an object serves for one call.
    std::string listing()
    {
        header();
        _listing.line("startDocument");
        children(false);
        _listing.line("endDocument");
        return _listing.str();
    }

private:
    struct Name
    {
        std::string prefix, uri, localName;
    };

    // Takes the next n bits as a number, first bit most significant, and throws when the document
    // ends too early.
    unsigned int bits(int n)
    {
        unsigned int v = 0;
        if (!_reader.read(v, n)) throw FISException("end of document");
        return v;
    }

    // Looks ahead without moving; the result is read into one octet, so n is at most 8.
    unsigned int peek(int n)
    {
        unsigned char v = 0;
        if (!_reader.peek(v, n)) throw FISException("end of document");
        return v;
    }

    template <class T>
    static void enter(std::vector<T>& table, const T& value)
    {
        // The size counts the filler at index 0, so the last value enters at size 2^20 and gets
        // index 2^20. Values are not looked up first: a literal marked for entry takes a new index
        // even if the table holds it already, and the writer has to count the same way.
        if (table.size() <= (1u << 20)) table.push_back(value);
    }

    // Reads a string that starts on the first bit of an octet: a leading 1 means an index, a
    // leading 0 a literal, which is entered without a further bit. So 00 70 enters p, and 81
    // returns entry 2.
    std::string identifying(DocumentVocabulary::ID id)
    {
        std::vector<std::string>& table = _tables[id];
        if (bits(1))
        {
            unsigned int idx;
            Decoder::integer(_reader, idx);
            if (idx >= table.size()) throw FISException("identifying index out of range");
            return table[idx];
        }
        std::string s;
        Decoder::nonEmptyOctetString(_reader, s);
        enter(table, s);
        return s;
    }

    // Like identifying(), but a literal says itself whether it is entered and how it is encoded.
    // It can start on the first bit, as in values and comments, or on the third, as in chunks.
    std::string nonIdentifying(DocumentVocabulary::ID id)
    {
        std::vector<std::string>& table = _tables[id];
        if (bits(1))
        {
            unsigned int idx;
            Decoder::integer(_reader, idx);
            // Index 0 is allowed and returns the empty string of slot 0, the only form in which an
            // empty value can appear.
            if (idx >= table.size()) throw FISException("non-identifying index out of range");
            return table[idx];
        }
        const bool add = bits(1) != 0;
        // 0 stands for UTF-8 and 3 for an encoding algorithm, whose number follows. Only number
        // 10, used for CDATA sections, is accepted, so output of encodedData() or binaryData()
        // cannot be read back here.
        const unsigned int how = bits(2);
        std::string s;
        if (how == 3)
        {
            unsigned int algorithm;
            Decoder::integer(_reader, algorithm);
            if (algorithm != 10) throw FISException("unexpected algorithm");
        }
        else if (how != 0)
        {
            throw FISException("unexpected character encoding");
        }
        Decoder::nonEmptyOctetString(_reader, s);
        // Only the characters are kept, not the algorithm; a listing makes no difference between a
        // CDATA section and plain text.
        if (add) enter(table, s);
        return s;
    }

    Name qualifiedName(std::vector<Name>& table)
    {
        // An attribute name starts on the second bit and an element name on the third. After the
        // four ones the attribute form has a filler bit, so five bits are skipped: 78 is 0 1111 0
        // 00, while 3C is 00 1111 00.
        const bool started2nd = _reader.bitPosition() == 1;
        // Four ones mark a literal name; no name index starts with them.
        if (peek(4) == 0xF)
        {
            bits(started2nd ? 5 : 4);
            const unsigned int presence = bits(2);
            Name name;
            if (presence & 2) name.prefix = identifying(DocumentVocabulary::PREFIX);
            if (presence & 1) name.uri = identifying(DocumentVocabulary::NAMESPACE_NAME);
            name.localName = identifying(DocumentVocabulary::LOCAL_NAME);
            // The name is entered after its parts, each of which may have entered strings in its
            // own table. Later indices then return the complete name, prefix included.
            enter(table, name);
            return name;
        }
        unsigned int idx;
        Decoder::integer(_reader, idx);
        if (idx == 0 || idx >= table.size()) throw FISException("name index out of range");
        return table[idx];
    }

    void header()
    {
        if (bits(32) != 0xE0000001) throw FISException("not a document");
        // Bit 20 would announce an initial vocabulary, which this decoder does not read, so a
        // document written with filled tables is refused here.
        const unsigned int presence = bits(8);
        if (presence & 0x60) throw FISException("additional data or initial vocabulary");
        if (presence & 0x10)
        {
            // 110000 starts a notation, and the last two bits of the octet tell whether a system
            // (2) and a public (1) identifier follow. The system identifier is read first,
            // although the listing names the public one first.
            while (peek(6) == 0x30)
            {
                bits(6);
                const unsigned int ids = bits(2);
                const std::string name = identifying(DocumentVocabulary::OTHER_NCNAME);
                const std::string systemId = (ids & 2) ? identifying(DocumentVocabulary::OTHER_URI) : E;
                const std::string publicId = (ids & 1) ? identifying(DocumentVocabulary::OTHER_URI) : E;
                _listing.declaration("! NOTATION " + name + " \"" + publicId + "\" \"" + systemId + "\"");
            }
            if (bits(8) != 0xF0) throw FISException("bad end of notations");
        }
        if (presence & 0x08)
        {
            // 1101000 starts an unparsed entity and the eighth bit announces a public identifier.
            // The system identifier is always present, and the notation's name comes last.
            while (peek(7) == 0x68)
            {
                bits(7);
                const bool hasPublic = bits(1) != 0;
                const std::string name = identifying(DocumentVocabulary::OTHER_NCNAME);
                const std::string systemId = identifying(DocumentVocabulary::OTHER_URI);
                const std::string publicId = hasPublic ? identifying(DocumentVocabulary::OTHER_URI) : E;
                const std::string notation = identifying(DocumentVocabulary::OTHER_NCNAME);
                _listing.declaration("! ENTITY " + name + " \"" + publicId + "\" \"" + systemId + "\" " + notation);
            }
            if (bits(8) != 0xF0) throw FISException("bad end of unparsed entities");
        }
    }

    /// Children up to and including their terminator.
    void children(bool inElement)
    {
        for (;;)
        {
            // The previous child ended in the first half of an octet. The second half is either F,
            // which ends this level too, or padding: in FF the first half ends the child and the
            // second its parent, in F0 only the child has ended.
            if (_reader.bitPosition() == 4)
            {
                if (bits(4) == 0xF) return;
            }
            if (_reader.bitPosition() != 0) throw FISException("child not aligned");
            const unsigned int b = peek(8);
            // Takes four bits only, so the caller goes on at position 4 and can find its own
            // terminator in the same octet.
            if ((b >> 4) == 0xF)
            {
                bits(4);
                return;
            }
            // A leading 0 marks an element at every level. The other kinds start with 1 and are
            // told apart by more bits: 10 for a chunk, E1 for a processing instruction, E2 for a
            // comment.
            if (!(b & 0x80))
            {
                element();
            }
            else if (inElement && (b >> 6) == 2)
            {
                bits(2);
                _listing.text(nonIdentifying(DocumentVocabulary::CONTENT_CHARACTER_CHUNK));
            }
            else if (b == 0xE1)
            {
                bits(8);
                const std::string target = identifying(DocumentVocabulary::OTHER_NCNAME);
                const std::string data = nonIdentifying(DocumentVocabulary::OTHER_STRING);
                // Strings of an instruction in the DTD are still read, so that they take their
                // place in the tables, but it is not listed, in step with SourceListing.
                if (!_inDTD) _listing.line("P " + target + " \"" + data + "\"");
            }
            else if (b == 0xE2)
            {
                bits(8);
                _listing.line("C \"" + nonIdentifying(DocumentVocabulary::OTHER_STRING) + "\"");
            }
            else if (!inElement && (b >> 2) == 0x31)
            {
                bits(6);
                const unsigned int ids = bits(2);
                // The identifiers are not listed, but they have to be read in this order to fill
                // the table and to reach the children.
                if (ids & 2) identifying(DocumentVocabulary::OTHER_URI);
                if (ids & 1) identifying(DocumentVocabulary::OTHER_URI);
                _inDTD = true;
                // The instructions of the DTD end with their own F, so they are read as a nested
                // level.
                children(false);
                _inDTD = false;
            }
            else
            {
                throw FISException("unexpected child");
            }
        }
    }

    // Reads an element from its first bit up to its own terminator. Element and children() call
    // each other, so the depth of the document is the depth of the recursion.
    void element()
    {
        bits(1);
        const bool hasAttributes = bits(1) != 0;
        // 111000 in place of a name announces namespace attributes, as in 38 or, with attributes,
        // 78.
        if (peek(6) == 0x38)
        {
            bits(6);
            // 110011 starts each declaration, followed by one bit for the prefix and one for the
            // namespace name: CF has both, CD only the namespace. The strings are read for their
            // table entries; names carry their own namespace.
            while (peek(6) == 0x33)
            {
                bits(6);
                const unsigned int presence = bits(2);
                if (presence & 2) identifying(DocumentVocabulary::PREFIX);
                if (presence & 1) identifying(DocumentVocabulary::NAMESPACE_NAME);
            }
            // The terminator 1111 is followed by six padding bits, so that the element's name
            // starts on the third bit of an octet, where it also stands without declarations.
            if (bits(10) != 0x3C0) throw FISException("bad end of namespace attributes");
        }
        const Name name = qualifiedName(_elements);
        _listing.line("( " + expanded(name.uri, name.localName));
        if (hasAttributes)
        {
            std::vector<std::string> lines;
            // An attribute starts with 0, so 1111 can only be the end of the list.
            while (peek(4) != 0xF)
            {
                bits(1);
                const Name attribute = qualifiedName(_attributes);
                // A name with a namespace but no prefix would stand for an attribute that XML
                // cannot express, so the decoder insists on the prefix.
                if (!attribute.uri.empty() && attribute.prefix.empty()) throw FISException("attribute without prefix");
                const std::string value = nonIdentifying(DocumentVocabulary::ATTRIBUTE_VALUE);
                lines.push_back("  A " + expanded(attribute.uri, attribute.localName) + "=\"" + value + "\"");
            }
            // Leaves the reader at position 4, where children() expects either its terminator or
            // padding.
            bits(4);
            _listing.attributes(lines);
        }
        children(true);
        _listing.line(") " + expanded(name.uri, name.localName));
    }

    BitStreamReader                       _reader;
    std::vector<std::vector<std::string>> _tables;
    std::vector<Name>                     _elements;
    std::vector<Name>                     _attributes;
    Listing                               _listing;
    bool                                  _inDTD = false;
};

/// Feeds events to the writer and to a source listing at once.
/// The listing of what the library's own parser reads from document.
std::string readBack(const std::string& document)
{
    SourceListing listing;
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    parser.setContentHandler(&listing);
    parser.setDTDHandler(&listing);
    parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Tarvo::XML::LexicalHandler*>(&listing));
    parser.parseMemoryNP(document.data(), document.size());
    return listing.str();
}

/// Feeds events to the writer and to a source listing at once.
class Tee
{
public:
    // Keeps references only. Prefix mappings go to the writer directly, as SourceListing ignores
    // them, and the tests report the start and end of the document to both sides themselves.
    Tee(FastInfosetWriter& writer, SourceListing& source): w(writer), s(source) {}

    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes)
    {
        w.startElement(uri, localName, qname, attributes);
        s.startElement(uri, localName, qname, attributes);
    }
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname)
    {
        w.endElement(uri, localName, qname);
        s.endElement(uri, localName, qname);
    }
    void comment(const std::string& text)
    {
        w.comment(text.data(), 0, static_cast<int>(text.size()));
        s.comment(text.data(), 0, static_cast<int>(text.size()));
    }

    FastInfosetWriter& w;
    SourceListing&     s;
};


// The tables of a VOC_HASH vocabulary fill up: 19 slots for comments, 251 for
// prefixes and namespace names, 40009 for attribute values. A valid document
// must still be written, and a reader must rebuild the same events.
TEST(FastInfosetWriterTest, FullTablesStillWriteTheDocument)
{
    std::ostringstream out;
    SourceListing source;
    {
        FastInfosetWriter writer(out);
        Tee tee(writer, source);
        writer.startDocument();
        source.startDocument();
        AttributesImpl none;
        tee.startElement(E, "root", "root", none);
        // 500 different comments, each reported twice, against 19 slots: most of them remain
        // literals in both rounds.
        for (int i = 0; i < 1000; ++i) tee.comment("c" + std::to_string(i % 500));
        for (int i = 0; i < 300; ++i)
        {
            const std::string prefix = "p" + std::to_string(i);
            const std::string uri = "urn:" + std::to_string(i);
            writer.startPrefixMapping(prefix, uri);
            AttributesImpl list;
            // The attribute has the prefix and namespace of its element, so once the tables are
            // full both names have to be written without relying on new entries.
            list.addAttribute(uri, "a", prefix + ":a", "CDATA", "v");
            tee.startElement(uri, "e", prefix + ":e", list);
            tee.endElement(uri, "e", prefix + ":e");
            writer.endPrefixMapping(prefix);
        }
        for (int i = 0; i < 100000; ++i)
        {
            AttributesImpl list;
            // Each value of v is new, so 100000 of them overfill the table. The 100 values of w
            // all occur among the first hundred elements and are entered while there is room.
            list.addAttribute(E, "v", "v", "CDATA", std::to_string(i) + (i % 7 == 0 ? "" : "x"));
            list.addAttribute(E, "w", "w", "CDATA", std::to_string(i % 100));
            tee.startElement(E, "x", "x", list);
            tee.endElement(E, "x", "x");
        }
        tee.endElement(E, "root", "root");
        writer.endDocument();
        source.endDocument();
    }
    // The comparison runs after the block, when the writer has been destroyed.
    expectSameListing(source.str(), ReadBack(out.str()).listing());
}

// Bindings last as long as the element that declares them, whatever the
// levels in between declare: a prefix bound again inside, a generated one for
// an element deep in a level that declares nothing, and the outer binding
// back for the siblings that follow. The bytes pin which declarations are
// written where (38 CF ... F0): p at root and inner; ns1 for the first unbound
// element and, as a binding of its level, again for its sibling p:g; ns2 for
// the second unbound element; none for p:s, whose p is u1 again.
TEST(FastInfosetWriterTest, NamespaceBindingsEndWithTheirElements)
{
    std::ostringstream out;
    SourceListing source;
    {
        FastInfosetWriter writer(out);
        Tee tee(writer, source);
        AttributesImpl none;
        AttributesImpl qualified;
        qualified.addAttribute("u1", "a", "p:a", "CDATA", "v");
        writer.startDocument();
        source.startDocument();
        writer.startPrefixMapping("p", "u1");
        tee.startElement("u1", "root", "p:root", none);
        tee.startElement(E, "plain", "plain", none);
        writer.startPrefixMapping("p", "u2");
        tee.startElement("u2", "inner", "p:inner", none);
        tee.startElement(E, "deep", "deep", none);
        tee.startElement("u3", "unbound", "unbound", none);
        tee.endElement("u3", "unbound", "unbound");
        tee.startElement("u2", "g", "p:g", none);
        tee.endElement("u2", "g", "p:g");
        tee.endElement(E, "deep", "deep");
        tee.endElement("u2", "inner", "p:inner");
        writer.endPrefixMapping("p");
        tee.startElement("u1", "s", "p:s", qualified);
        tee.endElement("u1", "s", "p:s");
        tee.startElement("u3", "unbound", "unbound", none);
        tee.endElement("u3", "unbound", "unbound");
        tee.endElement(E, "plain", "plain");
        tee.endElement("u1", "root", "p:root");
        writer.endPrefixMapping("p");
        writer.endDocument();
        source.endDocument();
    }
    expectSameListing(source.str(), readBack(out.str()));
    EXPECT_EQ(HEADER + " 38 CF 00 70 01 75 31 F0 3F 81 81 03 72 6F 6F 74 3C 04 70 6C 61 69 6E 38 CF 81 01 75 32 F0"
                       " 3F 81 82 04 69 6E 6E 65 72 3C 03 64 65 65 70 38 CF 02 6E 73 31 01 75 33 F0 3F 82 83 06 75"
                       " 6E 62 6F 75 6E 64 F0 38 CF 82 83 F0 3F 81 82 00 67 FF F0 7F 81 81 00 73 7B 81 81 00 61 40"
                       " 76 FF 38 CF 02 6E 73 32 83 F0 3F 83 83 84 FF FF",
              hex(out.str()));
}

// Unprefixed elements in the default namespace write no prefix while that
// binding holds; once an inner default namespace ends, an element in it needs
// a generated prefix (ns1, 38 CF 02 6E 73 31 82 F0), and one in the outer
// namespace has none again (its sibling level's ns1 is declared once more).
TEST(FastInfosetWriterTest, DefaultNamespaceServesOnlyWhileBound)
{
    std::ostringstream out;
    SourceListing source;
    {
        FastInfosetWriter writer(out);
        Tee tee(writer, source);
        AttributesImpl none;
        writer.startDocument();
        source.startDocument();
        writer.startPrefixMapping(E, "u1");
        tee.startElement("u1", "root", "root", none);
        tee.startElement("u1", "a", "a", none);
        tee.endElement("u1", "a", "a");
        writer.startPrefixMapping(E, "u2");
        tee.startElement("u2", "b", "b", none);
        tee.startElement("u2", "c", "c", none);
        tee.endElement("u2", "c", "c");
        tee.endElement("u2", "b", "b");
        writer.endPrefixMapping(E);
        tee.startElement("u2", "d", "d", none);
        tee.endElement("u2", "d", "d");
        tee.startElement("u1", "a", "a", none);
        tee.endElement("u1", "a", "a");
        tee.endElement("u1", "root", "root");
        writer.endPrefixMapping(E);
        writer.endDocument();
        source.endDocument();
    }
    expectSameListing(source.str(), readBack(out.str()));
    EXPECT_EQ(HEADER + " 38 CD 01 75 31 F0 3D 81 03 72 6F 6F 74 3D 81 00 61 F0 38 CD 01 75 32 F0 3D 82 00 62 3D 82"
                       " 00 63 FF 38 CF 02 6E 73 31 82 F0 3F 81 82 00 64 F0 38 CF 81 82 F0 01 FF F0",
              hex(out.str()));
}

// Once a table is full, a value it lacks is a literal that readers must not
// enter (add-to-table bit 0), while values it holds are still indices.
TEST(FastInfosetWriterTest, FullTableWritesLiteralsWithoutAddToTable)
{
    const std::string bytes = written(inRoot([](FastInfosetWriter& w) {
        // Index 0 holds the empty string, so of the 19 slots 18 are left for c0 to c17, and c18
        // finds the table full.
        for (int i = 0; i < 19; ++i) comment(w, "c" + std::to_string(i));
        comment(w, "c0");
    }));
    std::string expected = HEADER + " 3C 00 61";
    // The octet after E2 is 41 for a two-octet value and 42 for three: 4 is the add-to-table bit,
    // and the low bits are the length less one.
    for (int i = 0; i < 18; ++i) expected += " E2 " + std::string(i < 10 ? "41 " : "42 ") + hex("c" + std::to_string(i));
    // 02 is the same as 42 with the add-to-table bit cleared. c0 is still found and written as
    // index 1 (80).
    expected += " E2 02 " + hex("c18") + " E2 80 FF";
    EXPECT_EQ(expected, bytes);
}

TEST(FastInfosetWriterTest, MapVocabularyStopsEnteringAtTheIndexLimit)
{
    // Beyond 2^20 entries an index cannot be written; 2^20 + 10 distinct values
    // fill the table to its last index and come out as literals after that.
    std::ostringstream out;
    SourceListing source;
    {
        FastInfosetWriter writer(out, false, DocumentVocabulary::VOC_MAP);
        writer.startDocument();
        source.startDocument();
        AttributesImpl none;
        writer.startElement(E, "r", "r", none);
        source.startElement(E, "r", "r", none);
        std::string s;
        for (unsigned int i = 0; i < (1u << 20) + 10; ++i)
        {
            s = std::to_string(i);
            // Each number is a chunk of its own and new to the table, so the last ten come after
            // the table has reached its last index.
            text(writer, s);
            source.characters(s.data(), 0, static_cast<int>(s.size()));
            // Without an event in between, the texts would merge into a single chunk. An empty
            // comment is written as an index and adds no entry.
            writer.comment("", 0, 0); // ends the chunk
            source.comment("", 0, 0);
        }
        writer.endElement(E, "r", "r");
        source.endElement(E, "r", "r");
        writer.endDocument();
        source.endDocument();
    }
    expectSameListing(source.str(), ReadBack(out.str()).listing());
}


// Copies a table in index order, starting with the empty string at index 0, so a position in the
// result is the index in the output.
std::vector<std::string> entries(const FastInfosetWriter& writer, DocumentVocabulary::ID id)
{
    const DocumentVocabulary::StringVocabulary& table = *writer.getDocumentVocabulary().vocabulary(id);
    std::vector<std::string> result;
    for (std::size_t i = 0; i < table.size(); ++i) result.push_back(table.value(i));
    return result;
}

// Reads with the library's parser and not with ReadBack, because a later document of the same
// writer carries an initial vocabulary.
std::string readWithOurParser(const std::string& document)
{
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    Tarvo::FastInfoset::Test::EventRecorder recorder;
    parser.setContentHandler(recorder.plain());
    parser.parseMemoryNP(document.data(), document.size());
    return recorder.listing();
}

// An attribute's prefix follows XMLWriter's rule (NamespaceSupport::attributePrefix).
// The writer used to bind the attribute's suggested prefix to its URI even where
// that prefix already named the element (declared on it, or further out), which
// moved the element into the attribute's namespace; now such an attribute gets a
// generated prefix (one the application did not bind: ns1 is taken here), and one
// whose URI some prefix already has takes that one.
TEST(FastInfosetWriterTest, AttributePrefixNeverMovesAnotherName)
{
    std::ostringstream out;
    {
        FastInfosetWriter writer(out);
        AttributesImpl declaredHere;
        declaredHere.addAttribute("urn:b", "x", "p:x", "CDATA", "1");
        AttributesImpl boundOutside;
        boundOutside.addAttribute("urn:c", "x", "p:x", "CDATA", "2");
        AttributesImpl otherPrefix;
        otherPrefix.addAttribute("urn:q", "y", "r:y", "CDATA", "3");
        writer.startDocument();
        writer.startPrefixMapping("p", "urn:a");
        writer.startPrefixMapping("ns1", "urn:n");
        writer.startPrefixMapping("q", "urn:q");
        writer.startElement("urn:a", "r", "p:r", declaredHere);
        writer.emptyElement("urn:a", "e", "p:e", boundOutside);
        writer.emptyElement("urn:a", "f", "p:f", otherPrefix);
        writer.endElement("urn:a", "r", "p:r");
        writer.endPrefixMapping("q");
        writer.endPrefixMapping("ns1");
        writer.endPrefixMapping("p");
        writer.endDocument();
    }
    // Our parser gives attributes no qualified names: the declarations (N) show their prefixes.
    // ns3 comes again for p:f: generated bindings are made in the parent's context.
    EXPECT_EQ("startDocument\n"
              "( {urn:a}r  [p:r]\n  N ns1=\"urn:n\"\n  N ns2=\"urn:b\"\n  N p=\"urn:a\"\n  N q=\"urn:q\"\n"
              "  A {urn:b}x=\"1\"\n"
              "( {urn:a}e  [p:e]\n  N ns3=\"urn:c\"\n  A {urn:c}x=\"2\"\n) {urn:a}e\n"
              "( {urn:a}f  [p:f]\n  N ns3=\"urn:c\"\n  A {urn:q}y=\"3\"\n) {urn:a}f\n"
              ") {urn:a}r\nendDocument\n",
              readWithOurParser(out.str()));
}


// Whenever the tables are read, in the middle of a document or between two,
// they hold every value written so far at the index the output used for it,
// and an entry the caller adds through getDocumentVocabulary() is the writer's too.
TEST(FastInfosetWriterTest, TablesHoldEveryValueAtTheIndexTheOutputUses)
{
    typedef std::vector<std::string> Entries;
    const DocumentVocabulary::ID VALUES = DocumentVocabulary::ATTRIBUTE_VALUE;
    const auto values = [](FastInfosetWriter& w, std::initializer_list<const char*> list) {
        for (const char* v: list) w.emptyElement(E, "b", "b", attrs("x", v));
    };
    const auto firstDocument = [&](FastInfosetWriter& w, bool check) {
        w.startDocument();
        w.startElement(E, "a", "a");
        values(w, {"1", "2", "", "1"});
        text(w, "t");
        if (check)
        {
            EXPECT_EQ((Entries{"", "1", "2"}), entries(w, VALUES));
        }
        values(w, {"3", "2"});
        if (check)
        {
            EXPECT_EQ((Entries{"", "1", "2", "3"}), entries(w, VALUES));
            EXPECT_EQ((Entries{"", "t"}), entries(w, DocumentVocabulary::CONTENT_CHARACTER_CHUNK));
            // Looked up through the const view too, which changes nothing.
            const FastInfosetWriter& constWriter = w;
            bool found;
            EXPECT_EQ(3u, constWriter.getDocumentVocabulary().vocabulary(VALUES)->exists("3", found));
            EXPECT_TRUE(found);
        }
        values(w, {"4"});
        w.endElement(E, "a", "a");
        w.endDocument();
    };
    const auto secondDocument = [&](FastInfosetWriter& w) {
        w.startDocument();
        w.startElement(E, "a", "a");
        values(w, {"4", "5", "1", "5"});
        text(w, "t");
        w.endElement(E, "a", "a");
        w.endDocument();
    };
    const auto alone = [](const std::function<void(FastInfosetWriter&)>& document) {
        std::ostringstream out;
        {
            FastInfosetWriter writer(out);
            document(writer);
        }
        return out.str();
    };

    std::ostringstream out;
    FastInfosetWriter writer(out);
    firstDocument(writer, true);
    const std::string first = out.str();
    secondDocument(writer);
    // A kept writer's second document starts from the tables a new writer
    // starts from: its bytes are a new writer's, and its tables hold its own values.
    EXPECT_EQ((Entries{"", "4", "5", "1"}), entries(writer, VALUES));
    EXPECT_EQ(alone([&](FastInfosetWriter& w) { firstDocument(w, false); }), first);
    EXPECT_EQ(alone(secondDocument), out.str().substr(first.size()));

    std::ostringstream primedOut;
    FastInfosetWriter primed(primedOut);
    bool existed;
    primed.getDocumentVocabulary().vocabulary(VALUES)->index("5", existed);
    secondDocument(primed);
    EXPECT_EQ((Entries{"", "5", "4", "1"}), entries(primed, VALUES));
    EXPECT_EQ(readWithOurParser(alone(secondDocument)), readWithOurParser(primedOut.str()));
}

//
// Documents from XML text
//


std::string readFile(const std::string& path)
{
    // Binary mode keeps line ends and UTF-16 text unchanged. A file that cannot be opened gives an
    // empty string, which callers check where it matters.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void parse(const std::string& xml, Tarvo::XML::ContentHandler* pContent, Tarvo::XML::LexicalHandler* pLexical,
           Tarvo::XML::DTDHandler* pDTD)
{
    Tarvo::XML::SAXParser parser;
    // Asks the parser for qualified names, from which the writer can keep the prefixes of the
    // document.
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    parser.setContentHandler(pContent);
    parser.setDTDHandler(pDTD);
    // The property passes through void*, so the pointer has to be a LexicalHandler* before the
    // cast. The parameter's type ensures that, also for the classes here that inherit several
    // handlers and whose address differs from that of the base.
    parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<void*>(pLexical));
    parser.parseMemoryNP(xml.data(), xml.size());
}

// The writer itself is the content, lexical and DTD handler, so text, comments, CDATA limits and
// notations reach it in the parser's order.
std::string encode(const std::string& xml)
{
    std::ostringstream out;
    {
        FastInfosetWriter writer(out);
        parse(xml, &writer, &writer, &writer);
    }
    return out.str();
}

const std::string SHARED(TARVO_SHARED_DIR);

// Where this writer's choices are those of the independent implementation
// that made the vectors (no text split by the parser, no CDATA section, no
// declaration in the DTD, values short enough for both), the bytes agree.
TEST(FastInfosetWriterTest, MatchesPeerVectors)
{
    const char* names[] = {"xmlconf-eduni-e22-utf8-bom", "xmlconf-xmltest-sa-051-utf16le-thai-names",
                           "xmlconf-xmltest-sa-063-nonascii-names", "xmlconf-oasis-p60pass1-default-kinds",
                           "xmlconf-eduni-ns10-022-default-ns-rebinding"};
    for (const char* name: names)
    {
        SCOPED_TRACE(name);
        const std::string xml = readFile(SHARED + "/corpus/" + name + ".xml");
        const std::string fi = readFile(SHARED + "/fi-vectors/" + name + ".fi");
        // GTEST_SKIP leaves the whole test, so the first missing pair also ends the comparison of
        // the names after it.
        if (xml.empty() || fi.empty()) GTEST_SKIP() << "missing " << SHARED << "/corpus or /fi-vectors: " << name;
        EXPECT_EQ(hex(fi), hex(encode(xml)));
    }
}

/// The XML files of the corpus, as its manifest lists them; none without it.
std::vector<std::string> corpusFiles()
{
    std::vector<std::string> files;
    std::ifstream manifest(SHARED + "/corpus/MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);
    while (std::getline(manifest, line))
    {
        const std::string file = line.substr(0, line.find('\t'));
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".xml") == 0) files.push_back(file);
    }
    return files;
}

// Every corpus document converts, and reading the result back gives the
// events the XML parser reported.
TEST(FastInfosetWriterTest, CorpusReadsBackWithTheSameEvents)
{
    const std::vector<std::string> files = corpusFiles();
    if (files.empty()) GTEST_SKIP() << "missing " << SHARED << "/corpus/MANIFEST.tsv";
    int documents = 0;
    for (const std::string& file: files)
    {
        SCOPED_TRACE(file);
        const std::string xml = readFile(SHARED + "/corpus/" + file);
        SourceListing source;
        parse(xml, &source, &source, &source);
        std::string fi;
        try
        {
            fi = encode(xml);
            expectSameListing(source.str(), readBack(fi));
        }
        catch (const Tarvo::Exception& exc)
        {
            ADD_FAILURE() << exc.displayText();
        }
        ++documents;
    }
    EXPECT_EQ(60, documents);
}

// One writer kept for the whole corpus, on a new stream per document, writes
// every document exactly as a new writer does, with either kind of table.
TEST(FastInfosetWriterTest, KeptWriterWritesTheCorpusAsNewWritersDo)
{
    const std::vector<std::string> files = corpusFiles();
    if (files.empty()) GTEST_SKIP() << "missing " << SHARED << "/corpus/MANIFEST.tsv";
    for (DocumentVocabulary::VocabularyImpl impl: {DocumentVocabulary::VOC_HASH, DocumentVocabulary::VOC_MAP})
    {
        SCOPED_TRACE(impl);
        std::ostringstream none;
        FastInfosetWriter kept(none, false, impl);
        for (const std::string& file: files)
        {
            SCOPED_TRACE(file);
            const std::string xml = readFile(SHARED + "/corpus/" + file);
            std::ostringstream fresh;
            {
                FastInfosetWriter writer(fresh, false, impl);
                parse(xml, &writer, &writer, &writer);
            }
            std::ostringstream out;
            kept.setOutputStream(out);
            parse(xml, &kept, &kept, &kept);
            kept.setOutputStream(none); // out goes before the writer
            // Not EXPECT_EQ: a difference in a large document would print megabytes.
            EXPECT_TRUE(fresh.str() == out.str()) << fresh.str().size() << " bytes from a new writer, "
                                                  << out.str().size() << " from the kept one";
        }
        EXPECT_TRUE(none.str().empty());
    }
}

// A document cut short by reset() leaves nothing for the next one: neither
// its entries, nor its open elements, nor its generated prefixes, nor its queued text.
TEST(FastInfosetWriterTest, ResetDropsADocumentCutShort)
{
    const auto document = [](FastInfosetWriter& w) {
        w.startDocument();
        w.startElement("urn:a", "a", "");
        w.emptyElement("", "b", "b", attrs("x", "1"));
        text(w, "t");
        w.endElement("urn:a", "a", "");
        w.endDocument();
    };
    std::ostringstream fresh;
    {
        FastInfosetWriter writer(fresh);
        document(writer);
    }
    std::ostringstream cut;
    FastInfosetWriter writer(cut);
    writer.startDocument();
    writer.startElement("urn:b", "c", "");
    writer.emptyElement("", "b", "b", attrs("y", "2"));
    text(writer, "u");
    writer.reset();
    EXPECT_EQ(FastInfosetWriter::UNINITIALIZED, writer.state());
    std::ostringstream out;
    writer.setOutputStream(out);
    document(writer);
    EXPECT_EQ(hex(fresh.str()), hex(out.str()));
}

} // namespace
