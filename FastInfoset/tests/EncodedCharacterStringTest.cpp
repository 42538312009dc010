#include "Tarvo/FastInfoset/Decoder.h"

#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/StringEncoder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;
using Tarvo::FastInfoset::Test::hex;
using Tarvo::FastInfoset::Test::unhex;

namespace {

typedef DocumentVocabulary DV;

/// An encoded character string at position (2 or 4) as a document holds it:
/// discriminator, index for the alphabet and algorithm forms, the octets;
/// then a byte AA that must still be there after the string.
std::string fragment(unsigned int position, DV::CharacterStringEncoding form, unsigned int index, const std::string& octets)
{
    std::ostringstream out;
    {
        BitStreamWriter writer(out, false);
        writer.writeBits(static_cast<int>(position), false);
        writer.write(static_cast<int>(form), 2);
        if (form == DV::ENC_ALPHABET || form == DV::ENC_ALGORITHM)
            Encoder::integer(writer, index);
        Encoder::nonEmptyOctetString(writer, octets);
        writer.write(static_cast<signed char>(0xAA), 8);
    }
    return out.str();
}

std::string read(const std::string& doc, unsigned int position, const DV& vocabulary)
{
    BitStreamReader reader(doc.data(), doc.size());
    reader.skip(static_cast<int>(position));
    std::string text("old");
    Decoder::encodedCharacterString(reader, text, vocabulary);
    unsigned int sentinel = 0;
    EXPECT_TRUE(reader.read(sentinel, 8));
    EXPECT_EQ(0xAAu, sentinel);
    return text;
}

struct Case
{
    const char* name;
    DV::CharacterStringEncoding form;
    unsigned int index;
    std::string text; // what StringEncoder encodes and the reader gives back
};

} // namespace

// What StringEncoder makes of a text reads back as the text in every form, at
// both positions where encoded character strings start.
TEST(EncodedCharacterStringTest, EveryFormReadsBackAsText)
{
    const Case cases[] = {
        {"UTF8OneByte", DV::ENC_UTF8, 0, "x"},
        {"UTF8", DV::ENC_UTF8, 0, "caf\xC3\xA9"},
        {"UTF16", DV::ENC_UTF16, 0, "A\xC3\xA9\xF0\x9F\x98\x80"},
        {"Numeric", DV::ENC_ALPHABET, 1, "-12.5E+3"},
        {"DateTime", DV::ENC_ALPHABET, 2, "2026-12-22T18:30Z"},
        {"UserAlphabet", DV::ENC_ALPHABET, 16, "abba"},
        {"Int", DV::ENC_ALGORITHM, 4, "1 -2 2147483647"},
        {"Bool", DV::ENC_ALGORITHM, 6, "true false"},
        {"Double", DV::ENC_ALGORITHM, 8, "0.1 -0"},
        {"UUID", DV::ENC_ALGORITHM, 9, "01234567-89AB-CDEF-0123-456789ABCDEF"},
        {"CData", DV::ENC_ALGORITHM, 10, "<not markup>"},
        // The octet algorithms deliver their text form, not the raw octets.
        {"Hex", DV::ENC_ALGORITHM, 1, "0AFF00"},
        {"Base64", DV::ENC_ALGORITHM, 2, "AQID"},
    };
    DV vocabulary(DV::VOC_VECTOR);
    vocabulary.restrictedAlphabets().add("ab");
    for (unsigned int position: {2u, 4u})
    {
        for (const Case& c: cases)
        {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(position));
            const std::string octets = StringEncoder::encode(c.text, c.form, vocabulary, c.index);
            EXPECT_EQ(c.text, read(fragment(position, c.form, c.index, octets), position, vocabulary));
        }
    }
}

TEST(EncodedCharacterStringTest, OneUTF8ByteAtThirdBit)
{
    // 0 0 (padding), 00 UTF-8, 0000 length 1 at the fifth bit, then "x".
    EXPECT_EQ("00 78", hex(fragment(2, DV::ENC_UTF8, 0, "x").substr(0, 2)));
    const std::string doc = unhex("00 78");
    BitStreamReader reader(doc.data(), doc.size());
    reader.skip(2);
    std::string text;
    Decoder::encodedCharacterString(reader, text, DV());
    EXPECT_EQ("x", text);
}

// Indices come from the document; one that names no alphabet or algorithm of
// the vocabulary is refused, never used to index a table.
TEST(EncodedCharacterStringTest, RefusesIndicesThatNameNothing)
{
    struct Refusal
    {
        const char* name;
        DV::CharacterStringEncoding form;
        unsigned int index;
        const char* message;
    };
    const Refusal refusals[] = {
        {"AlphabetBeyondTheList", DV::ENC_ALPHABET, 16, "Unknown restricted alphabet index: 16"},
        {"AlphabetLast", DV::ENC_ALPHABET, 256, "Unknown restricted alphabet index: 256"},
        {"ReservedAlphabet", DV::ENC_ALPHABET, 3, "Cannot decode with a restricted alphabet that has no characters"},
        {"UserDefinedAlgorithm", DV::ENC_ALGORITHM, 32, "Unknown encoding algorithm index: 32"},
        {"LastAlgorithm", DV::ENC_ALGORITHM, 256, "Unknown encoding algorithm index: 256"},
        // No decoder behind it: refused as in the body, not by the table's placeholder.
        {"ReservedAlgorithm", DV::ENC_ALGORITHM, 11, "Unknown encoding algorithm index: 11"},
    };
    DV vocabulary;
    for (unsigned int position: {2u, 4u})
    {
        for (const Refusal& r: refusals)
        {
            SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(position));
            const std::string doc = fragment(position, r.form, r.index, "\x12");
            BitStreamReader reader(doc.data(), doc.size());
            reader.skip(static_cast<int>(position));
            std::string text;
            expectThrowWithMessage<FISEncodingException>(
                [&] { Decoder::encodedCharacterString(reader, text, vocabulary); }, r.message);
        }
    }
}

TEST(EncodedCharacterStringTest, TruncatedStringIsRefused)
{
    // UTF-8, length 5, two bytes present.
    const std::string doc = unhex("04 61 62");
    for (std::size_t size: {doc.size(), std::size_t(0)})
    {
        BitStreamReader reader(doc.data(), size);
        reader.skip(2);
        std::string text;
        EXPECT_THROW(Decoder::encodedCharacterString(reader, text, DV()), FISEncodingException);
    }
}
