#ifndef Tarvo_FastInfoset_DecodingAlgorithm_INCLUDED
#define Tarvo_FastInfoset_DecodingAlgorithm_INCLUDED

#include "Tarvo/FastInfoset/Encoding.h"
#include "Tarvo/FastInfoset/EncodingAlgorithm.h"

#include <vector>

namespace Tarvo {
namespace FastInfoset {

/// Maps an encoding-algorithm index to the function that reads one value of
/// that algorithm from a document (see EncodingAlgorithm for the indices).
/// Index 0 and the reserved 11 to 31 hold InvalidDecoding. The table is built
/// once and shared, read-only, by every object and thread.
class DecodingAlgorithm
{
public:
    DecodingAlgorithm();

    /// EncodingAlgorithm::USER_DEFINED entries, indexed by the algorithm index.
    const std::vector<DecodeFunction>& decodings() const { return *_pDecodings; }

    /// The entry at index; an index at or above EncodingAlgorithm::USER_DEFINED
    /// (such as one read from a document) is refused with FISEncodingException.
    DecodeFunction decoding(unsigned int index) const;

private:
    const std::vector<DecodeFunction>* _pDecodings; // the shared table
};


//
// inlines
//

inline DecodeFunction DecodingAlgorithm::decoding(unsigned int index) const
{
    EncodingAlgorithm::checkIndex(index);
    return (*_pDecodings)[index];
}

} } // namespace Tarvo::FastInfoset

#endif
