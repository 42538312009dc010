#include "Tarvo/FastInfoset/RestrictedAlphabet.h"

#include "Tarvo/Bugcheck.h"

#include <algorithm>

namespace Tarvo {
namespace FastInfoset {

namespace {
    // The binary digits of characters + 1, so that the all-ones code stays free as the end marker.
    // Codes 0 to N-1 name the characters and the all-ones code ends the
    // string, so the width is the smallest w with 2^w - 1 >= N: the number
    // of binary digits of N.
    std::uint32_t widthFor(std::size_t characters)
    {
        std::uint32_t bits = 0;
        for (std::size_t n = characters; n > 0; n /= 2) ++bits;
        return bits;
    }

    // Bytes compare as unsigned, as the sort orders them.
    bool lessByte(char a, char b)
    {
        return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
    }
}

RestrictedAlphabet::RestrictedAlphabet(): _bitsPerCharacter(0)
{
}

RestrictedAlphabet::RestrictedAlphabet(const std::string& data):
    _alphabet(data), _sortedAlphabet(data), _bitsPerCharacter(0)
{
    tarvo_assert(!data.empty());
    std::sort(_sortedAlphabet.begin(), _sortedAlphabet.end(), lessByte);
    _bitsPerCharacter = widthFor(data.size());
}

RestrictedAlphabet::RestrictedAlphabet(const RestrictedAlphabet& other) = default;

RestrictedAlphabet& RestrictedAlphabet::operator=(const RestrictedAlphabet& other) = default;

RestrictedAlphabet::~RestrictedAlphabet() = default;

bool RestrictedAlphabet::canEncode(const std::string& s) const
{
    for (char c : s)
    {
        if (!std::binary_search(_sortedAlphabet.begin(), _sortedAlphabet.end(), c, lessByte)) return false;
    }
    return true;
}

} } // namespace Tarvo::FastInfoset
