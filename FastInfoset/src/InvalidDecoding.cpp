/*
 * Refuses every decode request by throwing FISException, without reading from the stream it gets.
 */
#include "Tarvo/FastInfoset/InvalidDecoding.h"

#include "Tarvo/FastInfoset/FISException.h"

namespace Tarvo {
namespace FastInfoset {

Tarvo::AutoPtr<Encoding> InvalidDecoding::decode(BitStreamReader&)
{
    throw FISException("Invalid decoding defined");
}

} } // namespace Tarvo::FastInfoset
