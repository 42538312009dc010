/*
 * Builds the table of decoding functions for the encoding algorithms. A function's position in the
 * table is the number of its algorithm, so the order of the entries is part of the format.
 * Positions without an algorithm hold the InvalidDecoding function, which leaves no gaps below
 * USER_DEFINED.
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
    // decode is overloaded, as in DWordEncoding with its three forms; the cast picks the one whose
    // signature matches DecodeFunction, and a class without it does not compile.
    return static_cast<DecodeFunction>(&E::decode);
}

} // namespace


DecodingAlgorithm::DecodingAlgorithm()
{
    initializeDecodings();
    tarvo_assert(_decodings.size() == EncodingAlgorithm::USER_DEFINED);
}


void DecodingAlgorithm::initializeDecodings()
{
    _decodings.reserve(EncodingAlgorithm::USER_DEFINED);
    // Position 0 is no algorithm; this entry puts hex at 1, dword at 2 and so on up to CDATA at
    // 10. Inserting or moving a line renumbers all that follow.
    _decodings.push_back(&InvalidDecoding::decode);
    _decodings.push_back(decoderOf<HexEncoding>());
    _decodings.push_back(decoderOf<DWordEncoding>());
    _decodings.push_back(decoderOf<ShortEncoding>());
    _decodings.push_back(decoderOf<IntEncoding>());
    _decodings.push_back(decoderOf<LongEncoding>());
    _decodings.push_back(decoderOf<BoolEncoding>());
    _decodings.push_back(decoderOf<FloatEncoding>());
    _decodings.push_back(decoderOf<DoubleEncoding>());
    _decodings.push_back(decoderOf<UUIDEncoding>());
    _decodings.push_back(decoderOf<CDataEncoding>());
    // 11 to 31 are reserved by the format.
    while (_decodings.size() < EncodingAlgorithm::USER_DEFINED)
        _decodings.push_back(&InvalidDecoding::decode);
}

} } // namespace Tarvo::FastInfoset
