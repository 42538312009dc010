#ifndef Tarvo_FastInfoset_FISException_INCLUDED
#define Tarvo_FastInfoset_FISException_INCLUDED

#include "Tarvo/Exception.h"

namespace Tarvo {
namespace FastInfoset {

/// FISException ("FastInfoset Exception") is the base of everything this
/// library throws for bad documents or values; FISParseException ("FastInfoset
/// Parse Exception") and FISEncodingException ("FastInfoset Encoding
/// Exception") derive from it. The code is always 0.
TARVO_DECLARE_EXCEPTION(Tarvo_API, FISException, Tarvo::RuntimeException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, FISParseException, FISException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, FISEncodingException, FISException)

} } // namespace Tarvo::FastInfoset

#endif
