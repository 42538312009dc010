#ifndef Tarvo_FastInfoset_TypedValues_INCLUDED
#define Tarvo_FastInfoset_TypedValues_INCLUDED

// Not installed: Converter uses it, and the library's tests reach it through
// the source tree to compare the pre-filter with the exact check.

#include "Tarvo/AutoPtr.h"
#include "Tarvo/FastInfoset/Encoding.h"
#include "Tarvo/FastInfoset/EncodingAlgorithm.h"

#include <string>

namespace Tarvo {
namespace FastInfoset {

/// Chooses how a text is stored when typed values are asked for: as the
/// value of the built-in algorithm that stores it in the fewest octets,
/// where reading it back gives exactly the text. Read-only after
/// construction; the pre-filter is a pure function.
class TypedValues
{
public:
    /// The algorithms a text may be stored with: base64, short, int, long,
    /// boolean, float, double and uuid. Hexadecimal is left out: its text is
    /// also that of base64 or a number often enough to surprise a reader.
    static const unsigned int ALGORITHMS[8];
    static const unsigned int BASE64 = 2;
    static const unsigned int BOOLEAN = 6;

    /// Longer texts are never typed: a value list that long is rare in XML
    /// text, and each check and value would parse all of it.
    static const std::size_t MAX_TEXT = 64 * 1024;

    TypedValues();

    /// text as a value of the algorithm that stores it in the fewest octets,
    /// provided reading it back gives exactly text and the value is smaller
    /// than the text; null otherwise. indexable: text is short enough to be
    /// entered into a table.
    Tarvo::AutoPtr<Encoding> find(const std::string& text, bool indexable) const;

    /// The algorithms (bit 1 << index) whose decoders could write text,
    /// judged from its length and characters alone: a necessary condition
    /// for a value that reads back, far cheaper than the checks, and none
    /// for most text.
    static unsigned int candidates(const std::string& text);

    /// The octets text takes as values of algorithm, provided the
    /// algorithm's check takes it: then exactly what the check returns.
    /// Counted from the spaces for the value lists, so that the candidates
    /// are ordered without parsing each text once per algorithm.
    int validSize(unsigned int algorithm, const std::string& text) const;

    /// text as a value of algorithm, made from the text, provided it reads
    /// back as text; null otherwise. The value keeps its bits through a
    /// document, so this is what encoding text and decoding it again would
    /// give, without the bit stream (TypedValuesTest compares the two).
    Tarvo::AutoPtr<Encoding> valueOf(unsigned int algorithm, const std::string& text) const;

    /// The table of algorithms whose checks find() asks.
    const EncodingAlgorithm& encodings() const { return _encodings; }

private:
    static const unsigned long long VALUE_OCTETS[10];

    EncodingAlgorithm _encodings;
};

} } // namespace Tarvo::FastInfoset

#endif
