#ifndef Tarvo_Foundation_NumberParser_INCLUDED
#define Tarvo_Foundation_NumberParser_INCLUDED

#include <string>

namespace Tarvo {

/// Text to numbers, locale independent and strict: the whole text must be the
/// number, in decimal, with no white space anywhere. The signed forms accept
/// one optional "+" or "-"; the unsigned forms accept neither. Leading zeros
/// are allowed ("007" is 7).
///
/// parseFloat accepts a decimal mantissa with an optional exponent ("1.5",
/// ".5", "-2e-3", "1E308"); it refuses "nan", "inf" and any value outside the
/// range of double (overflow, or a non-zero value that underflows to zero).
///
/// The parse forms throw SyntaxException whose argument is the text
/// ("Not a valid integer: 12a"); the tryParse forms return false and leave the
/// value unchanged. Stateless; any thread.
class NumberParser
{
public:
    static int parse(const std::string& s);
    static bool tryParse(const std::string& s, int& value);

    static unsigned parseUnsigned(const std::string& s);
    static bool tryParseUnsigned(const std::string& s, unsigned& value);

    static long long parse64(const std::string& s);
    static bool tryParse64(const std::string& s, long long& value);

    static unsigned long long parseUnsigned64(const std::string& s);
    static bool tryParseUnsigned64(const std::string& s, unsigned long long& value);

    static double parseFloat(const std::string& s);
    static bool tryParseFloat(const std::string& s, double& value);
};

} // namespace Tarvo

#endif
