#ifndef Tarvo_FastInfoset_EncodingAlgorithm_INCLUDED
#define Tarvo_FastInfoset_EncodingAlgorithm_INCLUDED

#include "Tarvo/FastInfoset/Encoding.h"

#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

/// Maps an encoding-algorithm index (1 hexadecimal, 2 base64, 3 short, 4 int,
/// 5 long, 6 boolean, 7 float, 8 double, 9 uuid, 10 cdata) to the function
/// that encodes a text with that algorithm and the function that tells how
/// many octets the text would take. Index 0 and the reserved 11 to 31 hold
/// InvalidEncoding. The table is built once and shared, read-only, by every
/// object and thread: constructing or copying one allocates nothing.
class EncodingAlgorithm
{
public:
    /// The table size and the first index of user-defined algorithms, which
    /// have no entry.
    static constexpr unsigned int USER_DEFINED = 32;

    EncodingAlgorithm();

    /// The algorithm that stores text in the fewest octets, ties going to the
    /// lower index; 0 when none applies (an empty text).
    int findEncoding(const std::string& text) const;

    /// USER_DEFINED entries each, indexed by the algorithm index.
    const std::vector<EncodeFunction>& encodings() const { return *_pEncodings; }
    const std::vector<CheckFunction>& checks() const { return *_pChecks; }

    /// The entries at index; an index at or above USER_DEFINED (such as one
    /// read from a document) is refused with FISEncodingException.
    EncodeFunction encoding(unsigned int index) const;
    CheckFunction check(unsigned int index) const;

    /// Refuses an index at or above USER_DEFINED with FISEncodingException.
    static void checkIndex(unsigned int index);

private:
    [[noreturn]] static void indexRefused(unsigned int index);

    const std::vector<EncodeFunction>* _pEncodings; // the shared table
    const std::vector<CheckFunction>*  _pChecks;    // the shared table
};


//
// inlines
//

inline EncodeFunction EncodingAlgorithm::encoding(unsigned int index) const
{
    checkIndex(index);
    return (*_pEncodings)[index];
}

inline CheckFunction EncodingAlgorithm::check(unsigned int index) const
{
    checkIndex(index);
    return (*_pChecks)[index];
}

inline void EncodingAlgorithm::checkIndex(unsigned int index)
{
    if (index >= USER_DEFINED) indexRefused(index);
}

} } // namespace Tarvo::FastInfoset

#endif
