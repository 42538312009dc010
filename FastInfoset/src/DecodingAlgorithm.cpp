/*
 * Maps the index of an encoding algorithm to the function that reads such a value from the bit
 * stream. buildDecodings() fills one table in index order, sharedDecodings() keeps it from first
 * use on, and a DecodingAlgorithm holds only a pointer to it. Indices without a decoder lead to
 * InvalidDecoding, so each index below USER_DEFINED has an entry.
 */
#include "Tarvo/FastInfoset/DecodingAlgorithm.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/FastInfoset/BoolEncoding.h"
#include "Tarvo/FastInfoset/CDataEncoding.h"
#include "Tarvo/FastInfoset/DWordEncoding.h"
#include "Tarvo/FastInfoset/DoubleEncoding.h"
#include "Tarvo/FastInfoset/FloatEncoding.h"
#include "Tarvo/FastInfoset/HexEncoding.h"
#include "Tarvo/FastInfoset/IntEncoding.h"
#include "Tarvo/FastInfoset/InvalidDecoding.h"
#include "Tarvo/FastInfoset/LongEncoding.h"
#include "Tarvo/FastInfoset/ShortEncoding.h"
#include "Tarvo/FastInfoset/UUIDEncoding.h"

namespace Tarvo {
namespace FastInfoset {

namespace {

// The one-argument overloads are the table entries.
template <class E>
DecodeFunction decoderOf()
{
    // An encoding may overload decode, as DWordEncoding does; the cast picks the overload with the
    // signature of DecodeFunction.
    return static_cast<DecodeFunction>(&E::decode);
}

} // namespace


namespace {

std::vector<DecodeFunction> buildDecodings()
{
    std::vector<DecodeFunction> decodings;
    decodings.reserve(EncodingAlgorithm::USER_DEFINED);
    // The position in the vector is the algorithm's index, so the order is fixed: nothing valid at
    // 0, HexEncoding at 1, DWordEncoding at 2, up to CDataEncoding at 10.
    decodings.push_back(&InvalidDecoding::decode);
    decodings.push_back(decoderOf<HexEncoding>());
    decodings.push_back(decoderOf<DWordEncoding>());
    decodings.push_back(decoderOf<ShortEncoding>());
    decodings.push_back(decoderOf<IntEncoding>());
    decodings.push_back(decoderOf<LongEncoding>());
    decodings.push_back(decoderOf<BoolEncoding>());
    decodings.push_back(decoderOf<FloatEncoding>());
    decodings.push_back(decoderOf<DoubleEncoding>());
    decodings.push_back(decoderOf<UUIDEncoding>());
    decodings.push_back(decoderOf<CDataEncoding>());
    // 11 to 31 are reserved by the format.
    while (decodings.size() < EncodingAlgorithm::USER_DEFINED)
        decodings.push_back(&InvalidDecoding::decode);
    return decodings;
}

const std::vector<DecodeFunction>& sharedDecodings()
{
    // The same for every vocabulary; built on first use, never changed.
    static const std::vector<DecodeFunction> shared = buildDecodings();
    return shared;
}

} // namespace


DecodingAlgorithm::DecodingAlgorithm(): _pDecodings(&sharedDecodings())
{
    tarvo_assert(_pDecodings->size() == EncodingAlgorithm::USER_DEFINED);
}

} } // namespace Tarvo::FastInfoset
