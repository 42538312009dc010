// Decoder::encodedCharacterString stands apart from the primitive readers in
// Decoder.cpp because it builds on the document vocabulary, the restricted
// alphabets and the algorithm tables.

#include "Tarvo/FastInfoset/Decoder.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/DWordEncoding.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/HexEncoding.h"
#include "Tarvo/FastInfoset/InvalidDecoding.h"
#include "Tarvo/FastInfoset/StringDecoder.h"
#include "Tarvo/NumberFormatter.h"

namespace Tarvo {
namespace FastInfoset {

void Decoder::encodedCharacterString(BitStreamReader& reader, std::string& text, const DocumentVocabulary& vocabulary)
{
    // Called at position 2 or 4; elsewhere the primitive readers refuse the layout.
    unsigned int discriminator = 0;
    if (!reader.read(discriminator, 2))
        throw FISEncodingException("Encountered end of stream during string header reading");
    switch (discriminator)
    {
    case DocumentVocabulary::ENC_UTF8:
        nonEmptyOctetString(reader, text);
        break;
    case DocumentVocabulary::ENC_UTF16:
    {
        std::string octets;
        nonEmptyOctetString(reader, octets);
        text.clear();
        StringDecoder::decodeUTF16(octets, text);
        break;
    }
    case DocumentVocabulary::ENC_ALPHABET:
    {
        unsigned int index = 0;
        integer(reader, index);
        // The index comes from the document: it must name one of the vocabulary's alphabets.
        const DocumentRestrictedAlphabet::Alphabets& alphabets = vocabulary.restrictedAlphabets().alphabets();
        if (index == 0 || index > alphabets.size())
            throw FISEncodingException("Unknown restricted alphabet index", Tarvo::NumberFormatter::format(index));
        std::string octets;
        nonEmptyOctetString(reader, octets);
        StringDecoder::decodeAlphabet(octets, alphabets[index - 1], text);
        break;
    }
    default:
    {
        unsigned int index = 0;
        integer(reader, index);
        Tarvo::AutoPtr<Encoding> ptrEncoding = algorithmValue(reader, index, vocabulary);
        if (ptrEncoding->type() == HexEncoding::TYPE || ptrEncoding->type() == DWordEncoding::TYPE)
            algorithmText(*ptrEncoding, text);
        else
            text.swap(ptrEncoding->content()); // the object is ours alone: take its text without a copy
        break;
    }
    }
}


Tarvo::AutoPtr<Encoding> Decoder::algorithmValue(BitStreamReader& reader, unsigned int index,
                                                 const DocumentVocabulary& vocabulary)
{
    // The index comes from the document. The reserved entries of the table
    // hold InvalidDecoding, which would name no index: refused here instead.
    const std::vector<DecodeFunction>& decodings = vocabulary.decodingAlgorithms().decodings();
    if (index >= decodings.size() || !decodings[index] || decodings[index] == &InvalidDecoding::decode)
        throw FISEncodingException("Unknown encoding algorithm index", Tarvo::NumberFormatter::format(index));
    Tarvo::AutoPtr<Encoding> ptrEncoding = decodings[index](reader);
    if (ptrEncoding.isNull()) throw Tarvo::NullPointerException();
    return ptrEncoding;
}


void Decoder::algorithmText(const Encoding& encoding, std::string& text)
{
    if (encoding.type() == HexEncoding::TYPE)
        HexEncoding::decode(encoding.content(), text);
    else if (encoding.type() == DWordEncoding::TYPE)
        DWordEncoding::decode(encoding.content(), text);
    else
        text = encoding.content();
}

} } // namespace Tarvo::FastInfoset
