/*
 * Keeps the numbered list of restricted alphabets, with two built-in ones and reserved slots ahead
 * of those a document adds. An alphabet is known by its position, so entries are only appended.
 */
#include "Tarvo/FastInfoset/DocumentRestrictedAlphabet.h"

#include "Tarvo/Bugcheck.h"

namespace Tarvo {
namespace FastInfoset {

const std::string DocumentRestrictedAlphabet::NUMERIC_CHARACTERS("0123456789-+.E ");
const std::string DocumentRestrictedAlphabet::DATE_TIME_CHARACTERS("0123456789-:TZ ");

DocumentRestrictedAlphabet::DocumentRestrictedAlphabet()
{
    _alphabets.reserve(16);
    add(NUMERIC_CHARACTERS);
    add(DATE_TIME_CHARACTERS);
    for (int i = 3; i <= 15; ++i) addDummy(); // reserved indices
    tarvo_assert(_alphabets.size() == 15);
}

DocumentRestrictedAlphabet::DocumentRestrictedAlphabet(bool)
{
}

// Returns the zero-based position, 15 for the first alphabet added after the built-in slots.
std::uint32_t DocumentRestrictedAlphabet::add(const std::string& characters)
{
    _alphabets.push_back(RestrictedAlphabet(characters));
    return static_cast<std::uint32_t>(_alphabets.size() - 1);
}

void DocumentRestrictedAlphabet::addDummy()
{
    _alphabets.push_back(RestrictedAlphabet());
}

// Subtracts by count, not by content: 17 entries minus 15 leave the last two. The result makes
// sense if other is an earlier state of this list.
DocumentRestrictedAlphabet DocumentRestrictedAlphabet::operator-(const DocumentRestrictedAlphabet& other) const
{
    tarvo_assert(other.alphabets().size() <= _alphabets.size());
    DocumentRestrictedAlphabet result(true);
    result._alphabets.assign(_alphabets.begin() + static_cast<std::ptrdiff_t>(other.alphabets().size()), _alphabets.end());
    return result;
}

} } // namespace Tarvo::FastInfoset
