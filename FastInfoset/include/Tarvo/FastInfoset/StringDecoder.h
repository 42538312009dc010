#ifndef Tarvo_FastInfoset_StringDecoder_INCLUDED
#define Tarvo_FastInfoset_StringDecoder_INCLUDED

#include <string>

namespace Tarvo {
namespace FastInfoset {

class RestrictedAlphabet;

/// Turns the octets of the UTF-16 and restricted-alphabet forms of an encoded
/// character string into UTF-8 text. Stateless; any thread.
class StringDecoder
{
public:
    /// Big-endian UTF-16 octets to UTF-8, appended to text. Never fails: an
    /// odd octet or an unpaired surrogate shows as "?".
    static void decodeUTF16(const std::string& octets, std::string& text);

    /// Packed codes of alphabet to its characters; text is replaced. The code
    /// with all bits set ends the string. Throws FISEncodingException for a
    /// placeholder alphabet (no characters) and for a code beyond the alphabet.
    static void decodeAlphabet(const std::string& octets, const RestrictedAlphabet& alphabet, std::string& text);

private:
    StringDecoder() = delete;
};

} } // namespace Tarvo::FastInfoset

#endif
