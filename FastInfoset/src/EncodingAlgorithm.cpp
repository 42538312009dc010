/*
 * Builds two parallel tables, one of encode functions and one of check functions, in which the
 * position is the algorithm index used in a document. findEncoding runs a text through the checks
 * to find the algorithm with the smallest binary form. The constructor fills both tables and
 * asserts that they reach USER_DEFINED entries.
 */
#include "Tarvo/FastInfoset/EncodingAlgorithm.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/FastInfoset/BoolEncoding.h"
#include "Tarvo/FastInfoset/CDataEncoding.h"
#include "Tarvo/FastInfoset/DWordEncoding.h"
#include "Tarvo/FastInfoset/DoubleEncoding.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/FloatEncoding.h"
#include "Tarvo/FastInfoset/HexEncoding.h"
#include "Tarvo/FastInfoset/IntEncoding.h"
#include "Tarvo/FastInfoset/InvalidEncoding.h"
#include "Tarvo/FastInfoset/LongEncoding.h"
#include "Tarvo/FastInfoset/ShortEncoding.h"
#include "Tarvo/FastInfoset/UUIDEncoding.h"
#include "Tarvo/NumberFormatter.h"

namespace Tarvo {
namespace FastInfoset {

EncodingAlgorithm::EncodingAlgorithm()
{
    initializeEncodings();
    tarvo_assert(_encodings.size() == USER_DEFINED);
    tarvo_assert(_checks.size() == USER_DEFINED);
}


void EncodingAlgorithm::initializeEncodings()
{
    // The order of the pairs is part of the format: moving one changes the index written for its
    // algorithm. An encode and its check must be added together, or the index findEncoding returns
    // would select the wrong encoder.
    _encodings.reserve(USER_DEFINED);
    _checks.reserve(USER_DEFINED);
    _encodings.push_back(&InvalidEncoding::encode);
    _checks.push_back(&InvalidEncoding::check);
    _encodings.push_back(&HexEncoding::encode);
    _checks.push_back(&HexEncoding::check);
    _encodings.push_back(&DWordEncoding::encode);
    _checks.push_back(&DWordEncoding::check);
    _encodings.push_back(&ShortEncoding::encode);
    _checks.push_back(&ShortEncoding::check);
    _encodings.push_back(&IntEncoding::encode);
    _checks.push_back(&IntEncoding::check);
    _encodings.push_back(&LongEncoding::encode);
    _checks.push_back(&LongEncoding::check);
    _encodings.push_back(&BoolEncoding::encode);
    _checks.push_back(&BoolEncoding::check);
    _encodings.push_back(&FloatEncoding::encode);
    _checks.push_back(&FloatEncoding::check);
    _encodings.push_back(&DoubleEncoding::encode);
    _checks.push_back(&DoubleEncoding::check);
    _encodings.push_back(&UUIDEncoding::encode);
    _checks.push_back(&UUIDEncoding::check);
    _encodings.push_back(&CDataEncoding::encode);
    _checks.push_back(&CDataEncoding::check);
    // 11 to 31 are reserved by the format.
    while (_encodings.size() < USER_DEFINED)
    {
        _encodings.push_back(&InvalidEncoding::encode);
        _checks.push_back(&InvalidEncoding::check);
    }
}


int EncodingAlgorithm::findEncoding(const std::string& text) const
{
    // A result of 0 means that no algorithm fits; that slot holds InvalidEncoding. If index 4
    // reports 8 octets and index 8 reports 16, the result is 4. The start value equals the cap of
    // checkResult, so a size that was capped is not chosen.
    int bestIndex = 0;
    int bestSize = 2147483647;
    for (std::size_t index = 0; index < _checks.size(); ++index)
    {
        const int size = _checks[index](text);
        // Only a strictly smaller size wins, so ties go to the lower index.
        if (size > 0 && size < bestSize)
        {
            bestSize = size;
            bestIndex = static_cast<int>(index);
        }
    }
    return bestIndex;
}


void EncodingAlgorithm::indexRefused(unsigned int index)
{
    throw FISEncodingException("Unknown encoding algorithm index", Tarvo::NumberFormatter::format(index));
}

} } // namespace Tarvo::FastInfoset
