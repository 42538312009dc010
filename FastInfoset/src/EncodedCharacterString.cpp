// Decoder::encodedCharacterString stands apart from the primitive readers in
// Decoder.cpp because it builds on the document vocabulary, the restricted
// alphabets and the algorithm tables.

#include "Tarvo/FastInfoset/Decoder.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/DWordEncoding.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/HexEncoding.h"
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
        // decoding() refuses an index beyond the table.
        Tarvo::AutoPtr<Encoding> ptrEncoding = vocabulary.decodingAlgorithms().decoding(index)(reader);
        if (ptrEncoding.isNull())
            throw Tarvo::NullPointerException();
        const Encoding& encoding = *ptrEncoding;
        // The octet algorithms keep raw octets as their content; the text is
        // what a plain handler receives, their hexadecimal or base64 form.
        if (encoding.type() == HexEncoding::TYPE)
            HexEncoding::decode(encoding.content(), text);
        else if (encoding.type() == DWordEncoding::TYPE)
            DWordEncoding::decode(encoding.content(), text);
        else
            text.swap(ptrEncoding->content()); // the object is ours alone: take its text without a copy
        break;
    }
    }
}

} } // namespace Tarvo::FastInfoset
