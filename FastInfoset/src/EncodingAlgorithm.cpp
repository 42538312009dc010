/*
 * Maps each encoding algorithm index to a function that encodes text and one that checks it, and
 * picks the algorithm with the shortest result for a given text. The two tables are built once and
 * shared: every EncodingAlgorithm object points to the same pair. The index findEncoding returns
 * is valid in both.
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

namespace {

// The order of the add calls fixes the indices, from InvalidEncoding at 0 to CDataEncoding at 10,
// so inserting or swapping a call would change what an index means.
struct Tables
{
    std::vector<EncodeFunction> encodings;
    std::vector<CheckFunction>  checks;

    Tables()
    {
        encodings.reserve(EncodingAlgorithm::USER_DEFINED);
        checks.reserve(EncodingAlgorithm::USER_DEFINED);
        add(&InvalidEncoding::encode, &InvalidEncoding::check);
        add(&HexEncoding::encode, &HexEncoding::check);
        add(&DWordEncoding::encode, &DWordEncoding::check);
        add(&ShortEncoding::encode, &ShortEncoding::check);
        add(&IntEncoding::encode, &IntEncoding::check);
        add(&LongEncoding::encode, &LongEncoding::check);
        add(&BoolEncoding::encode, &BoolEncoding::check);
        add(&FloatEncoding::encode, &FloatEncoding::check);
        add(&DoubleEncoding::encode, &DoubleEncoding::check);
        add(&UUIDEncoding::encode, &UUIDEncoding::check);
        add(&CDataEncoding::encode, &CDataEncoding::check);
        // 11 to 31 are reserved by the format.
        while (encodings.size() < EncodingAlgorithm::USER_DEFINED)
            add(&InvalidEncoding::encode, &InvalidEncoding::check);
    }

    // Appends to both lists together, so one index reaches the encode and check functions of the
    // same algorithm.
    void add(EncodeFunction encode, CheckFunction check)
    {
        encodings.push_back(encode);
        checks.push_back(check);
    }
};

const Tables& tables()
{
    // The same for every vocabulary; built on first use, never changed.
    static const Tables shared;
    return shared;
}

} // namespace


EncodingAlgorithm::EncodingAlgorithm():
    _pEncodings(&tables().encodings),
    _pChecks(&tables().checks)
{
    tarvo_assert(_pEncodings->size() == USER_DEFINED);
    tarvo_assert(_pChecks->size() == USER_DEFINED);
}


// Runs every check and keeps the smallest positive size. Sizes 0, 12, 8, 8 at indices 0 to 3, with
// nothing smaller after them, give index 2. If no size is positive the result stays 0, the
// InvalidEncoding entry.
int EncodingAlgorithm::findEncoding(const std::string& text) const
{
    int bestIndex = 0;
    // A check that caps its size at this value, as checkResult does, cannot win, because the
    // comparison below is strict.
    int bestSize = 2147483647;
    const std::vector<CheckFunction>& checks = *_pChecks;
    for (std::size_t index = 0; index < checks.size(); ++index)
    {
        const int size = checks[index](text);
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
