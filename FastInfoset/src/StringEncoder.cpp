/*
 * Turns text into the bare octets of a chosen form, without a length prefix: unchanged, as
 * big-endian UTF-16, packed into the codes of a restricted alphabet, or through an encoding
 * algorithm. StringEncoder::encode() picks the helper and passes the last two their table from the
 * vocabulary. Those two write bits into a string stream and take the bytes once the writer's block
 * has ended.
 */
#include "Tarvo/FastInfoset/StringEncoder.h"

#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/Decoder.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/NumberFormatter.h"
#include "Tarvo/TextConverter.h"
#include "Tarvo/UTF16Encoding.h"
#include "Tarvo/UTF8Encoding.h"

#include <sstream>

namespace Tarvo {
namespace FastInfoset {

namespace {

std::string toUTF16(const std::string& text)
{
    // The encodings hold no state; one pair serves every call and thread.
    static const Tarvo::UTF8Encoding utf8;
    static const Tarvo::UTF16Encoding utf16(Tarvo::UTF16Encoding::BIG_ENDIAN_BYTE_ORDER);
    static const Tarvo::TextConverter converter(utf8, utf16, '?');
    std::string octets;
    converter.convert(text.data(), text.size(), octets);
    return octets;
}


std::string toAlphabet(const std::string& text, const DocumentRestrictedAlphabet& alphabets, unsigned int index)
{
    // Indexes count from 1, so index 1 names the first element. Zero must be refused before the
    // subtraction below, where it would wrap.
    if (index == 0 || index > alphabets.alphabets().size())
        throw FISEncodingException("Unknown restricted alphabet index", Tarvo::NumberFormatter::format(index));
    const RestrictedAlphabet& alphabet = alphabets.alphabets()[index - 1];
    const int width = static_cast<int>(alphabet.bitsPerCharacter());
    if (width == 0 || width > 32)
        throw FISEncodingException("Cannot encode with a restricted alphabet that has no characters");
    // The codes of the ASCII characters in a table, the others looked up.
    long long ascii[0x80];
    // Characters missing from the alphabet get -1 here, as from codeOf(), so one test below covers
    // both ways.
    for (unsigned int c = 0; c < 0x80; ++c) ascii[c] = alphabet.codeOf(c);
    static const Tarvo::UTF8Encoding utf8;

    std::ostringstream out;
    {
        BitStreamWriter writer(out, false);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
        std::size_t left = text.size();
        while (left > 0)
        {
            // An octet below 0x80 is a whole character; only longer sequences need the decoder.
            int ch = *p;
            int n = 1;
            if (ch >= 0x80) n = utf8.decode(p, left, ch);
            // The order of the tests keeps ch inside the table: malformed input is sorted out
            // first, then 0 to 127 index it, and the rest are searched.
            const long long code = ch < 0 ? -1 : ch < 0x80 ? ascii[ch] : alphabet.codeOf(static_cast<std::uint32_t>(ch));
            if (code < 0)
                throw FISEncodingException("Character not in the restricted alphabet",
                                           std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)));
            // With the alphabet "0123456789" the width is 4, and "123" becomes the octets 12 3F in
            // hexadecimal: three codes and four filling bits.
            writer.write(code, width);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        // Filling with 1 bits makes the rest of the last octet the end marker.
        writer.complete(true);
    }
    return out.str();
}


std::string toAlgorithm(const std::string& text, const EncodingAlgorithm& algorithms, unsigned int index)
{
    const EncodeFunction encode = algorithms.encoding(index);
    // The algorithms write a length prefix, which has a form only from certain
    // bits of an octet: write behind four bits, then drop those bits and the
    // prefix.
    std::ostringstream out;
    {
        BitStreamWriter writer(out, false);
        writer.writeBits(4, false);
        encode(writer, text);
        writer.complete(false);
    }
    const std::string bytes = out.str();
    BitStreamReader reader(bytes.data(), bytes.size());
    reader.skip(4);
    unsigned long length = 0;
    Decoder::nonEmptyStringLength(reader, length);
    // The subtraction below is unsigned and would wrap for a greater length.
    tarvo_assert(length <= bytes.size());
    // The payload is taken from the end, so the size of the prefix need not be known: of 9 bytes
    // with a length of 8, it starts at index 1.
    return bytes.substr(bytes.size() - length);
}

} // namespace


// index matters only for the alphabet and algorithm forms.
std::string StringEncoder::encode(const std::string& text, DocumentVocabulary::CharacterStringEncoding form,
                                  const DocumentVocabulary& vocabulary, unsigned int index)
{
    switch (form)
    {
    case DocumentVocabulary::ENC_UTF8:
        return text;
    case DocumentVocabulary::ENC_UTF16:
        return toUTF16(text);
    case DocumentVocabulary::ENC_ALPHABET:
        return toAlphabet(text, vocabulary.restrictedAlphabets(), index);
    case DocumentVocabulary::ENC_ALGORITHM:
        return toAlgorithm(text, vocabulary.encodingAlgorithms(), index);
    // Any other form gives an empty string.
    default:
        return std::string();
    }
}

} } // namespace Tarvo::FastInfoset
