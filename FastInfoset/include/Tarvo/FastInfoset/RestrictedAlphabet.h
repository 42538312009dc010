#ifndef Tarvo_FastInfoset_RestrictedAlphabet_INCLUDED
#define Tarvo_FastInfoset_RestrictedAlphabet_INCLUDED

#include <cstdint>
#include <string>

namespace Tarvo {
namespace FastInfoset {

/// A declared set of characters whose strings are packed with fewer than
/// eight bits per character: a character's code is its position in the
/// alphabet, and the code with all bits set marks the end.
class RestrictedAlphabet
{
public:
    /// A placeholder for a reserved index: no characters, 0 bits.
    RestrictedAlphabet();
    /// The characters in their declared order; data must not be empty.
    explicit RestrictedAlphabet(const std::string& data);
    RestrictedAlphabet(const RestrictedAlphabet& other);
    RestrictedAlphabet& operator=(const RestrictedAlphabet& other);
    ~RestrictedAlphabet();

    /// True when every byte of s occurs in the alphabet (and for "").
    bool canEncode(const std::string& s) const;

    /// The characters in declared order; the position of a character is its code.
    const std::string& alphabet() const { return _alphabet; }
    /// The same characters in ascending byte order.
    const std::string& sortedAlphabet() const { return _sortedAlphabet; }
    /// Bits per encoded character: the binary digits of N + 1 for N characters.
    std::uint32_t bitsPerCharacter() const { return _bitsPerCharacter; }

private:
    std::string   _alphabet;
    std::string   _sortedAlphabet;
    std::uint32_t _bitsPerCharacter;
};

} } // namespace Tarvo::FastInfoset

#endif
