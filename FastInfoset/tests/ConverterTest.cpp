#include "Tarvo/FastInfoset/Converter.h"

#include "EventRecorder.h"
#include "TestSupport.h"
#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/FastInfoset/Utility.h"
#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/XML/SAXException.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"
#include "Tarvo/XML/XMLWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::EventRecorder;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;
using Tarvo::FastInfoset::Test::hex;
using Tarvo::FastInfoset::Test::readFile;

namespace {

// Ends in a slash because file names are appended to it directly.
const std::string CORPUS = std::string(TARVO_SHARED_DIR) + "/corpus/";

std::vector<std::string> corpusFiles()
{
    return Tarvo::FastInfoset::Test::xmlFileNames(CORPUS);
}

// Strings up to maxIndexedStringLength bytes, that length included, are entered in the tables, and
// a repeat of one becomes an index. options combines the Converter flags; 0 means no typing, no
// filter and no declaration. Exceptions pass through to the caller.
std::string toFIS(const std::string& xml, int maxIndexedStringLength, int options)
{
    std::istringstream in(xml);
    std::ostringstream out;
    Converter::convertToFIS(in, out, maxIndexedStringLength, options);
    return out.str();
}

// options are those of the XML writer, not the Converter flags that toFIS takes; with 0 the text
// has no XML declaration.
std::string toXML(const std::string& fi, int options)
{
    std::istringstream in(fi);
    std::ostringstream out;
    Converter::convertToXML(in, out, options);
    return out.str();
}

/// The listing of XML text as our SAXParser reports it; comments inside the
/// DTD are listed after it, where the writer puts them.
std::string xmlListing(const std::string& xml)
{
    Tarvo::XML::SAXParser parser;
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACES, true);
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    EventRecorder recorder;
    recorder.setListDTDComments(true);
    parser.setContentHandler(recorder.plain());
    // The property travels as void*, which loses the type. The cast to LexicalHandler* must come
    // first, so that the address is that of this base and not of the whole recorder.
    parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                       static_cast<Tarvo::XML::LexicalHandler*>(&recorder));
    parser.parseMemoryNP(xml.data(), xml.size());
    return recorder.listing();
}

/// The listing of a Fast Infoset document with typed values as X lines and,
/// with typedAttributes, typed attribute values with their algorithm;
/// without prefixes, elements are listed without their prefix.
std::string fiListing(const std::string& fi, bool prefixes = true, bool typedAttributes = true)
{
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, prefixes);
    EventRecorder recorder;
    // The recorder gets the algorithm of an attribute value from the parser. Without this call the
    // attributes are listed as plain text.
    if (typedAttributes) recorder.setParser(&parser);
    parser.setContentHandler(&recorder);
    parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                       static_cast<Tarvo::XML::LexicalHandler*>(&recorder));
    parser.parseMemoryNP(fi.data(), fi.size());
    return recorder.listing();
}

// What a document written without an XML declaration and without an initial vocabulary starts
// with, in front of its first element.
const std::string HEADER = "E0 00 00 01 00";

} // namespace


//
// Conversions over the corpus
//


TEST(ConverterTest, UtilityRoundTripKeepsStructureAttributesAndText)
{
    const std::vector<std::string> names = corpusFiles();
    // Without this check the loop would run over nothing and the test would pass without having
    // compared anything.
    if (names.empty()) GTEST_SKIP() << "no corpus in " << CORPUS;
    for (const std::string& name: names)
    {
        SCOPED_TRACE(name);
        const std::string xml = readFile(CORPUS + name);
        std::istringstream xmlIn(xml);
        std::ostringstream fiOut;
        Utility::convertToFIS(xmlIn, fiOut, 16);
        std::istringstream fiIn(fiOut.str());
        std::ostringstream xmlOut;
        Utility::convertToXML(fiIn, xmlOut);
        // Position 0 means that the declaration stands at the very start, not just somewhere in
        // the text.
        EXPECT_EQ(0u, xmlOut.str().find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        // Events are compared instead of text, because the written XML may differ in form, as in
        // its declaration, and still say the same.
        EXPECT_EQ(xmlListing(xml), xmlListing(xmlOut.str()));
    }
}


TEST(ConverterTest, TypedValuesDecodeToTheSameXml)
{
    const std::vector<std::string> names = corpusFiles();
    if (names.empty()) GTEST_SKIP() << "no corpus in " << CORPUS;
    // Sizes are added up over all files, since a single file need not hold a value worth typing.
    std::size_t plainSize = 0, typedSize = 0;
    for (const std::string& name: names)
    {
        SCOPED_TRACE(name);
        const std::string xml = readFile(CORPUS + name);
        const std::string plain = toFIS(xml, 16, 0);
        const std::string typed = toFIS(xml, 16, Converter::TYPED_VALUES);
        // Both sides pass through the same XML writer, so a difference can only come from how the
        // values were stored.
        EXPECT_EQ(toXML(plain, 0), toXML(typed, 0));
        plainSize += plain.size();
        typedSize += typed.size();
    }
    // Numbers are common enough in the corpus that typing must show.
    EXPECT_LT(typedSize, plainSize);
}


//
// Typed values
//


struct TypedCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique.
    const char* name;
    // Put between the tags as it is, so it may contain markup, as the CDATA case does.
    const char* text;
    // X lines are typed content with the algorithm's name, T lines are ordinary text.
    const char* listed; // the element's content line
};

class ConverterTypedTest: public testing::TestWithParam<TypedCase> {};

TEST_P(ConverterTypedTest, StoresTextWithTheSmallestExactAlgorithm)
{
    const std::string xml = std::string("<a>") + GetParam().text + "</a>";
    const std::string fi = toFIS(xml, 16, Converter::TYPED_VALUES);
    EXPECT_EQ(std::string("startDocument\n( a  [a]\n") + GetParam().listed + "\n) a\nendDocument\n", fiListing(fi));
    // The listing shows the value, not its spelling; this comparison proves that the original text
    // comes back.
    EXPECT_EQ(toXML(toFIS(xml, 16, 0), 0), toXML(fi, 0));
}

INSTANTIATE_TEST_SUITE_P(Texts, ConverterTypedTest, testing::Values(
    TypedCase{"Short",        "12345",                 "X shorts [12345]"},
    TypedCase{"Int",          "123456789",             "X ints [123456789]"},
    TypedCase{"Long",         "123456789012",          "X longs [123456789012]"},
    TypedCase{"IntList",      "100000 -200000 300000", "X ints [100000, -200000, 300000]"},
    TypedCase{"Booleans",     "true false true",       "X booleans [true, false, true]"},
    TypedCase{"Float",        "3.14159",               "X floats [3.14159(0x40490fd0)]"},
    TypedCase{"Double",       "3.141592653589793",     "X doubles [3.141592653589793(0x400921fb54442d18)]"},
    TypedCase{"UUID",         "550E8400-E29B-41D4-A716-446655440000",
                              "X uuids [550e8400-e29b-41d4-a716-446655440000]"},
    TypedCase{"Base64",       "AAECAwQFBgcICQoLDA0ODw==",
                              "X bytes hex:000102030405060708090a0b0c0d0e0f (16 bytes)"},
    // Not typed: short texts gain nothing, and other spellings of a value
    // would not come back as written.
    TypedCase{"TooShort",     "123",                   "T \"123\""},
    TypedCase{"Word",         "name",                  "T \"name\""},
    TypedCase{"LeadingZero",  "012345",                "T \"012345\""},
    TypedCase{"PlusSign",     "+12345",                "T \"+12345\""},
    TypedCase{"Spaces",       " 12345 ",               "T \" 12345 \""},
    TypedCase{"LowerUUID",    "550e8400-e29b-41d4-a716-446655440000",
                              "T \"550e8400-e29b-41d4-a716-446655440000\""},
    TypedCase{"LongFloat",    "3.14159000",            "T \"3.14159000\""},
    TypedCase{"Mixed",        "12345 apples",          "T \"12345 apples\""},
    TypedCase{"CDATA",        "<![CDATA[12345]]>",     "T \"12345\""}),
    [](const testing::TestParamInfo<TypedCase>& i) { return std::string(i.param.name); });


TEST(ConverterTest, TypedAttributeValues)
{
    // Two values qualify: n as an int and f as a float. "word" is no number, "12" is too short,
    // and "012345" would come back without its zero.
    const std::string xml = "<a n=\"123456789\" f=\"3.14159\" w=\"word\" s=\"12\" z=\"012345\"/>";
    const std::string fi = toFIS(xml, 16, Converter::TYPED_VALUES);
    // The recorder lists these attributes by name, not in the order of the source. ALG[3] is the
    // algorithm for ints and ALG[6] the one for floats.
    EXPECT_EQ("startDocument\n( a  [a]\n"
              "  A f=ALG[6] [3.14159(0x40490fd0)] lexical=\"3.14159\"\n"
              "  A n=ALG[3] [123456789] lexical=\"123456789\"\n"
              "  A s=\"12\"\n  A w=\"word\"\n  A z=\"012345\"\n"
              ") a\nendDocument\n", fiListing(fi));
    EXPECT_EQ(toXML(toFIS(xml, 16, 0), 0), toXML(fi, 0));
}


TEST(ConverterTest, TypedAttributeValuesOfRepeatedNames)
{
    // The writer writes attributes of names it has seen by a quicker path;
    // typing must reach those too.
    const std::string xml = "<a><p x=\"1234567\"/><p x=\"2345678\"/><p x=\"3456789\"/></a>";
    // The three values differ on purpose: a repeated value would be stored as text the second
    // time, and the test could not tell that from a missed typing.
    EXPECT_EQ("startDocument\n( a  [a]\n"
              "( p  [p]\n  A x=ALG[3] [1234567] lexical=\"1234567\"\n) p\n"
              "( p  [p]\n  A x=ALG[3] [2345678] lexical=\"2345678\"\n) p\n"
              "( p  [p]\n  A x=ALG[3] [3456789] lexical=\"3456789\"\n) p\n) a\nendDocument\n",
              fiListing(toFIS(xml, 16, Converter::TYPED_VALUES)));
}


TEST(ConverterTest, RepeatedShortValuesAreTypedOnlyOnce)
{
    // The second occurrence goes into the table as text, so that the third
    // becomes an index reference.
    const std::string xml = "<a><b v=\"1234567\"/><b v=\"1234567\"/><b v=\"1234567\"/></a>";
    const std::string listing = fiListing(toFIS(xml, 16, Converter::TYPED_VALUES));
    // The second and third element look alike here, because an index reference is resolved before
    // the value is reported.
    EXPECT_EQ("startDocument\n( a  [a]\n( b  [b]\n  A v=ALG[3] [1234567] lexical=\"1234567\"\n) b\n"
              "( b  [b]\n  A v=\"1234567\"\n) b\n( b  [b]\n  A v=\"1234567\"\n) b\n) a\nendDocument\n", listing);
}


TEST(ConverterTest, IndexLengthDecidesWhichStringsAreEntered)
{
    // Three occurrences of a 10-byte value and a 10-byte text: entered, the
    // four later ones are one-byte indices; not entered, they are literals of
    // twelve bytes (two of them the string's header).
    const std::string xml = "<a><b v=\"abcdefghij\">klmnopqrst</b><b v=\"abcdefghij\">klmnopqrst</b>"
                            "<b v=\"abcdefghij\">klmnopqrst</b></a>";
    // The limit is inclusive: with 10 both ten-byte strings are entered, just as with 16.
    const std::size_t entered = toFIS(xml, 10, 0).size();
    EXPECT_EQ(entered, toFIS(xml, 16, 0).size());
    // Two strings with two later occurrences each make four places, and each grows from 1 byte to
    // 12, so the document is 4 * 11 = 44 bytes longer.
    EXPECT_EQ(entered + 4 * 11, toFIS(xml, 9, 0).size());
    EXPECT_EQ(entered + 4 * 11, toFIS(xml, 0, 0).size());
    const std::string listing = fiListing(toFIS(xml, 16, 0));
    // The tables change the size only; the events must stay the same.
    EXPECT_EQ(listing, fiListing(toFIS(xml, 0, 0)));
}


TEST(ConverterTest, TypedValuesKeepTextAroundMarkupApart)
{
    // Each run of text between two pieces of markup is judged on its own.
    const std::string xml = "<a>12345<!--c-->6789012<b/>x 12345</a>";
    // The comment and the element b split the content into three runs: 12345 fits a short, 6789012
    // exceeds 32767 and becomes an int, and "x 12345" stays text as a whole although it contains a
    // number.
    const std::string fi = toFIS(xml, 16, Converter::TYPED_VALUES);
    EXPECT_EQ("startDocument\n( a  [a]\nX shorts [12345]\nC \"c\"\nX ints [6789012]\n( b  [b]\n) b\n"
              "T \"x 12345\"\n) a\nendDocument\n", fiListing(fi));
    EXPECT_EQ(toXML(toFIS(xml, 16, 0), 0), toXML(fi, 0));
}


//
// Options and errors
//


TEST(ConverterTest, OptionsSelectFilterAndDeclaration)
{
    const std::string xml = "<a>\n  <b>t</b>\n</a>";
    // "a" holds a chunk of three octets, "b" and a chunk of one; the filter
    // drops both chunks of white space.
    EXPECT_EQ(HEADER + " 3C 00 61 92 00 0A 20 20 3C 00 62 90 74 F0 90 0A FF", hex(toFIS(xml, 16, 0)));
    // Without the white space the ends of b and a follow each other and share the byte FF, which
    // leaves F0 for the end of the document. In the full form above, F0 ends b alone, and FF ends
    // a and the document.
    const std::string stripped = HEADER + " 3C 00 61 3C 00 62 90 74 FF F0";
    // The two options give the same bytes here, as both chunks they could drop are nothing but
    // white space.
    EXPECT_EQ(stripped, hex(toFIS(xml, 16, Converter::STRIP_WHITESPACE)));
    EXPECT_EQ(stripped, hex(toFIS(xml, 16, Converter::FILTER_WHITESPACE)));
    const std::string declared = toFIS(xml, 16, Converter::XML_DECLARATION);
    // The declaration is readable text in front of the binary header.
    EXPECT_EQ(0u, declared.find("<?xml encoding='finf'?>"));

    // White space is kept unless a filter is asked for, so the text comes back exactly.
    EXPECT_EQ("<a>\n  <b>t</b>\n</a>", toXML(toFIS(xml, 16, 0), 0));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><b>t</b></a>",
              toXML(toFIS(xml, 16, Converter::STRIP_WHITESPACE), Tarvo::XML::XMLWriter::WRITE_XML_DECLARATION));
}


// A comment inside the internal subset is written after the DTD (the
// DTD of a Fast Infoset document holds processing instructions only) and
// comes back right after the <!DOCTYPE>, not before it; the element
// declaration is lost, as Fast Infoset has no place for it.
TEST(ConverterTest, CommentOfTheInternalSubsetFollowsTheDoctype)
{
    const std::string xml = "<!DOCTYPE r [ <!-- c --> <?p d?> <!ELEMENT r ANY> ]><!-- after --><r/>";
    EXPECT_EQ("<!DOCTYPE r [\n<?p d?>\n]><!-- c --><!-- after --><r/>", toXML(toFIS(xml, 16, 0), 0));
    EXPECT_EQ("<!DOCTYPE r>\n<!-- c -->\n<r/>\n",
              toXML(toFIS("<!DOCTYPE r [ <!-- c --> <!ELEMENT r ANY> ]><r/>", 16, 0),
                    Tarvo::XML::XMLWriter::PRETTY_PRINT));
}


TEST(ConverterTest, NegativeIndexLengthIsRefused)
{
    // Zero is the lowest length accepted; it means that no string is entered.
    expectThrowWithMessage<Tarvo::InvalidArgumentException>(
        [] { toFIS("<a/>", -1, 0); }, "The longest indexed string length must not be negative");
}


// Fast Infoset lets a name in no namespace hold a colon ("a:b" as the local
// name, without a prefix). convertToXML writes it as it is: well-formed XML
// that a reader without namespaces reads back with the same names, and that a
// namespace-aware reader refuses, taking the colon for an unbound prefix.
// ConverterFuzzer's oracle excuses such documents for this reason.
TEST(ConverterTest, ColonInANameWithoutNamespaceIsWrittenAsItIs)
{
    std::ostringstream fi;
    {
        FastInfosetWriter writer(fi);
        Tarvo::XML::AttributesImpl attributes;
        attributes.addAttribute("", "c:d", "c:d", "CDATA", "v");
        writer.startDocument();
        writer.startElement("", "a:b", "a:b", attributes);
        writer.endElement("", "a:b", "a:b");
        writer.endDocument();
    }
    EXPECT_EQ("startDocument\n( a:b  [a:b]\n  A c:d=\"v\"\n) a:b\nendDocument\n", fiListing(fi.str()));
    const std::string xml = toXML(fi.str(), 0);
    EXPECT_EQ("<a:b c:d=\"v\"/>", xml);

    Tarvo::XML::SAXParser plain;
    plain.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACES, false);
    EXPECT_NO_THROW(plain.parseMemoryNP(xml.data(), xml.size()));

    expectThrowWithMessage<Tarvo::XML::SAXParseException>([&] { xmlListing(xml); }, "unbound prefix (line 1, column 1)");
}

TEST(ConverterTest, ErrorsOfTheParsersPassUnchanged)
{
    // Each kind of bad input has its own exception: XML that is not well-formed, input that is no
    // Fast Infoset document at all, and a document that breaks off early.
    EXPECT_THROW(toFIS("<a><b></a>", 16, 0), Tarvo::XML::SAXParseException);
    EXPECT_THROW(toXML("<a/>", 0), FISException);
    // Three bytes less take away the end of the document, so the parser runs out of input while
    // the element is still open.
    const std::string fi = toFIS("<a>text</a>", 16, 0);
    EXPECT_THROW(toXML(fi.substr(0, fi.size() - 3), 0), FISEncodingException);
}


//
// Parser features, properties and wiring
//


namespace {

using Tarvo::XML::XMLReader;

/// Parses fi with the parser set up as given and returns the listing.
std::string listingWith(FastInfosetParser& parser, const std::string& fi)
{
    // The recorder lives only during this call, while the parser keeps the pointer. The parser
    // needs a new content handler before it parses again, which each further call here provides.
    // No lexical handler is set, so comments are not listed.
    EventRecorder recorder;
    parser.setContentHandler(&recorder);
    parser.parseMemoryNP(fi.data(), fi.size());
    return recorder.listing();
}

/// fi through the re-encoding pipeline of a parser with tables of impl.
std::string reencode(const std::string& fi, DocumentVocabulary::VocabularyImpl impl)
{
    std::ostringstream out;
    // The writer gets no vocabulary and no request for a declaration. If the result has either, it
    // came from fi through the parser.
    FastInfosetWriter writer(out);
    FastInfosetParser parser(impl);
    parser.initialize(&writer);
    parser.parseMemoryNP(fi.data(), fi.size());
    // Read while the writer still exists, so the writer must have put out everything by the end of
    // the document.
    return out.str();
}

} // namespace


TEST(FastInfosetParserWiringTest, NamespacesFeatureCannotBeSwitchedOff)
{
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    EXPECT_TRUE(parser.getFeature(XMLReader::FEATURE_NAMESPACES));
    // Switching on what is on already is accepted; only switching it off is refused, and the
    // refusal must leave both features as they were.
    parser.setFeature(XMLReader::FEATURE_NAMESPACES, true);
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, false);
    expectThrowWithMessage<Tarvo::XML::SAXNotSupportedException>(
        [&] { parser.setFeature(XMLReader::FEATURE_NAMESPACES, false); },
        "namespace support cannot be disabled: " + XMLReader::FEATURE_NAMESPACES);
    EXPECT_TRUE(parser.getFeature(XMLReader::FEATURE_NAMESPACES));
    EXPECT_FALSE(parser.getFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES));
}


TEST(FastInfosetParserWiringTest, NamespacePrefixesFeatureDecidesTheQualifiedName)
{
    const std::string fi = toFIS("<p:a xmlns:p='urn:p'><b/></p:a>", 16, 0);
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    // Prefixes are reported unless switched off. The same parser then reads the document again, so
    // a change between two documents must take effect.
    EXPECT_TRUE(parser.getFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES));
    EXPECT_EQ("startDocument\n( {urn:p}a  [p:a]\n  N p=\"urn:p\"\n( b  [b]\n) b\n) {urn:p}a\nendDocument\n",
              listingWith(parser, fi));
    // Without prefixes the qualified name is empty; the listing shows the local name then.
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, false);
    // Only the name in brackets changes, from p:a to a; the namespace and its declaration are
    // reported in both modes.
    EXPECT_EQ("startDocument\n( {urn:p}a  [a]\n  N p=\"urn:p\"\n( b  [b]\n) b\n) {urn:p}a\nendDocument\n",
              listingWith(parser, fi));
}


TEST(FastInfosetParserWiringTest, UnknownFeaturesAndPropertiesAreNotRecognized)
{
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    // The exception's message is the unknown name itself, hence name as the second argument of
    // each check.
    const std::string name = "http://example.org/sax/unknown";
    expectThrowWithMessage<Tarvo::XML::SAXNotRecognizedException>([&] { parser.getFeature(name); }, name);
    expectThrowWithMessage<Tarvo::XML::SAXNotRecognizedException>([&] { parser.setFeature(name, true); }, name);
    expectThrowWithMessage<Tarvo::XML::SAXNotRecognizedException>([&] { parser.getProperty(name); }, name);
    // setProperty has a form for pointers and one for strings; nullptr selects the first and the
    // std::string below the second, so both are covered.
    expectThrowWithMessage<Tarvo::XML::SAXNotRecognizedException>([&] { parser.setProperty(name, nullptr); }, name);
    expectThrowWithMessage<Tarvo::XML::SAXNotRecognizedException>(
        [&] { parser.setProperty(name, std::string("x")); }, name);
}


TEST(FastInfosetParserWiringTest, HandlerPropertiesTakePointersOnly)
{
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    EventRecorder recorder;
    // Kept as a LexicalHandler pointer, because the property hands back the address of that base,
    // which need not equal &recorder.
    Tarvo::XML::LexicalHandler* pLexical = &recorder;
    int declarations = 0; // the declaration handler is stored and returned only
    EXPECT_EQ(nullptr, parser.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER));
    EXPECT_EQ(nullptr, parser.getProperty(XMLReader::PROPERTY_DECLARATION_HANDLER));
    parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<void*>(pLexical));
    parser.setProperty(XMLReader::PROPERTY_DECLARATION_HANDLER, static_cast<void*>(&declarations));
    EXPECT_EQ(static_cast<void*>(pLexical), parser.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER));
    EXPECT_EQ(static_cast<void*>(&declarations), parser.getProperty(XMLReader::PROPERTY_DECLARATION_HANDLER));
    for (const std::string& name: {XMLReader::PROPERTY_LEXICAL_HANDLER, XMLReader::PROPERTY_DECLARATION_HANDLER})
    {
        expectThrowWithMessage<Tarvo::XML::SAXNotSupportedException>(
            [&] { parser.setProperty(name, std::string("handler")); }, "property does not take a string value: " + name);
    }
    // The refused string values must not have replaced the pointer stored before.
    EXPECT_EQ(static_cast<void*>(pLexical), parser.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER));

    // Comments reach the lexical handler set through the property.
    parser.setContentHandler(&recorder);
    const std::string fi = toFIS("<a><!--note--></a>", 16, 0);
    parser.parseMemoryNP(fi.data(), fi.size());
    EXPECT_EQ("startDocument\n( a  [a]\nC \"note\"\n) a\nendDocument\n", recorder.listing());
}


TEST(FastInfosetParserWiringTest, InitializeWiresTheWriter)
{
    // Both writers are wired to the same parser one after the other, so the second round also
    // shows what is left of the first.
    std::ostringstream fiOut, xmlOut;
    FastInfosetWriter fiWriter(fiOut);
    Tarvo::XML::XMLWriter xmlWriter(xmlOut, 0);
    EventRecorder recorder;
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);

    parser.initialize(&fiWriter);
    EXPECT_EQ(&fiWriter, parser.getContentHandler());
    EXPECT_EQ(&fiWriter, parser.getDTDHandler());
    EXPECT_EQ(&fiWriter, parser.getDocumentHandler());
    EXPECT_EQ(static_cast<void*>(static_cast<Tarvo::XML::LexicalHandler*>(&fiWriter)),
              parser.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER));

    parser.initialize(&xmlWriter);
    EXPECT_EQ(&xmlWriter, parser.getContentHandler());
    EXPECT_EQ(&xmlWriter, parser.getDTDHandler());
    // Only a FastInfosetWriter serves as document handler. Wiring an XMLWriter has to clear the
    // pointer, or the parser would still refer to the earlier writer.
    EXPECT_EQ(nullptr, parser.getDocumentHandler());
    EXPECT_EQ(static_cast<void*>(static_cast<Tarvo::XML::LexicalHandler*>(&xmlWriter)),
              parser.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER));
}


TEST(FastInfosetParserWiringTest, InitializeWithNullChangesNothing)
{
    std::ostringstream out;
    FastInfosetWriter writer(out);
    EventRecorder recorder;
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    // All four handlers are set beforehand, so that a null argument that cleared or replaced one
    // of them would show.
    parser.setContentHandler(&recorder);
    parser.setDTDHandler(&recorder);
    parser.setDocumentHandler(&writer);
    parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<void*>(static_cast<Tarvo::XML::LexicalHandler*>(&recorder)));

    // A bare nullptr would fit both overloads and not compile; the casts choose one each.
    parser.initialize(static_cast<FastInfosetWriter*>(nullptr));
    parser.initialize(static_cast<Tarvo::XML::XMLWriter*>(nullptr));
    EXPECT_EQ(&recorder, parser.getContentHandler());
    EXPECT_EQ(&recorder, parser.getDTDHandler());
    EXPECT_EQ(&writer, parser.getDocumentHandler());
    EXPECT_EQ(static_cast<void*>(static_cast<Tarvo::XML::LexicalHandler*>(&recorder)),
              parser.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER));
}


TEST(FastInfosetParserWiringTest, ReencodingKeepsTheEventsOfEveryCorpusFile)
{
    const std::vector<std::string> names = corpusFiles();
    if (names.empty()) GTEST_SKIP() << "no corpus in " << CORPUS;
    for (const std::string& name: names)
    {
        SCOPED_TRACE(name);
        // Typed values are switched on so that typed content also passes through the pipeline.
        const std::string fi = toFIS(readFile(CORPUS + name), 16, Converter::TYPED_VALUES);
        // Attributes reach the writer as text, whatever algorithm stored them,
        // so their algorithms are left out of the comparison; names with their
        // prefixes, text, typed content and everything else are compared. An
        // unprefixed element, reported without a qualified name, stays
        // unprefixed (xmlconf-eduni-ns10-039-attr-same-localname binds a
        // second prefix to the default namespace).
        const std::string expected = fiListing(fi, true, false);
        // The parser's own append-only tables as well as tables a writer could use.
        for (DocumentVocabulary::VocabularyImpl impl: {DocumentVocabulary::VOC_VECTOR, DocumentVocabulary::VOC_MAP})
        {
            const std::string again = reencode(fi, impl);
            // EXPECT_TRUE instead of EXPECT_EQ keeps whole listings out of the failure message;
            // the trace and the table kind tell which case failed.
            EXPECT_TRUE(expected == fiListing(again, true, false)) << "tables " << impl;
        }
    }
}


TEST(FastInfosetParserWiringTest, ReencodingHandsTheHeaderToTheWriter)
{
    // A document with an initial vocabulary and the XML declaration: the
    // writer of the pipeline reproduces its header, so the bytes come out the same.
    DocumentVocabulary primed(DocumentVocabulary::VOC_MAP);
    // index reports through this whether the entry was there already; the test does not use the
    // answer.
    bool existed;
    primed.vocabulary(DocumentVocabulary::LOCAL_NAME)->index("item", existed);
    primed.vocabulary(DocumentVocabulary::ATTRIBUTE_VALUE)->index("red", existed);
    // Names refer to strings by table index, counted from 1, and 0 stands for none. The entry
    // means no prefix, no namespace and local name 1, so "item" has to be entered before it.
    primed.elementNames()->index(QualifiedNameEntry(0, 0, 1), existed);
    std::ostringstream out;
    {
        // The second argument asks for the XML declaration, the third supplies the initial
        // vocabulary.
        FastInfosetWriter writer(out, true, primed);
        Tarvo::XML::AttributesImpl attributes;
        attributes.addAttribute("", "colour", "colour", "CDATA", "red");
        writer.startDocument();
        // "list" and "colour" are not in the initial vocabulary while "item" and "red" are, so the
        // document uses entries of both kinds. The second item repeats the first and can refer to
        // names entered by then.
        writer.startElement("", "list", "list");
        writer.emptyElement("", "item", "item", attributes);
        writer.emptyElement("", "item", "item", attributes);
        writer.endElement("", "list", "list");
        writer.endDocument();
    }
    const std::string fi = out.str();
    // Stops the test if there is no declaration, since the comparison below would then say nothing
    // about passing it on.
    ASSERT_EQ(0u, fi.find("<?xml encoding='finf'?>"));
    for (DocumentVocabulary::VocabularyImpl impl: {DocumentVocabulary::VOC_VECTOR, DocumentVocabulary::VOC_MAP,
                                                   DocumentVocabulary::VOC_HASH})
    {
        SCOPED_TRACE(impl);
        // Bytes can be compared here because the same writer class made both documents; one lost
        // header item or one different index would show.
        EXPECT_EQ(hex(fi), hex(reencode(fi, impl)));
    }
}


// A thread keeps the writer of its last conversion for the next: whatever
// came before (other options, other index lengths, a conversion that
// failed half way), a conversion writes the bytes it writes on a new thread.
TEST(ConverterTest, AConversionWritesWhatItWritesOnANewThread)
{
    struct Case
    {
        std::string xml;
        int         maxIndexed;
        int         options;
    };
    const std::vector<Case> cases = {
        {"<a/>", 16, 0},
        {"<r xmlns='urn:x'><e a='1' b='text'>12</e><e a='1' b='text'>x y</e></r>", 16, Converter::TYPED_VALUES},
        {"<r><e v='3.5'>3.5</e><e v='3.5'>true</e></r>", 7, Converter::TYPED_VALUES | Converter::XML_DECLARATION},
        {"<r> <e a='long value here'> text </e> </r>", 32, Converter::STRIP_WHITESPACE},
        {"<a/>", 0, Converter::XML_DECLARATION},
    };
    std::vector<std::string> alone;
    for (const Case& c: cases)
    {
        std::string fi;
        std::thread([&] { fi = toFIS(c.xml, c.maxIndexed, c.options); }).join();
        alone.push_back(fi);
    }
    for (int round = 0; round < 2; ++round)
    {
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            EXPECT_EQ(alone[i], toFIS(cases[i].xml, cases[i].maxIndexed, cases[i].options)) << round << " " << i;
            // A conversion cut short by malformed input leaves nothing to the next.
            EXPECT_THROW(toFIS("<a b='unused value'><c>text</a>", 16, Converter::TYPED_VALUES),
                         Tarvo::XML::SAXParseException);
        }
    }
}


// The same for the other direction: whatever the thread converted before
// (other options, a document that failed half way), FI becomes the XML text
// it becomes on a new thread.
TEST(ConverterTest, AConversionToXMLWritesWhatItWritesOnANewThread)
{
    const std::vector<std::string> documents = {
        toFIS("<a/>", 16, 0),
        toFIS("<r xmlns='urn:x' xmlns:p='urn:p'><p:e p:a='1' b='text'>12</p:e><e>x &amp; y</e></r>", 16, 0),
        toFIS("<r><e v='3.5'>3.5</e><!-- c --><?pi data?><e v='3.5'>true</e></r>", 7,
              Converter::TYPED_VALUES | Converter::XML_DECLARATION),
    };
    const int options[] = {0, 1, 2, 3};
    std::vector<std::string> alone;
    for (const std::string& fi: documents)
    {
        for (int o: options)
        {
            std::string xml;
            std::thread([&] { xml = toXML(fi, o); }).join();
            alone.push_back(xml);
        }
    }
    const std::string broken = documents[1].substr(0, documents[1].size() - 4);
    for (int round = 0; round < 2; ++round)
    {
        std::size_t i = 0;
        for (const std::string& fi: documents)
        {
            for (int o: options)
            {
                EXPECT_EQ(alone[i++], toXML(fi, o)) << round << " " << i;
                EXPECT_THROW(toXML(broken, o), FISException);
            }
        }
    }
}
