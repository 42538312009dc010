/*
 * Refuses every encode request by throwing FISException before writing anything, while check
 * returns 0 for any text.
 */
#include "Tarvo/FastInfoset/InvalidEncoding.h"

#include "Tarvo/FastInfoset/FISException.h"

namespace Tarvo {
namespace FastInfoset {

void InvalidEncoding::encode(BitStreamWriter&, const std::string&)
{
    throw FISException("Invalid encoding defined");
}


int InvalidEncoding::check(const std::string&)
{
    return 0;
}

} } // namespace Tarvo::FastInfoset
