#ifndef Tarvo_FastInfoset_DocumentRestrictedAlphabet_INCLUDED
#define Tarvo_FastInfoset_DocumentRestrictedAlphabet_INCLUDED

#include "Tarvo/FastInfoset/RestrictedAlphabet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

/// The restricted alphabets of one vocabulary. Position p holds the alphabet
/// with index p + 1: 1 numeric, 2 date and time, 3 to 15 reserved, the
/// document's own from 16 on.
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

    /// Appends an alphabet and returns its position (its index minus one).
    std::uint32_t add(const std::string& characters);
    /// Appends a placeholder for a reserved index.
    void addDummy();

    const Alphabets& alphabets() const { return _alphabets; }
    Alphabets& alphabets() { return _alphabets; }

    /// The alphabets of this list from position other.alphabets().size() on;
    /// other must not be longer. Alphabets are compared by position only.
    DocumentRestrictedAlphabet operator-(const DocumentRestrictedAlphabet& other) const;

private:
    Alphabets _alphabets;
};

} } // namespace Tarvo::FastInfoset

#endif
