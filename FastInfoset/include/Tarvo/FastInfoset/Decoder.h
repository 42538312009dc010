#ifndef Tarvo_FastInfoset_Decoder_INCLUDED
#define Tarvo_FastInfoset_Decoder_INCLUDED

#include "Tarvo/Config.h"
#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/QualifiedNameEntry.h"
#include "Tarvo/FastInfoset/Vocabulary.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

class DocumentVocabulary;
class FISDocumentHandler;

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

    /// A sequence count of 1 to 2^20 at position 0.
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

    /// The header components that follow the initial vocabulary, as the
    /// document header announces them; the parser reads them.
    struct OpenHeaderParts
    {
        bool notations               = false;
        bool unparsedEntities        = false;
        bool characterEncodingScheme = false;
        bool standalone              = false;
        bool version                 = false;
    };

    /// Where the external vocabulary a document header names may come from.
    /// A document is outside input, so its URI is never opened on its own
    /// say: a vocabulary the application registered under that URI is used
    /// first; only when load is set is the URI opened through the default
    /// URI stream opener. chain holds the URIs whose loading is under way
    /// (outermost first): a vocabulary naming one of them is a cycle, and
    /// loading stops at MAX_DEPTH nested vocabularies.
    struct ExternalVocabularies
    {
        static constexpr std::size_t MAX_DEPTH = 8;

        const std::map<std::string, DocumentVocabulary>* pRegistered = nullptr; // not owned; may be null
        bool load = false;
        std::vector<std::string> chain;
    };

    /// The optional XML declaration (into declaration, "<?" to ">" included;
    /// empty when absent), the identification and the version. Leaves the
    /// reader at position 1.
    static void documentPreHeader(BitStreamReader& reader, std::string& declaration);

    /// The seven presence bits of the header, skipping additional data and
    /// setting up vocabulary: reset to the built-in state, or from the
    /// initial vocabulary. handler and pExternal may be null; without
    /// pExternal no external vocabulary is available but the one vocabulary
    /// already names by its URI.
    static OpenHeaderParts documentHeader(BitStreamReader& reader, DocumentVocabulary& vocabulary,
                                          FISDocumentHandler* handler, const ExternalVocabularies* pExternal = nullptr);

    static void parseInitialVocabulary(BitStreamReader& reader, DocumentVocabulary& vocabulary,
                                       FISDocumentHandler* handler, const ExternalVocabularies* pExternal = nullptr);

    /// An external-vocabulary reference: keeps vocabulary when it is known
    /// under that URI, else takes the registered or (when allowed) loaded
    /// vocabulary. A vocabulary that is not available fails with
    /// FISException naming the URI.
    static void handleExternalVocabulary(BitStreamReader& reader, DocumentVocabulary& vocabulary,
                                         FISDocumentHandler* handler, const ExternalVocabularies* pExternal = nullptr);

    /// User restricted alphabets, appended to the vocabulary's.
    static void handleRestrictedAlphabet(BitStreamReader& reader, DocumentVocabulary& vocabulary);

    /// User encoding-algorithm URIs; read and discarded.
    static void skipEncodingAlgos(BitStreamReader& reader, DocumentVocabulary& vocabulary);

    /// A table of literal strings, appended to table.
    static void handleVocabulary(BitStreamReader& reader, Vocabulary<std::string>& table);

    /// A table of encoded character strings, appended to table as text.
    static void handleEncodedCharacterStringVoc(BitStreamReader& reader, Vocabulary<std::string>& table,
                                                DocumentVocabulary& vocabulary);

    /// A table of name surrogates, appended to table; their indices are not
    /// checked here, only when a name is resolved.
    static void handleNameSurrogatesVoc(BitStreamReader& reader, Vocabulary<QualifiedNameEntry>& table);

    /// The most entries a table takes from a document: indices run to 2^20.
    static constexpr std::size_t MAX_TABLE_INDEX = std::size_t(1) << 20;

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

namespace DecoderDetail {

// The three string-length layouts differ only in the width of their first
// field: below half its range the field is the length - 1, at half an 8-bit
// field follows, above it a 32-bit one, each counting on from the last.
template <unsigned int WIDTH>
inline bool stringLengthLayout(BitStreamReader& reader, unsigned long& length)
{
    const unsigned int half = 1u << (WIDTH - 1);
    unsigned int b = 0;
    unsigned int rest = 0;
    bool ok = reader.read(b, WIDTH);
    if (b < half)
        length = b + 1;
    else if (b == half)
    {
        ok &= reader.read(rest, 8);
        length = static_cast<unsigned long>(rest) + half + 1;
    }
    else
    {
        ok &= reader.read(rest, 32);
        length = static_cast<unsigned long>(rest) + half + 257;
    }
    return ok;
}

} // namespace DecoderDetail

inline void Decoder::nonEmptyStringLength(BitStreamReader& reader, unsigned long& length)
{
    bool ok;
    switch (reader.bitPosition())
    {
    case 1:
        ok = DecoderDetail::stringLengthLayout<7>(reader, length);
        break;
    case 4:
        ok = DecoderDetail::stringLengthLayout<4>(reader, length);
        break;
    case 6:
        ok = DecoderDetail::stringLengthLayout<2>(reader, length);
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
