#ifndef Tarvo_Foundation_String_INCLUDED
#define Tarvo_Foundation_String_INCLUDED

#include "Tarvo/Config.h"
#include "Tarvo/Hash.h"

#include <cstddef>
#include <string>

namespace Tarvo {

/// A copy of `str` with the ASCII letters A-Z turned into a-z; every other
/// octet (UTF-8 sequences included) is kept as it is. Locale independent.
std::string toLower(const std::string& str);

/// A copy of `str` with the ASCII letters a-z turned into A-Z; every other
/// octet is kept as it is. Locale independent.
std::string toUpper(const std::string& str);

} // namespace Tarvo

#endif
