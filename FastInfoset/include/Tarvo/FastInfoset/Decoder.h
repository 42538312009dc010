#ifndef Tarvo_FastInfoset_Decoder_INCLUDED
#define Tarvo_FastInfoset_Decoder_INCLUDED

#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/QualifiedNameEntry.h"

#include <string>

namespace Tarvo {
namespace FastInfoset {

class DocumentVocabulary;

/// Reads the primitive constructs of a Fast Infoset document, the inverse of
/// Encoder: the layout follows from the reader's bit position. Malformed or
/// truncated input throws FISEncodingException; the reader is then left
/// wherever the failing read stopped.
class Decoder
{
public:
    /// An integer in the layout of the current position (1, 2, 3, 4 or 6).
    static void integer(BitStreamReader& reader, unsigned int& value);

    /// The length prefix of a non-empty octet string at position 1, 4 or 6.
    static void nonEmptyStringLength(BitStreamReader& reader, unsigned long& length);

    /// Length prefix and bytes; bytes is replaced.
    static void nonEmptyOctetString(BitStreamReader& reader, std::string& bytes);

    /// A sequence count at position 0.
    static void lengthOfSequence(BitStreamReader& reader, unsigned int& count);

    /// A name surrogate at position 6: prefix, namespace-name and local-name
    /// indices, 0 for an absent prefix or namespace.
    static QualifiedNameEntry nameSurrogate(BitStreamReader& reader);

    /// Reads the additional-data section of a document header and discards it.
    static void skipAdditionalData(BitStreamReader& reader);

    /// One encoded character string at position 2 or 4, delivered as UTF-8
    /// text: UTF-8, UTF-16, restricted-alphabet or encoding-algorithm form,
    /// with the vocabulary's alphabets and algorithms. An index naming no
    /// alphabet or algorithm of the vocabulary is refused with
    /// FISEncodingException.
    static void encodedCharacterString(BitStreamReader& reader, std::string& text, const DocumentVocabulary& vocabulary);

    // The document header, the initial vocabulary and encoded character
    // strings are read by further members of this class, which build on the
    // document vocabulary.

private:
    Decoder() = delete;

    [[noreturn]] static void integerRefused(unsigned int position);
    [[noreturn]] static void endOfIntegerData();
    [[noreturn]] static void stringLengthRefused();
    [[noreturn]] static void endOfStringHeaderData();
    [[noreturn]] static void endOfStringData();
};


//
// inlines
//

inline void Decoder::integer(BitStreamReader& reader, unsigned int& value)
{
    value = 0;
    unsigned int b = 0;
    unsigned int rest = 0;
    bool ok;
    switch (reader.bitPosition())
    {
    case 1:
        ok = reader.read(b, 7);
        if (b == 127)
            value = 0;
        else if (b <= 63)
            value = b + 1;
        else if (b <= 95)
        {
            ok &= reader.read(rest, 8);
            value = ((b & 31) << 8) + rest + 65;
        }
        else
        {
            ok &= reader.read(rest, 16);
            value = ((b & 15) << 16) + rest + 8257;
        }
        break;
    case 2:
        ok = reader.read(b, 6);
        if (b <= 31)
            value = b + 1;
        else if (b <= 39)
        {
            ok &= reader.read(rest, 8);
            value = ((b & 7) << 8) + rest + 33;
        }
        else if (b <= 47)
        {
            ok &= reader.read(rest, 16);
            value = ((b & 7) << 16) + rest + 2081;
        }
        else
        {
            reader.skip(4);
            ok &= reader.read(rest, 20);
            value = rest + 526369;
        }
        break;
    case 3:
        ok = reader.read(b, 5);
        if (b <= 15)
            value = b + 1;
        else if (b <= 19)
        {
            ok &= reader.read(rest, 8);
            value = ((b & 3) << 8) + rest + 17;
        }
        else if (b <= 23)
        {
            ok &= reader.read(rest, 16);
            value = ((b & 3) << 16) + rest + 1041;
        }
        else
        {
            reader.skip(4);
            ok &= reader.read(rest, 20);
            value = rest + 263185;
        }
        break;
    case 4:
    case 6:
        ok = reader.read(b, 8);
        value = b + 1;
        break;
    default:
        integerRefused(reader.bitPosition());
    }
    if (!ok) endOfIntegerData();
}

inline void Decoder::nonEmptyStringLength(BitStreamReader& reader, unsigned long& length)
{
    unsigned int b = 0;
    unsigned int rest = 0;
    bool ok;
    switch (reader.bitPosition())
    {
    case 1:
        ok = reader.read(b, 7);
        if (b <= 63)
            length = b + 1;
        else if (b == 64)
        {
            ok &= reader.read(rest, 8);
            length = rest + 65ul;
        }
        else
        {
            ok &= reader.read(rest, 32);
            length = rest + 321ul;
        }
        break;
    case 4:
        ok = reader.read(b, 4);
        if (b <= 7)
            length = b + 1;
        else if (b == 8)
        {
            ok &= reader.read(rest, 8);
            length = rest + 9ul;
        }
        else
        {
            ok &= reader.read(rest, 32);
            length = rest + 265ul;
        }
        break;
    case 6:
        ok = reader.read(b, 2);
        if (b <= 1)
            length = b + 1;
        else if (b == 2)
        {
            ok &= reader.read(rest, 8);
            length = rest + 3ul;
        }
        else
        {
            ok &= reader.read(rest, 32);
            length = rest + 259ul;
        }
        break;
    default:
        stringLengthRefused();
    }
    if (!ok) endOfStringHeaderData();
}

inline void Decoder::nonEmptyOctetString(BitStreamReader& reader, std::string& bytes)
{
    unsigned long length;
    nonEmptyStringLength(reader, length);
    if (!reader.read(bytes, length)) endOfStringData();
}

} } // namespace Tarvo::FastInfoset

#endif
