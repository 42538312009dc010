#ifndef Tarvo_FastInfoset_RestrictedAlphabet_INCLUDED
#define Tarvo_FastInfoset_RestrictedAlphabet_INCLUDED

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

/// A declared set of characters whose strings are packed with fewer than
/// eight bits per character: a character's code is its position in the
/// alphabet, and the code with all bits set marks the end. Characters are
/// Unicode code points, given and kept as UTF-8 text.
class RestrictedAlphabet
{
public:
    /// A placeholder for a reserved index: no characters, 0 bits.
    RestrictedAlphabet();
    /// The characters in their declared order, as UTF-8 text; data must not be
    /// empty. Text that is not UTF-8 (it may come from a document) is refused
    /// with FISEncodingException.
    explicit RestrictedAlphabet(const std::string& data);
    RestrictedAlphabet(const RestrictedAlphabet& other);
    RestrictedAlphabet(RestrictedAlphabet&& other) noexcept = default;
    RestrictedAlphabet& operator=(RestrictedAlphabet&& other) noexcept = default;
    RestrictedAlphabet& operator=(const RestrictedAlphabet& other);
    ~RestrictedAlphabet();

    /// True when s is UTF-8 and every character of it occurs in the alphabet (and for "").
    bool canEncode(const std::string& s) const;
    /// The code of a character: its first position in the alphabet, or -1.
    long long codeOf(std::uint32_t character) const;

    /// The characters in declared order as UTF-8; the position of a character is its code.
    const std::string& alphabet() const { return _alphabet; }
    /// The same characters in ascending code point order, as UTF-8.
    const std::string& sortedAlphabet() const { return _sortedAlphabet; }
    /// The characters as code points, in declared order.
    const std::vector<std::uint32_t>& characters() const { return _characters; }
    /// Bits per encoded character: the binary digits of N + 1 for N characters.
    std::uint32_t bitsPerCharacter() const { return _bitsPerCharacter; }

private:
    std::string                 _alphabet;
    std::string                 _sortedAlphabet;
    std::vector<std::uint32_t>  _characters;
    // (character, code) in ascending order, the first code of a repeated character first.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> _codes;
    std::uint32_t               _bitsPerCharacter;
};

} } // namespace Tarvo::FastInfoset

#endif
