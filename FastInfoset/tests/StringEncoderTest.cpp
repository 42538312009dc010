/*
 * Runs StringEncoder::encode over the character string forms and compares the octets as hex text.
 * The form selects the encoding, and the index then picks a restricted alphabet or an encoding
 * algorithm. Alphabets are looked up in the vocabulary passed in, so each test first adds its own,
 * which take indices 16 and 17. The second test covers indices and texts that must throw, down to
 * the exact message.
 */
#include "Tarvo/FastInfoset/StringEncoder.h"

#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;
using Tarvo::FastInfoset::Test::hex;

namespace {

typedef DocumentVocabulary DV;

// One encoding: text is UTF-8 input and octets the expected result in the spaced upper-case form
// that hex() produces. The index matters only for the alphabet and algorithm forms; the
// UTF8Unchanged row passes 99 to show that it is ignored there.
struct Case
{
    const char* name;
    DV::CharacterStringEncoding form;
    unsigned int index;
    std::string text;
    const char* octets;
};

} // namespace

TEST(StringEncoderTest, EncodesEveryForm)
{
    const std::string longText(300, 'x');
    // Alphabet codes are packed from the high bit down and the last octet is filled with 1 bits.
    // "bca" gives 01 10 00, then 11 as filling: 0110 0011, or 63. "12:30Z" has the codes 1, 2, 11,
    // 3, 0, 13 in 4 bits each, which end on an octet boundary and need no filling. A form outside
    // the enumeration yields an empty string and does not throw.
    const Case cases[] = {
        {"UTF8Unchanged", DV::ENC_UTF8, 99, "a\xC3\xA9", "61 C3 A9"},
        {"UTF16", DV::ENC_UTF16, 0, "A\xC3\xA9", "00 41 00 E9"},
        {"UTF16SurrogatePair", DV::ENC_UTF16, 0, "\xF0\x9F\x98\x80", "D8 3D DE 00"},
        {"UTF16ReplacesBadUTF8", DV::ENC_UTF16, 0, "\xFF" "A", "00 3F 00 41"},
        {"NumericTwoCodes", DV::ENC_ALPHABET, 1, "12", "12"},
        {"NumericOneCode", DV::ENC_ALPHABET, 1, "1", "1F"},
        {"NumericMinusOne", DV::ENC_ALPHABET, 1, "-1", "A1"},
        {"NumericOneMinus", DV::ENC_ALPHABET, 1, "1-", "1A"},
        {"NumericThreeCodes", DV::ENC_ALPHABET, 1, "123", "12 3F"},
        {"NumericEmpty", DV::ENC_ALPHABET, 1, "", ""},
        {"DateTime", DV::ENC_ALPHABET, 2, "12:30Z", "12 B3 0D"},
        {"UserAlphabet", DV::ENC_ALPHABET, 16, "bca", "63"},
        // Codes count characters, not octets: two-octet and three-octet ones take one code each.
        {"UserAlphabetBeyondASCII", DV::ENC_ALPHABET, 17, "\xE2\x82\xAC\xCE\xB2" "a", "63"},
        {"IntAlgorithm", DV::ENC_ALGORITHM, 4, "1 -2", "00 00 00 01 FF FF FF FE"},
        {"BoolAlgorithm", DV::ENC_ALGORITHM, 6, "true", "38"},
        {"HexAlgorithm", DV::ENC_ALGORITHM, 1, "0AFF", "0A FF"},
        {"CDataAlgorithm", DV::ENC_ALGORITHM, 10, "ab", "61 62"},
        {"UnknownForm", static_cast<DV::CharacterStringEncoding>(7), 1, "12", ""},
    };
    DV vocabulary;
    vocabulary.restrictedAlphabets().add("abc"); // index 16: a 0, b 1, c 2 in 2 bits each
    vocabulary.restrictedAlphabets().add("a\xE2\x82\xAC\xCE\xB2"); // index 17: a, euro sign, beta
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.octets, hex(StringEncoder::encode(c.text, c.form, vocabulary, c.index)));
    }
    // Past the short length forms the prefix takes five octets; only the data remains.
    EXPECT_EQ(longText, StringEncoder::encode(longText, DV::ENC_ALGORITHM, vocabulary, 10));
}

TEST(StringEncoderTest, RefusesWhatCannotBeEncoded)
{
    struct Refusal
    {
        const char* name;
        DV::CharacterStringEncoding form;
        unsigned int index;
        const char* text;
        const char* message;
    };
    // Index 18 is one past the last alphabet added below. A character outside the alphabet is
    // named whole in the message, both octets of gamma for instance, while a cut-off character is
    // named by the octet that is left.
    const Refusal refusals[] = {
        {"AlphabetIndexZero", DV::ENC_ALPHABET, 0, "1", "Unknown restricted alphabet index: 0"},
        {"AlphabetIndexBeyond", DV::ENC_ALPHABET, 18, "1", "Unknown restricted alphabet index: 18"},
        {"PlaceholderAlphabet", DV::ENC_ALPHABET, 3, "1", "Cannot encode with a restricted alphabet that has no characters"},
        {"CharacterOutside", DV::ENC_ALPHABET, 1, "1x", "Character not in the restricted alphabet: x"},
        {"CharacterOutsideBeyondASCII", DV::ENC_ALPHABET, 17, "a\xCE\xB3",
         "Character not in the restricted alphabet: \xCE\xB3"},
        {"HalfACharacter", DV::ENC_ALPHABET, 17, "\xCE\xB2\xCE", "Character not in the restricted alphabet: \xCE"},
        {"AlgorithmIndexBeyond", DV::ENC_ALGORITHM, 32, "1", "Unknown encoding algorithm index: 32"},
        {"AlgorithmRefusesText", DV::ENC_ALGORITHM, 4, "+1", "Illegal value string for IntEncoding"},
    };
    // The indices in the table above depend on these two additions and their order.
    DV vocabulary;
    vocabulary.restrictedAlphabets().add("abc");
    vocabulary.restrictedAlphabets().add("a\xE2\x82\xAC\xCE\xB2");
    for (const Refusal& r: refusals)
    {
        SCOPED_TRACE(r.name);
        expectThrowWithMessage<FISEncodingException>([&] { StringEncoder::encode(r.text, r.form, vocabulary, r.index); },
                                                     r.message);
    }
    // Index 20 has a message of its own, unlike 32, which is reported as unknown. The helper
    // catches by reference, so a subclass of FISException would pass as well.
    expectThrowWithMessage<FISException>([&] { StringEncoder::encode("1", DV::ENC_ALGORITHM, vocabulary, 20); },
                                         "Invalid encoding defined");
}
