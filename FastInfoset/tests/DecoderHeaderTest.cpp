#include "Tarvo/FastInfoset/Decoder.h"

#include "TestSupport.h"
#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FISException.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::unhex;

// The header readers through the parser are covered by FastInfosetParserTest;
// these pin what only the readers themselves show.

TEST(DecoderHeaderTest, PreHeaderReturnsTheDeclarationAndStopsAtPositionOne)
{
    const std::string doc = "<?xml encoding='finf'?>" + unhex("E0 00 00 01 00");
    BitStreamReader reader(doc.data(), doc.size());
    std::string declaration("left over");
    Decoder::documentPreHeader(reader, declaration);
    EXPECT_EQ("<?xml encoding='finf'?>", declaration);
    EXPECT_EQ(1u, reader.bitPosition());

    const std::string plain = unhex("E0 00 00 01 00");
    BitStreamReader plainReader(plain.data(), plain.size());
    Decoder::documentPreHeader(plainReader, declaration);
    EXPECT_EQ("", declaration);
}


TEST(DecoderHeaderTest, HeaderReturnsTheFlagsOfTheComponentsThatFollow)
{
    // Padding bit, no additional data, no initial vocabulary, then the five flags
    // notations, unparsed entities, character encoding scheme, standalone, version.
    struct Case { const char* byte; bool n, u, c, s, v; };
    const Case cases[] = {
        {"00", false, false, false, false, false}, {"1F", true, true, true, true, true},
        {"10", true, false, false, false, false},  {"01", false, false, false, false, true},
        {"0A", false, true, false, true, false}};
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.byte);
        const std::string doc = unhex(c.byte);
        BitStreamReader reader(doc.data(), doc.size());
        reader.skip(1);
        DocumentVocabulary vocabulary(DocumentVocabulary::VOC_VECTOR);
        bool existed;
        vocabulary.vocabulary(DocumentVocabulary::LOCAL_NAME)->index("gone", existed);
        const Decoder::OpenHeaderParts parts = Decoder::documentHeader(reader, vocabulary, nullptr);
        EXPECT_EQ(c.n, parts.notations);
        EXPECT_EQ(c.u, parts.unparsedEntities);
        EXPECT_EQ(c.c, parts.characterEncodingScheme);
        EXPECT_EQ(c.s, parts.standalone);
        EXPECT_EQ(c.v, parts.version);
        // Without an initial vocabulary the tables are reset to the built-in state.
        EXPECT_EQ(1u, vocabulary.vocabulary(DocumentVocabulary::LOCAL_NAME)->size());
    }
}


TEST(DecoderHeaderTest, ExternalVocabularyUnderTheOwnURIIsKept)
{
    DocumentVocabulary vocabulary("urn:own", DocumentVocabulary::VOC_VECTOR);
    bool existed;
    vocabulary.vocabulary(DocumentVocabulary::LOCAL_NAME)->index("kept", existed);
    // One padding bit, then the URI as a non-empty octet string at position 1.
    const std::string data = unhex("06") + "urn:own";
    BitStreamReader reader(data.data(), data.size());
    Decoder::handleExternalVocabulary(reader, vocabulary, nullptr);
    ASSERT_EQ(2u, vocabulary.vocabulary(DocumentVocabulary::LOCAL_NAME)->size());
    EXPECT_EQ("kept", vocabulary.vocabulary(DocumentVocabulary::LOCAL_NAME)->value(1));
}


TEST(DecoderHeaderTest, InitialVocabularyEntriesFollowTheBuiltInOnes)
{
    // Prefixes "p", "q"; local name "a"; element name surrogate (2, 0, 1).
    const std::string data = unhex("02 82 01 00 70 00 71 00 00 61 00 02 01 00");
    BitStreamReader reader(data.data(), data.size());
    DocumentVocabulary vocabulary(DocumentVocabulary::VOC_VECTOR);
    Decoder::parseInitialVocabulary(reader, vocabulary, nullptr);
    const DocumentVocabulary::StringVocabulary& prefixes = *vocabulary.vocabulary(DocumentVocabulary::PREFIX);
    ASSERT_EQ(4u, prefixes.size());
    EXPECT_EQ("xml", prefixes.value(1));
    EXPECT_EQ("p", prefixes.value(2));
    EXPECT_EQ("q", prefixes.value(3));
    EXPECT_EQ("a", vocabulary.vocabulary(DocumentVocabulary::LOCAL_NAME)->value(1));
    ASSERT_EQ(2u, vocabulary.elementNames()->size());
    EXPECT_TRUE(QualifiedNameEntry(2, 0, 1) == vocabulary.elementNames()->value(1));
}


TEST(DecoderHeaderTest, ValueAlreadyInALookupTableFailsTheAssertion)
{
    // A hash table already holds "xml"; an initial vocabulary that repeats it cannot be entered.
    const std::string data = unhex("00 02 78 6D 6C");
    BitStreamReader reader(data.data(), data.size());
    DocumentVocabulary vocabulary(DocumentVocabulary::VOC_HASH);
    try
    {
        Decoder::handleVocabulary(reader, *vocabulary.vocabulary(DocumentVocabulary::PREFIX));
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const Tarvo::AssertionViolationException& exc)
    {
        // The source is the class's, whichever file of it holds the check.
        EXPECT_EQ(0u, exc.message().find("!existed [in file \"src/Decoder\", line ")) << exc.message();
    }
}
