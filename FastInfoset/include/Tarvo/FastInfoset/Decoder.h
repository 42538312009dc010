#ifndef Tarvo_FastInfoset_Decoder_INCLUDED
#define Tarvo_FastInfoset_Decoder_INCLUDED

#include "Tarvo/AutoPtr.h"
#include "Tarvo/Config.h"
#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/QualifiedNameEntry.h"
#include "Tarvo/FastInfoset/Vocabulary.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

class DocumentVocabulary;
class Encoding;
class FISDocumentHandler;

/// Reads the primitive constructs of a Fast Infoset document, the inverse of
/// Encoder: the layout follows from the reader's bit position. Malformed or
/// truncated input throws FISEncodingException; the reader is then left
/// wherever the failing read stopped.
class Decoder
{
public:
    /// One form of an integer or a string length, as the byte it starts in
    /// tells it: the form takes `bytes` bytes from that byte on, and its
    /// value is the bits of them under `mask` plus `base`. Every form of an
    /// integer at position 1 to 3 and of a length ends at a byte boundary,
    /// so a reader at a byte boundary can take a whole form from its bytes.
    struct Form
    {
        unsigned int  bytes;
        unsigned int  base;
        std::uint32_t mask; // the value's bits, the low ones of the form's

        /// The value from the form's bytes, the first one included, most
        /// significant first and right-aligned in bits.
        std::uint64_t value(std::uint64_t bits) const { return (bits & mask) + base; }
    };
    /// The form of the integer that starts at position 1, 2 or 3 of the byte
    /// first; the bits before the position are not looked at. The inverse of
    /// Encoder::integerCode.
    static Form integerForm(unsigned int position, unsigned int first);
    /// The form of the string length that starts at position 1, 4 or 6 of
    /// the byte first. The inverse of Encoder::stringLengthCode.
    static Form stringLengthForm(unsigned int position, unsigned int first);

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

    /// One value of encoding algorithm index, read by the vocabulary's
    /// decoder. Only a built-in algorithm reads data: index 0, the reserved
    /// indices and user-defined ones are refused with FISEncodingException
    /// "Unknown encoding algorithm index: N", wherever the value stands.
    static Tarvo::AutoPtr<Encoding> algorithmValue(BitStreamReader& reader, unsigned int index,
                                                   const DocumentVocabulary& vocabulary);

    /// The text a plain handler receives for a value: the octet algorithms
    /// keep raw octets as their content, their text is the hexadecimal or
    /// base64 form; every other algorithm's content is its text.
    static void algorithmText(const Encoding& encoding, std::string& text);

    /// The header components that follow the initial vocabulary, as the
    /// document header announces them; the parser reads them.
    struct OpenHeaderParts
    {
        bool notations               = false;
        bool unparsedEntities        = false;
        bool characterEncodingScheme = false;
        bool standalone              = false;
        bool version                 = false;
        bool initialVocabulary       = false; // false: the vocabulary was reset to its predefined entries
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

inline Decoder::Form Decoder::integerForm(unsigned int position, unsigned int first)
{
    const unsigned int field = first & ((1u << (8 - position)) - 1);
    switch (position)
    {
    case 1:
        if (field == 127) return Form{1, 0, 0};
        if (field <= 63) return Form{1, 1, 0x3F};
        if (field <= 95) return Form{2, 65, 0x1FFF};
        return Form{3, 8257, 0xFFFFF};
    case 2:
        if (field <= 31) return Form{1, 1, 0x1F};
        if (field <= 39) return Form{2, 33, 0x7FF};
        if (field <= 47) return Form{3, 2081, 0x7FFFF};
        return Form{4, 526369, 0xFFFFF}; // four filler bits before the twenty of the value
    case 3:
        if (field <= 15) return Form{1, 1, 0xF};
        if (field <= 19) return Form{2, 17, 0x3FF};
        if (field <= 23) return Form{3, 1041, 0x3FFFF};
        return Form{4, 263185, 0xFFFFF};
    default:
        integerRefused(position);
    }
}

inline Decoder::Form Decoder::stringLengthForm(unsigned int position, unsigned int first)
{
    if (position != 1 && position != 4 && position != 6) stringLengthRefused();
    // The three layouts differ only in the width of their first field: below
    // half its range it is the length - 1, at half an 8-bit field follows,
    // above it a 32-bit one, each counting on from the last.
    const unsigned int width = 8 - position;
    const unsigned int half = 1u << (width - 1);
    const unsigned int field = first & ((1u << width) - 1);
    if (field < half) return Form{1, 1, half - 1};
    if (field == half) return Form{2, half + 1, 0xFF};
    return Form{5, half + 257, 0xFFFFFFFF};
}

namespace DecoderDetail {

// Reads the form of an integer (LENGTH false) or a length at POSITION: the
// rest of the current byte first, which tells how many bytes follow.
template <bool LENGTH, unsigned int POSITION>
inline bool readForm(BitStreamReader& reader, std::uint64_t& value)
{
    unsigned int first = 0;
    bool ok = reader.read(first, static_cast<int>(8 - POSITION));
    const Decoder::Form form = LENGTH ? Decoder::stringLengthForm(POSITION, first) : Decoder::integerForm(POSITION, first);
    std::uint64_t bits = first;
    if (form.bytes > 1)
    {
        const unsigned int restBits = 8 * (form.bytes - 1);
        unsigned int rest = 0;
        ok &= reader.read(rest, static_cast<int>(restBits));
        bits = (bits << restBits) | rest;
    }
    value = form.value(bits);
    return ok;
}

} // namespace DecoderDetail

inline void Decoder::integer(BitStreamReader& reader, unsigned int& value)
{
    std::uint64_t v = 0;
    bool ok;
    switch (reader.bitPosition())
    {
    case 1:
        ok = DecoderDetail::readForm<false, 1>(reader, v);
        break;
    case 2:
        ok = DecoderDetail::readForm<false, 2>(reader, v);
        break;
    case 3:
        ok = DecoderDetail::readForm<false, 3>(reader, v);
        break;
    case 4:
    case 6:
    {
        // Eight bits, 1 to 256, ending inside the next byte.
        unsigned int b = 0;
        ok = reader.read(b, 8);
        v = b + 1;
        break;
    }
    default:
        integerRefused(reader.bitPosition());
    }
    value = static_cast<unsigned int>(v);
    if (!ok) endOfIntegerData();
}

inline void Decoder::nonEmptyStringLength(BitStreamReader& reader, unsigned long& length)
{
    std::uint64_t v = 0;
    bool ok;
    switch (reader.bitPosition())
    {
    case 1:
        ok = DecoderDetail::readForm<true, 1>(reader, v);
        break;
    case 4:
        ok = DecoderDetail::readForm<true, 4>(reader, v);
        break;
    case 6:
        ok = DecoderDetail::readForm<true, 6>(reader, v);
        break;
    default:
        stringLengthRefused();
    }
    length = static_cast<unsigned long>(v);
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
