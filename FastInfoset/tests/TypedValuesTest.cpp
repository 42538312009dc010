#include "TypedValues.h"

#include "TestSupport.h"
#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/Converter.h"
#include "Tarvo/FastInfoset/DecodingAlgorithm.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/XML/Attributes.h"
#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/DefaultHandler.h"
#include "Tarvo/XML/LexicalHandler.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Tarvo::FastInfoset;

namespace {

const std::string CORPUS = std::string(TARVO_SHARED_DIR) + "/corpus/";

/// Collects what a value hands to a plain content handler: the text a
/// decoder reports for it.
class TextCollector: public Tarvo::XML::DefaultHandler<>
{
public:
    std::string text;

    void characters(const char ch[], int start, int length) override { text.append(ch + start, length); }
    void ignorableWhitespace(const char ch[], int start, int length) override { text.append(ch + start, length); }
};

/// The general path TypedValues::valueOf stands for: text encoded with
/// algorithm and decoded again, as a document carries it; null when the
/// algorithm refuses text or the value reads back as another text.
Tarvo::AutoPtr<Encoding> readBack(const TypedValues& values, unsigned int algorithm, const std::string& text)
{
    static const DecodingAlgorithm DECODINGS;
    // The length prefix of an encoded value starts on the fifth bit after
    // its discriminant and index; four bits in front give it that place.
    std::ostringstream out;
    Tarvo::AutoPtr<Encoding> value;
    try
    {
        {
            BitStreamWriter writer(out, false);
            writer.write(0, 4);
            values.encodings().encoding(algorithm)(writer, text);
            writer.complete(false);
        }
        const std::string bytes = out.str();
        BitStreamReader reader(bytes.data(), bytes.size());
        reader.skip(4);
        value = DECODINGS.decoding(algorithm)(reader);
    }
    catch (FISException&)
    {
        return Tarvo::AutoPtr<Encoding>();
    }
    TextCollector collector;
    value->handle(static_cast<Tarvo::XML::ContentHandler*>(&collector));
    if (collector.text != text) return Tarvo::AutoPtr<Encoding>();
    return value;
}

/// The algorithms whose exact decision (check, then the round trip) takes
/// text, as a bit set like TypedValues::candidates. Fails where the sizes
/// find() orders by differ from the check's, the round trip takes what the
/// check refuses, or the value find() makes differs from the one read back:
/// find() would choose otherwise than the checks and the round trip do.
/// Without everyPath, what the check refuses is taken as refused.
unsigned int exactlyAccepted(const TypedValues& values, const std::string& text, bool everyPath)
{
    unsigned int accepted = 0;
    for (unsigned int algorithm: TypedValues::ALGORITHMS)
    {
        const int octets = values.encodings().check(algorithm)(text);
        // A text the check refuses costs the round trip and the base64
        // value an exception each: everyPath tries them anyway.
        const bool tried = octets > 0 || everyPath;
        const Tarvo::AutoPtr<Encoding> back = tried ? readBack(values, algorithm, text) : Tarvo::AutoPtr<Encoding>();
        const bool readsBack = !back.isNull();
        const std::string where = "algorithm " + std::to_string(algorithm) + ", text \"" + text + "\"";
        if (octets > 0)
        {
            EXPECT_EQ(octets, values.validSize(algorithm, text)) << where;
            // The value find() makes without the bit stream is the one read back.
            const Tarvo::AutoPtr<Encoding> made = values.valueOf(algorithm, text);
            EXPECT_EQ(readsBack, !made.isNull()) << where;
            if (readsBack && made)
            {
                EXPECT_TRUE(back->content() == made->content()) << where;
            }
        }
        else if (tried)
        {
            EXPECT_FALSE(readsBack) << where;
            EXPECT_TRUE(values.valueOf(algorithm, text).isNull()) << where;
        }
        if (octets > 0 && readsBack) accepted |= 1u << algorithm;
    }
    return accepted;
}

/// Fails where the pre-filter drops an algorithm the exact decision takes:
/// that would change the bytes of a typed document.
void expectPreFilterKeeps(const TypedValues& values, const std::string& text)
{
    const unsigned int accepted = exactlyAccepted(values, text, true);
    EXPECT_EQ(accepted, accepted & TypedValues::candidates(text)) << "text \"" << text << "\"";
}

/// xml to Fast Infoset and back to XML text.
std::string roundTrip(const std::string& xml, int options)
{
    std::istringstream in(xml);
    std::ostringstream fi;
    Converter::convertToFIS(in, fi, 16, options);
    std::istringstream back(fi.str());
    std::ostringstream out;
    Converter::convertToXML(back, out, 0);
    return out.str();
}

/// Every attribute value and every run of text between two pieces of markup
/// (the texts the converter decides on), CDATA sections left out.
class ValueCollector: public Tarvo::XML::ContentHandler, public Tarvo::XML::LexicalHandler
{
public:
    std::vector<std::string> values;

    void setDocumentLocator(const Tarvo::XML::Locator*) override {}
    void startDocument() override {}
    void endDocument() override { flush(); }
    void startElement(const std::string&, const std::string&, const std::string&,
                      const Tarvo::XML::Attributes& attributes) override
    {
        flush();
        for (int i = 0; i < attributes.getLength(); ++i) values.push_back(attributes.getValue(i));
    }
    void endElement(const std::string&, const std::string&, const std::string&) override { flush(); }
    void characters(const char ch[], int start, int length) override
    {
        if (!_inCDATA) _text.append(ch + start, static_cast<std::size_t>(length));
    }
    void ignorableWhitespace(const char ch[], int start, int length) override { characters(ch, start, length); }
    void processingInstruction(const std::string&, const std::string&) override { flush(); }
    void startPrefixMapping(const std::string&, const std::string&) override {}
    void endPrefixMapping(const std::string&) override {}
    void skippedEntity(const std::string&) override {}

    void startDTD(const std::string&, const std::string&, const std::string&) override {}
    void endDTD() override {}
    void startEntity(const std::string&) override {}
    void endEntity(const std::string&) override {}
    void startCDATA() override { flush(); _inCDATA = true; }
    void endCDATA() override { _inCDATA = false; }
    void comment(const char[], int, int) override { flush(); }

private:
    void flush()
    {
        if (!_text.empty()) values.push_back(_text);
        _text.clear();
    }

    std::string _text;
    bool _inCDATA = false;
};

} // namespace


struct SeamCase
{
    const char* name;
    const char* text;
    bool passes; // the pre-filter lets some algorithm through
    int typedAs; // the algorithm find() stores the text with at the converter's limit of 16, 0 for text
};

class TypedValuesSeamTest: public testing::TestWithParam<SeamCase> {};

// Texts at the seams of the pre-filter and the exact check: the first group
// passes the pre-filter but not the exact decision, the second is refused by
// both, the third is typed. The pre-filter must never refuse what the exact
// decision takes, and whatever is stored reads back as the text.
TEST_P(TypedValuesSeamTest, PreFilterNeverRefusesWhatTheExactCheckTakes)
{
    const std::string text = GetParam().text;
    TypedValues values;
    expectPreFilterKeeps(values, text);
    EXPECT_EQ(GetParam().passes, TypedValues::candidates(text) != 0);
    const Tarvo::AutoPtr<Encoding> value = values.find(text, text.size() <= 16);
    EXPECT_EQ(GetParam().typedAs, value ? value->type() : 0);
    const std::string xml = "<a v=\"" + text + "\">" + text + "</a>";
    EXPECT_EQ(roundTrip(xml, 0), roundTrip(xml, Converter::TYPED_VALUES));
}

INSTANTIATE_TEST_SUITE_P(Texts, TypedValuesSeamTest, testing::Values(
    // The characters fit, the text is no value.
    SeamCase{"DashInside",        "1234-5678",          true, 0},
    SeamCase{"TwoSigns",          "--12345",            true, 0},
    SeamCase{"NegativeZero",      "-00000",             true, 0},
    SeamCase{"LeadingZero",       "0123456",            true, 0},
    SeamCase{"ExponentNotShort",  "1e5000",             true, 0},
    SeamCase{"DoubleSpace",       "12345  67890",       true, 0},
    SeamCase{"BooleansRunTogether", "truefalse",        true, 0},
    SeamCase{"BooleanCut",        "true fals",          true, 0},
    SeamCase{"DashesMisplaced",   "550E8400E-29B-41D4-A716-446655440000", true, 0},
    SeamCase{"Base64PadInside",   "AAECAwQFBgcICQoLDA0O=w==", true, 0},
    SeamCase{"Base64LooseBits",   "AAECAwQFBgcICQoLDA0ODx==", true, 0},
    SeamCase{"FloatTooPrecise",   "3.14159265358979323846", true, 0},
    // Refused by the pre-filter and by the exact check alike.
    SeamCase{"TrailingSpace",     "12345 ",             false, 0},
    SeamCase{"LeadingSpace",      " 12345",             false, 0},
    SeamCase{"PlusSign",          "+12345",             false, 0},
    SeamCase{"UpperExponent",     "1.2345678E+300",     false, 0},
    SeamCase{"NotANumber",        "nan",                false, 0},
    SeamCase{"Infinity",          "-inf 12345",         false, 0},
    SeamCase{"HexPrefix",         "0x12345678",         false, 0},
    SeamCase{"LowerUUID",         "550e8400-e29b-41d4-a716-446655440000", false, 0},
    SeamCase{"Base64LineBreak",   "AAECAwQFBgcI\nCQoLDA0ODw==", false, 0},
    SeamCase{"Base64Unpadded",    "AAECAwQFBgcICQoLDA0ODw", false, 0},
    SeamCase{"Tab",               "12345\t67890",       false, 0},
    SeamCase{"ArabicDigits",      "\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4", false, 0},
    SeamCase{"Word",              "Lindenweg",          false, 0},
    // Typed: each algorithm at its narrowest.
    SeamCase{"Short",             "-32768 32767",       true, 3},
    SeamCase{"IntBound",          "-2147483648",        true, 4},
    SeamCase{"Long",              "21474836481",        true, 5},
    SeamCase{"WholeFloat",        "21474836480",        true, 7},
    SeamCase{"BeyondLong",        "9223372036854775808", true, 8},
    SeamCase{"Booleans",          "true false true",    true, 6},
    SeamCase{"Float",             "3.1415927",          true, 7},
    SeamCase{"Exponent",          "1.2345678e+300",     true, 8},
    SeamCase{"NegativeExponent",  "-1.25e-07 -2.5e-07", true, 7},
    SeamCase{"UUID",              "550E8400-E29B-41D4-A716-446655440000", true, 9},
    SeamCase{"Base64",            "AAECAwQFBgcICQoLDA0ODw==", true, 2}),
    [](const testing::TestParamInfo<SeamCase>& i) { return std::string(i.param.name); });


TEST(TypedValuesTest, PreFilterKeepsEveryShortTextTheExactCheckTakes)
{
    // Every text of up to four characters over the characters where the
    // classes meet: digits, signs, exponent, the letters of the booleans,
    // of hexadecimal and of base64.
    const std::string alphabet = "09-+.e tfrAF=/a";
    TypedValues values;
    std::vector<std::string> texts(1, std::string());
    for (int length = 1; length <= 4; ++length)
    {
        std::vector<std::string> longer;
        for (const std::string& text: texts)
            for (char c: alphabet) longer.push_back(text + c);
        for (const std::string& text: longer) expectPreFilterKeeps(values, text);
        texts.swap(longer);
    }
}


TEST(TypedValuesTest, PreFilterKeepsEveryCorpusValueTheExactCheckTakes)
{
    // The same decision over every value of the corpus: no typed document
    // of the corpus changes by a byte through the pre-filter.
    const std::vector<std::string> names = Tarvo::FastInfoset::Test::xmlFileNames(CORPUS);
    if (names.empty()) GTEST_SKIP() << "no corpus in " << CORPUS;
    TypedValues values;
    std::size_t typed = 0;
    for (const std::string& name: names)
    {
        SCOPED_TRACE(name);
        const std::string xml = Tarvo::FastInfoset::Test::readFile(CORPUS + name);
        ValueCollector collector;
        Tarvo::XML::SAXParser parser;
        parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACES, true);
        parser.setContentHandler(&collector);
        parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                           static_cast<Tarvo::XML::LexicalHandler*>(&collector));
        parser.parseMemoryNP(xml.data(), xml.size());
        for (const std::string& value: collector.values)
        {
            if (value.size() > TypedValues::MAX_TEXT) continue;
            const unsigned int accepted = exactlyAccepted(values, value, false);
            if (accepted) ++typed;
            if (accepted & ~TypedValues::candidates(value))
                ADD_FAILURE() << "pre-filter refuses \"" << value << "\"";
        }
    }
    // The corpus has numbers enough for the comparison to mean something.
    EXPECT_GT(typed, 1000u);
}
