/*
 * Implements the exception family: parse and encoding errors derive from FISException, so one
 * handler for that base catches both.
 */
#include "Tarvo/FastInfoset/FISException.h"

#include <typeinfo>

namespace Tarvo {
namespace FastInfoset {

TARVO_IMPLEMENT_EXCEPTION(FISException, Tarvo::RuntimeException, "FastInfoset Exception")
TARVO_IMPLEMENT_EXCEPTION(FISParseException, FISException, "FastInfoset Parse Exception")
TARVO_IMPLEMENT_EXCEPTION(FISEncodingException, FISException, "FastInfoset Encoding Exception")

} } // namespace Tarvo::FastInfoset
