#include "TypedValues.h"

#include "Tarvo/FastInfoset/BoolEncoding.h"
#include "Tarvo/FastInfoset/DoubleEncoding.h"
#include "Tarvo/FastInfoset/DWordEncoding.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/FloatEncoding.h"
#include "Tarvo/FastInfoset/IntEncoding.h"
#include "Tarvo/FastInfoset/LongEncoding.h"
#include "Tarvo/FastInfoset/ShortEncoding.h"
#include "Tarvo/FastInfoset/UUIDEncoding.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

namespace {

const unsigned int INTEGERS = 1u << 3 | 1u << 4 | 1u << 5; // short, int, long
const unsigned int BOOLEANS = 1u << 6;
const unsigned int DECIMALS = 1u << 7 | 1u << 8;           // float, double
const unsigned int UUIDS = 1u << 9;
const unsigned int BASE64S = 1u << TypedValues::BASE64;

/// For every octet, the algorithms whose text may start with it and those
/// whose text may hold it further on: the characters each decoder writes
/// (shortest decimal forms, "true" and "false", upper-case UUIDs, base64
/// without line breaks), separated by single spaces in the value lists.
struct CharacterClasses
{
    unsigned short first[256];
    unsigned short rest[256];

    CharacterClasses(): first(), rest()
    {
        for (int c = '0'; c <= '9'; ++c) add(c, INTEGERS | DECIMALS | UUIDS | BASE64S, INTEGERS | DECIMALS | UUIDS | BASE64S);
        for (int c = 'A'; c <= 'Z'; ++c) add(c, BASE64S, BASE64S);
        for (int c = 'a'; c <= 'z'; ++c) add(c, BASE64S, BASE64S);
        for (int c = 'A'; c <= 'F'; ++c) add(c, UUIDS, UUIDS);
        for (const char* p = "truefals"; *p; ++p) add(*p, 0, BOOLEANS);
        add('t', BOOLEANS, 0);
        add('f', BOOLEANS, 0);
        add('-', INTEGERS | DECIMALS, INTEGERS | DECIMALS | UUIDS);
        add('.', 0, DECIMALS);
        add('e', 0, DECIMALS);
        add('+', BASE64S, DECIMALS | BASE64S);
        add('/', BASE64S, BASE64S);
        add('=', 0, BASE64S);
        add(' ', 0, INTEGERS | DECIMALS | BOOLEANS | UUIDS);
    }

    void add(int c, unsigned int atFirst, unsigned int further)
    {
        first[c] = static_cast<unsigned short>(first[c] | atFirst);
        rest[c] = static_cast<unsigned short>(rest[c] | further);
    }
};

/// text as a value list of class E, or null where E's parser, the one its
/// check runs, refuses a token: parsed once, and no exception for a refusal.
template <class E, class T>
Tarvo::AutoPtr<Encoding> parsed(const std::string& text)
{
    std::vector<T> values;
    E::parse(text, values);
    if (values.empty()) return Tarvo::AutoPtr<Encoding>();
    return Tarvo::AutoPtr<Encoding>(new E(values));
}

const CharacterClasses& characterClasses()
{
    static const CharacterClasses CLASSES;
    return CLASSES;
}

} // namespace


const unsigned int TypedValues::ALGORITHMS[8] = {2, 3, 4, 5, 6, 7, 8, 9};

// The octets of one value: short, int, long, float, double and uuid (each
// class's own constant; TypedValuesTest compares the sizes with the checks).
const unsigned long long TypedValues::VALUE_OCTETS[10] = {0, 0, 0, 2, 4, 8, 0, 4, 8, 16};


TypedValues::TypedValues()
{
}


unsigned int TypedValues::candidates(const std::string& text)
{
    if (text.empty() || text.back() == ' ') return 0;
    const CharacterClasses& classes = characterClasses();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    // Most text starts with a letter or white space, which leaves base64,
    // boolean or nothing at all after one look-up.
    unsigned int possible = classes.first[*p++];
    if (text.size() % 4 != 0) possible &= ~BASE64S;
    if ((text.size() + 1) % 37 != 0) possible &= ~UUIDS;
    while (possible && p != end)
        possible &= classes.rest[*p++];
    return possible;
}


Tarvo::AutoPtr<Encoding> TypedValues::find(const std::string& text, bool indexable) const
{
    if (text.size() < 3 || text.size() > MAX_TEXT) return Tarvo::AutoPtr<Encoding>();
    unsigned int possible = candidates(text);
    // Many a short word is also base64 ("name", "Test1234"); binary data
    // worth storing as octets is rarely that short.
    if (indexable) possible &= ~BASE64S;
    if (!possible) return Tarvo::AutoPtr<Encoding>();
    // The candidates are tried smallest first, each checked only when its
    // turn comes: the first the check takes and that reads back unchanged
    // is the answer.
    std::pair<int, unsigned int> found[sizeof ALGORITHMS / sizeof ALGORITHMS[0]];
    std::size_t count = 0;
    for (unsigned int algorithm: ALGORITHMS)
    {
        if (!(possible & (1u << algorithm))) continue;
        const int octets = validSize(algorithm, text);
        // A typed value costs an octet more than a literal of the same size
        // (the algorithm index), and it is never entered into a table; a
        // text that could be entered must save one more octet, since as
        // text a repeat of it would become an index reference.
        const std::size_t cost = static_cast<std::size_t>(octets) + (indexable ? 2 : 1);
        if (octets > 0 && cost < text.size())
            found[count++] = std::make_pair(octets, algorithm);
    }
    for (std::size_t i = 1; i < count; ++i)
        for (std::size_t j = i; j > 0 && found[j] < found[j - 1]; --j)
            std::swap(found[j], found[j - 1]);
    for (std::size_t i = 0; i < count; ++i)
    {
        Tarvo::AutoPtr<Encoding> value = valueOf(found[i].second, text);
        if (value) return value;
    }
    return Tarvo::AutoPtr<Encoding>();
}


int TypedValues::validSize(unsigned int algorithm, const std::string& text) const
{
    // Base64 octets depend on the whole text; the value lists take a fixed
    // number of octets per value, and their values are separated by single
    // spaces, so the spaces alone tell what the check would count.
    if (algorithm == BASE64) return _encodings.check(algorithm)(text);
    if (algorithm >= sizeof VALUE_OCTETS / sizeof VALUE_OCTETS[0]) return 0;
    const unsigned long long values = static_cast<unsigned long long>(std::count(text.begin(), text.end(), ' ')) + 1;
    const unsigned long long octets = algorithm == BOOLEAN ? (values + 7) / 8 : VALUE_OCTETS[algorithm] * values;
    return octets > INT_MAX ? INT_MAX : static_cast<int>(octets);
}


Tarvo::AutoPtr<Encoding> TypedValues::valueOf(unsigned int algorithm, const std::string& text) const
{
    // A value keeps its bits through a document, so the value made from the
    // text reads back as the text its own content is; no bit stream needed.
    // The checks of short, int, long, boolean, double and uuid take only the
    // text their decoders write (shortest forms, "true" and "false",
    // upper-case UUIDs, single spaces): only a float, which keeps fewer
    // digits than the double its check parses, and base64, whose last
    // character may carry bits the octets drop, can differ.
    Tarvo::AutoPtr<Encoding> value;
    switch (algorithm)
    {
    case DWordEncoding::TYPE:
        try
        {
            value = new DWordEncoding(text);
        }
        catch (FISException&)
        {
            return value; // not base64: find() never gets here, its size came from the check
        }
        break;
    case ShortEncoding::TYPE:  value = parsed<ShortEncoding, short>(text); break;
    case IntEncoding::TYPE:    value = parsed<IntEncoding, int>(text); break;
    case LongEncoding::TYPE:   value = parsed<LongEncoding, long long>(text); break;
    case BoolEncoding::TYPE:   value = parsed<BoolEncoding, bool>(text); break;
    case FloatEncoding::TYPE:  value = parsed<FloatEncoding, float>(text); break;
    case DoubleEncoding::TYPE: value = parsed<DoubleEncoding, double>(text); break;
    case UUIDEncoding::TYPE:   value = parsed<UUIDEncoding, Tarvo::UUID>(text); break;
    default:                   break; // no typed algorithm
    }
    if (!value) return value;
    value->createContent(); // as a decoder leaves it
    if (algorithm == FloatEncoding::TYPE && value->content() != text) return Tarvo::AutoPtr<Encoding>();
    if (algorithm == DWordEncoding::TYPE)
    {
        std::string written;
        DWordEncoding::decode(value->content(), written);
        if (written != text) return Tarvo::AutoPtr<Encoding>();
    }
    return value;
}

} } // namespace Tarvo::FastInfoset
