#include "Tarvo/FastInfoset/StringDecoder.h"

#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/RestrictedAlphabet.h"
#include "Tarvo/NumberFormatter.h"
#include "Tarvo/TextConverter.h"
#include "Tarvo/UTF16Encoding.h"
#include "Tarvo/UTF8Encoding.h"

#include <cstdint>

namespace Tarvo {
namespace FastInfoset {

void StringDecoder::decodeUTF16(const std::string& octets, std::string& text)
{
    // The encodings hold no state; one pair serves every call and thread.
    static const Tarvo::UTF16Encoding utf16(Tarvo::UTF16Encoding::BIG_ENDIAN_BYTE_ORDER);
    static const Tarvo::UTF8Encoding utf8;
    static const Tarvo::TextConverter converter(utf16, utf8, '?');
    converter.convert(octets.data(), octets.size(), text);
}


namespace {

void appendUTF8(std::uint32_t character, std::string& text)
{
    static const Tarvo::UTF8Encoding utf8;
    unsigned char bytes[Tarvo::TextEncoding::MAX_SEQUENCE_LENGTH];
    // The alphabet's characters came from UTF-8 text, so each has a form.
    const int n = utf8.encode(static_cast<int>(character), bytes, Tarvo::TextEncoding::MAX_SEQUENCE_LENGTH);
    text.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

} // namespace


void StringDecoder::decodeAlphabet(const std::string& octets, const RestrictedAlphabet& alphabet, std::string& text)
{
    const std::uint32_t width = alphabet.bitsPerCharacter();
    const std::vector<std::uint32_t>& characters = alphabet.characters();
    // A reserved index has a placeholder without characters; a width beyond
    // 32 bits would need more characters than any document can declare.
    if (width == 0 || width > 32)
        throw FISEncodingException("Cannot decode with a restricted alphabet that has no characters");
    const std::uint64_t mask = (std::uint64_t(1) << width) - 1;
    text.clear();
    text.reserve(octets.size() * 8 / width);
    std::uint64_t bits = 0;   // the unread bits, in the low `pending` bits
    unsigned int pending = 0;
    for (unsigned char octet: octets)
    {
        bits = (bits << 8) | octet;
        pending += 8;
        while (pending >= width)
        {
            pending -= width;
            const std::uint64_t code = (bits >> pending) & mask;
            if (code == mask)
                return; // the end marker: the padding of the last octet
            if (code >= characters.size())
                throw FISEncodingException("Illegal restricted alphabet code", Tarvo::NumberFormatter::format(code));
            const std::uint32_t character = characters[static_cast<std::size_t>(code)];
            if (character < 0x80)
                text += static_cast<char>(character);
            else
                appendUTF8(character, text);
        }
        bits &= (std::uint64_t(1) << pending) - 1;
    }
}

} } // namespace Tarvo::FastInfoset
