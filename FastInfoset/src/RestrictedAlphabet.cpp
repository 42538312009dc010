/*
 * Maps the characters of an alphabet to small codes and back. The constructor decodes the UTF-8
 * alphabet once and derives the characters in code order, a table sorted by character, the
 * alphabet's text in sorted order and the bit width of a code. codeOf() searches the sorted table,
 * and canEncode() asks it about each character until one fails.
 */
#include "Tarvo/FastInfoset/RestrictedAlphabet.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/UTF8Encoding.h"

#include <algorithm>

namespace Tarvo {
namespace FastInfoset {

namespace {
    // Codes 0 to N-1 name the characters and the all-ones code ends the
    // string, so the width is the smallest w with 2^w - 1 >= N: the number
    // of binary digits of N.
    std::uint32_t widthFor(std::size_t characters)
    {
        // Ten characters run through 10, 5, 2, 1 and give 4 bits: codes 0 to 9, with 15 as the
        // end. Fifteen characters still fit in 4 bits, sixteen need 5, and none gives 0.
        std::uint32_t bits = 0;
        for (std::size_t n = characters; n > 0; n /= 2) ++bits;
        return bits;
    }

    const Tarvo::UTF8Encoding& utf8()
    {
        // Stateless; one instance serves every thread.
        static const Tarvo::UTF8Encoding encoding;
        return encoding;
    }

    /// The code points of text; false when it is not UTF-8.
    bool decodeUTF8(const std::string& text, std::vector<std::uint32_t>& characters)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
        std::size_t left = text.size();
        while (left > 0)
        {
            int ch = -1;
            const int n = utf8().decode(p, left, ch);
            // A negative ch marks a malformed sequence and is tested before n moves the pointer.
            if (ch < 0) return false;
            characters.push_back(static_cast<std::uint32_t>(ch));
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        return true;
    }

    bool lessCharacter(const std::pair<std::uint32_t, std::uint32_t>& entry, std::uint32_t character)
    {
        return entry.first < character;
    }
}

RestrictedAlphabet::RestrictedAlphabet(): _bitsPerCharacter(0)
{
}

RestrictedAlphabet::RestrictedAlphabet(const std::string& data):
    _alphabet(data), _bitsPerCharacter(0)
{
    tarvo_assert(!data.empty());
    if (!decodeUTF8(data, _characters))
        throw FISEncodingException("Restricted alphabet is not valid UTF-8");
    _codes.reserve(_characters.size());
    for (std::size_t i = 0; i < _characters.size(); ++i)
        _codes.emplace_back(_characters[i], static_cast<std::uint32_t>(i));
    // Pairs sort by character, then by code, so a repeated character is found with its lowest
    // code: "ABA" gives (A,0), (A,2), (B,1).
    std::sort(_codes.begin(), _codes.end());
    // Whole characters in code point order; UTF-8 keeps that order byte for byte.
    std::vector<std::uint32_t> sorted(_characters);
    std::sort(sorted.begin(), sorted.end());
    unsigned char bytes[Tarvo::TextEncoding::MAX_SEQUENCE_LENGTH];
    for (std::uint32_t c: sorted)
    {
        const int n = utf8().encode(static_cast<int>(c), bytes, Tarvo::TextEncoding::MAX_SEQUENCE_LENGTH);
        _sortedAlphabet.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    }
    _bitsPerCharacter = widthFor(_characters.size());
}

RestrictedAlphabet::RestrictedAlphabet(const RestrictedAlphabet& other) = default;

RestrictedAlphabet& RestrictedAlphabet::operator=(const RestrictedAlphabet& other) = default;

RestrictedAlphabet::~RestrictedAlphabet() = default;

// The signed 64-bit result keeps -1 apart from every 32-bit code.
long long RestrictedAlphabet::codeOf(std::uint32_t character) const
{
    const auto it = std::lower_bound(_codes.begin(), _codes.end(), character, lessCharacter);
    // The search stops at the first entry not below the character, which may be a different one:
    // in "AC", a search for B lands on C.
    if (it == _codes.end() || it->first != character) return -1;
    return it->second;
}

// Stops at the first malformed or unknown character. An empty string passes, as it has none.
bool RestrictedAlphabet::canEncode(const std::string& s) const
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t left = s.size();
    while (left > 0)
    {
        int ch = -1;
        const int n = utf8().decode(p, left, ch);
        if (ch < 0 || codeOf(static_cast<std::uint32_t>(ch)) < 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

} } // namespace Tarvo::FastInfoset
