#ifndef Tarvo_FastInfoset_DocumentRestrictedAlphabet_INCLUDED
#define Tarvo_FastInfoset_DocumentRestrictedAlphabet_INCLUDED

#include "Tarvo/FastInfoset/RestrictedAlphabet.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

/// The restricted alphabets of one vocabulary. Position p holds the alphabet
/// with index p + 1: 1 numeric, 2 date and time, 3 to 15 reserved, the
/// document's own from 16 on.
///
/// The built-in list is built once and shared, read-only, by every list that
/// has added nothing to it: such a list allocates nothing, and copying it
/// copies a pointer. The first change (add(), addDummy() or the non-const
/// alphabets()) gives the list its own copy.
class DocumentRestrictedAlphabet
{
public:
    typedef std::vector<RestrictedAlphabet> Alphabets;

    static const std::string NUMERIC_CHARACTERS;   // "0123456789-+.E " (ending in a space)
    static const std::string DATE_TIME_CHARACTERS; // "0123456789-:TZ " (ending in a space)

    /// The two built-in alphabets and thirteen reserved placeholders.
    DocumentRestrictedAlphabet();
    /// An empty list, whatever the argument (for differences).
    explicit DocumentRestrictedAlphabet(bool empty);
    DocumentRestrictedAlphabet(const DocumentRestrictedAlphabet& other);
    DocumentRestrictedAlphabet(DocumentRestrictedAlphabet&& other) noexcept;
    DocumentRestrictedAlphabet& operator=(const DocumentRestrictedAlphabet& other);
    DocumentRestrictedAlphabet& operator=(DocumentRestrictedAlphabet&& other) noexcept;
    void swap(DocumentRestrictedAlphabet& other) noexcept;

    /// Back to the built-in list; the memory of the list's own copy is kept for the next one.
    void reset();
    /// The number of built-in alphabets and reserved placeholders (15).
    static std::size_t builtInSize();

    /// Appends an alphabet and returns its position (its index minus one).
    std::uint32_t add(const std::string& characters);
    /// Appends a placeholder for a reserved index.
    void addDummy();

    const Alphabets& alphabets() const { return *_pAlphabets; }
    /// The list's own copy, made on first use.
    Alphabets& alphabets() { return own(); }

    /// The alphabets of this list from position other.alphabets().size() on;
    /// other must not be longer. Alphabets are compared by position only.
    DocumentRestrictedAlphabet operator-(const DocumentRestrictedAlphabet& other) const;

private:
    Alphabets& own();
    bool shared() const { return _pAlphabets != &_alphabets; }

    const Alphabets* _pAlphabets; // the shared built-in list, or _alphabets
    Alphabets        _alphabets;  // the list's own; unused while it shares
};

} } // namespace Tarvo::FastInfoset

#endif
