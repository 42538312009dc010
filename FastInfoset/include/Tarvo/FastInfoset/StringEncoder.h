#ifndef Tarvo_FastInfoset_StringEncoder_INCLUDED
#define Tarvo_FastInfoset_StringEncoder_INCLUDED

#include "Tarvo/FastInfoset/DocumentVocabulary.h"

#include <string>

namespace Tarvo {
namespace FastInfoset {

/// Turns UTF-8 text into the octets of any form of an encoded character
/// string, the inverse of StringDecoder and Decoder::encodedCharacterString.
/// Stateless; any thread.
class StringEncoder
{
public:
    /// The octets of text in the given form:
    /// - ENC_UTF8: the text itself;
    /// - ENC_UTF16: big-endian UTF-16, "?" for what cannot be converted;
    /// - ENC_ALPHABET: the codes of the vocabulary's alphabet with that index,
    ///   packed, the last octet filled with 1 bits;
    /// - ENC_ALGORITHM: the data octets the vocabulary's algorithm with that
    ///   index makes of text, without the length prefix: what follows the
    ///   index in a document.
    /// index is ignored for the first two forms; any other form gives "".
    /// Throws FISEncodingException for an index that names no alphabet or
    /// algorithm, an alphabet without characters, a character outside the
    /// alphabet, and what the algorithm refuses.
    static std::string encode(const std::string& text, DocumentVocabulary::CharacterStringEncoding form,
                              const DocumentVocabulary& vocabulary, unsigned int index);

private:
    StringEncoder() = delete;
};

} } // namespace Tarvo::FastInfoset

#endif
