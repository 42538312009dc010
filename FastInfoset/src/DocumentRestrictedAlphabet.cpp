/*
 * Keeps the numbered list of a vocabulary's restricted alphabets: fifteen built-in positions, then
 * those added. Objects share the built-in list through _pAlphabets until own() copies it into
 * _alphabets for the first change. The pointer leads either to that static list or to the object's
 * own _alphabets, not to another object's, which is why copying and swapping set it by hand.
 */
#include "Tarvo/FastInfoset/DocumentRestrictedAlphabet.h"

#include "Tarvo/Bugcheck.h"

#include <utility>

namespace Tarvo {
namespace FastInfoset {

const std::string DocumentRestrictedAlphabet::NUMERIC_CHARACTERS("0123456789-+.E ");
const std::string DocumentRestrictedAlphabet::DATE_TIME_CHARACTERS("0123456789-:TZ ");

namespace {

const DocumentRestrictedAlphabet::Alphabets& builtIn()
{
    // The same for every vocabulary; built on first use, never changed.
    static const DocumentRestrictedAlphabet::Alphabets shared = []
    {
        DocumentRestrictedAlphabet::Alphabets alphabets;
        alphabets.reserve(15);
        // Positions count from 0 and the format's indices from 1, so these two have the indices 1
        // and 2.
        alphabets.emplace_back(DocumentRestrictedAlphabet::NUMERIC_CHARACTERS);
        alphabets.emplace_back(DocumentRestrictedAlphabet::DATE_TIME_CHARACTERS);
        while (alphabets.size() < 15) alphabets.emplace_back(); // reserved indices 3 to 15
        return alphabets;
    }();
    return shared;
}

} // namespace

DocumentRestrictedAlphabet::DocumentRestrictedAlphabet(): _pAlphabets(&builtIn())
{
}

// The argument only selects this constructor, which makes an empty list without the built-in
// alphabets; operator- fills it.
DocumentRestrictedAlphabet::DocumentRestrictedAlphabet(bool): _pAlphabets(&_alphabets)
{
}

DocumentRestrictedAlphabet::DocumentRestrictedAlphabet(const DocumentRestrictedAlphabet& other):
    _pAlphabets(&_alphabets)
{
    if (other.shared())
        _pAlphabets = other._pAlphabets;
    else
        _alphabets = other._alphabets;
}

// Leaves other with an empty list of its own, not with the built-in alphabets; reset() would bring
// them back.
DocumentRestrictedAlphabet::DocumentRestrictedAlphabet(DocumentRestrictedAlphabet&& other) noexcept:
    _pAlphabets(&_alphabets)
{
    swap(other);
}

DocumentRestrictedAlphabet& DocumentRestrictedAlphabet::operator=(const DocumentRestrictedAlphabet& other)
{
    if (&other == this) return *this;
    if (other.shared())
    {
        _alphabets.clear();
        _pAlphabets = other._pAlphabets;
    }
    else
    {
        _alphabets = other._alphabets;
        _pAlphabets = &_alphabets;
    }
    return *this;
}

DocumentRestrictedAlphabet& DocumentRestrictedAlphabet::operator=(DocumentRestrictedAlphabet&& other) noexcept
{
    if (&other != this) swap(other);
    return *this;
}

void DocumentRestrictedAlphabet::swap(DocumentRestrictedAlphabet& other) noexcept
{
    // Both are read before anything changes, as they depend on the pointers set below. Swapping
    // the vectors exchanges contents, not addresses, so a side that receives an own list must
    // point to its own member.
    const bool mineShared = shared();
    const bool theirsShared = other.shared();
    const Alphabets* pMine = _pAlphabets;
    _alphabets.swap(other._alphabets);
    _pAlphabets = theirsShared ? other._pAlphabets : &_alphabets;
    other._pAlphabets = mineShared ? pMine : &other._alphabets;
}

void DocumentRestrictedAlphabet::reset()
{
    _alphabets.clear();
    _pAlphabets = &builtIn();
}

std::size_t DocumentRestrictedAlphabet::builtInSize()
{
    return builtIn().size();
}

DocumentRestrictedAlphabet::Alphabets& DocumentRestrictedAlphabet::own()
{
    if (shared())
    {
        _alphabets.reserve(_pAlphabets->size() + 1);
        _alphabets.assign(_pAlphabets->begin(), _pAlphabets->end());
        _pAlphabets = &_alphabets;
    }
    return _alphabets;
}

std::uint32_t DocumentRestrictedAlphabet::add(const std::string& characters)
{
    RestrictedAlphabet alphabet(characters); // refuses text that is not UTF-8 before anything changes
    Alphabets& alphabets = own();
    alphabets.push_back(std::move(alphabet));
    return static_cast<std::uint32_t>(alphabets.size() - 1);
}

void DocumentRestrictedAlphabet::addDummy()
{
    own().push_back(RestrictedAlphabet());
}

DocumentRestrictedAlphabet DocumentRestrictedAlphabet::operator-(const DocumentRestrictedAlphabet& other) const
{
    const Alphabets& mine = alphabets();
    // Only the sizes are compared; other is taken to be the beginning of this list. With 17
    // alphabets here and 15 there, the result holds the last two, from position 0.
    tarvo_assert(other.alphabets().size() <= mine.size());
    DocumentRestrictedAlphabet result(true);
    result._alphabets.assign(mine.begin() + static_cast<std::ptrdiff_t>(other.alphabets().size()), mine.end());
    return result;
}

} } // namespace Tarvo::FastInfoset
