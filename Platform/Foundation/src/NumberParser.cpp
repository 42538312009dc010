/*
 * Parses a whole string as a decimal integer or floating-point number; surrounding blanks or
 * trailing characters make it malformed. Two helpers do the reading and return an Outcome. The
 * parse functions turn a failure into a SyntaxException that carries the text, the try functions
 * into false. The result is stored only on success, so a failed try call leaves the caller's
 * variable untouched.
 */
#include "Tarvo/NumberParser.h"

#include "Tarvo/Exception.h"

#include <charconv>
#include <system_error>

namespace Tarvo {

namespace {

// Overflow is kept apart from bad text so that the throwing functions can give different messages;
// the try functions fold both into false.
enum class Outcome { OK, MALFORMED, OUT_OF_RANGE };

// std::from_chars reads no "+" and, for unsigned types, no "-"; it is also
// the only parser here, so the text is never touched by the locale.
template <typename T>
Outcome parseInteger(const std::string& s, bool isSigned, T& value)
{
    const char* first = s.data();
    const char* last = first + s.size();
    const char* digits = first;
    // A "+" is stepped over, but a "-" stays in the range for from_chars to apply; `digits` serves
    // only to check the character after the sign.
    if (isSigned && first != last && *first == '+')
        digits = ++first;
    else if (isSigned && first != last && *first == '-')
        digits = first + 1;
    // A digit must follow the sign: "+-1" and "-+1" are malformed.
    if (digits == last || *digits < '0' || *digits > '9')
        return Outcome::MALFORMED;
    T result;
    std::from_chars_result r = std::from_chars(first, last, result);
    // Tested before the trailing text, so with a 32-bit int "99999999999x" counts as out of range,
    // not as malformed.
    if (r.ec == std::errc::result_out_of_range)
        return Outcome::OUT_OF_RANGE;
    // Stopping early means something follows the number: "12a" is refused and not read as 12.
    if (r.ec != std::errc() || r.ptr != last)
        return Outcome::MALFORMED;
    value = result;
    return Outcome::OK;
}

Outcome parseDouble(const std::string& s, double& value)
{
    const char* first = s.data();
    const char* last = first + s.size();
    if (first != last && (*first == '+' || *first == '-'))
        ++first;
    // Only a decimal mantissa may start here: this refuses "nan", "inf" and a second sign.
    if (first == last || !((*first >= '0' && *first <= '9') || *first == '.'))
        return Outcome::MALFORMED;
    double result;
    // Exponents are accepted, so "1e3" is 1000; in "0x10" reading stops at the "x", which makes it
    // malformed below.
    std::from_chars_result r = std::from_chars(first, last, result, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        return Outcome::OUT_OF_RANGE;
    if (r.ec != std::errc() || r.ptr != last)
        return Outcome::MALFORMED;
    // The sign was skipped above and is applied here, which also keeps "-0" a negative zero. The
    // text is known not to be empty at this point.
    value = (s[0] == '-') ? -result : result;
    return Outcome::OK;
}

template <typename T>
T parseOrThrow(const std::string& s, bool isSigned, const char* malformed, const char* outOfRange)
{
    T value = 0;
    switch (parseInteger(s, isSigned, value))
    {
    case Outcome::OK:
        return value;
    case Outcome::OUT_OF_RANGE:
        // The text follows the message, as in "Integer out of range: 99999999999".
        throw SyntaxException(outOfRange, s);
    default:
        throw SyntaxException(malformed, s);
    }
}

} // namespace

int NumberParser::parse(const std::string& s)
{
    return parseOrThrow<int>(s, true, "Not a valid integer", "Integer out of range");
}

bool NumberParser::tryParse(const std::string& s, int& value)
{
    return parseInteger(s, true, value) == Outcome::OK;
}

// No sign is accepted here: "-1" is malformed instead of wrapping to a large value, and "+1" is
// refused too.
unsigned NumberParser::parseUnsigned(const std::string& s)
{
    return parseOrThrow<unsigned>(s, false, "Not a valid unsigned integer", "Unsigned integer out of range");
}

bool NumberParser::tryParseUnsigned(const std::string& s, unsigned& value)
{
    return parseInteger(s, false, value) == Outcome::OK;
}

long long NumberParser::parse64(const std::string& s)
{
    return parseOrThrow<long long>(s, true, "Not a valid integer", "Integer out of range");
}

bool NumberParser::tryParse64(const std::string& s, long long& value)
{
    return parseInteger(s, true, value) == Outcome::OK;
}

unsigned long long NumberParser::parseUnsigned64(const std::string& s)
{
    return parseOrThrow<unsigned long long>(s, false, "Not a valid unsigned integer", "Unsigned integer out of range");
}

bool NumberParser::tryParseUnsigned64(const std::string& s, unsigned long long& value)
{
    return parseInteger(s, false, value) == Outcome::OK;
}

double NumberParser::parseFloat(const std::string& s)
{
    double value = 0;
    switch (parseDouble(s, value))
    {
    case Outcome::OK:
        return value;
    case Outcome::OUT_OF_RANGE:
        throw SyntaxException("Floating-point number out of range", s);
    default:
        throw SyntaxException("Not a valid floating-point number", s);
    }
}

bool NumberParser::tryParseFloat(const std::string& s, double& value)
{
    return parseDouble(s, value) == Outcome::OK;
}

} // namespace Tarvo
