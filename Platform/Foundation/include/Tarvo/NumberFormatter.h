#ifndef Tarvo_Foundation_NumberFormatter_INCLUDED
#define Tarvo_Foundation_NumberFormatter_INCLUDED

#include <string>

namespace Tarvo {

/// Numbers to text, locale independent.
///
/// Integers are written in decimal, a minus sign for negative values, no
/// plus sign, no leading zeros. Floating-point values are written as the
/// shortest text that reads back to exactly the same value (fixed or
/// exponent form, whichever is shorter, e.g. "0.1", "1e+308", "-0", "5e-324");
/// the float overloads use float precision, so 0.1f gives "0.1", not the
/// digits of its double widening. Infinities give "inf"/"-inf" and NaN "nan"
/// (or "-nan"); NumberParser refuses those texts.
///
/// The append forms add to the end of the string they are given. All functions
/// are stateless and may be called from any thread.
class NumberFormatter
{
public:
    static std::string format(int value);
    static std::string format(unsigned value);
    static std::string format(long value);
    static std::string format(unsigned long value);
    static std::string format(long long value);
    static std::string format(unsigned long long value);
    static std::string format(float value);
    static std::string format(double value);

    static void append(std::string& str, int value);
    static void append(std::string& str, unsigned value);
    static void append(std::string& str, long value);
    static void append(std::string& str, unsigned long value);
    static void append(std::string& str, long long value);
    static void append(std::string& str, unsigned long long value);
    static void append(std::string& str, float value);
    static void append(std::string& str, double value);

    /// Hexadecimal with upper-case digits, padded with zeros on the left to at
    /// least `width` digits (a wider value is never cut). A negative value is
    /// written as its two's complement in the width of its type, so
    /// formatHex(-1) is "FFFFFFFF".
    static std::string formatHex(int value, int width = 0);
    static std::string formatHex(unsigned value, int width = 0);
    static std::string formatHex(long value, int width = 0);
    static std::string formatHex(unsigned long value, int width = 0);
    static std::string formatHex(long long value, int width = 0);
    static std::string formatHex(unsigned long long value, int width = 0);

    static void appendHex(std::string& str, int value, int width = 0);
    static void appendHex(std::string& str, unsigned value, int width = 0);
    static void appendHex(std::string& str, long value, int width = 0);
    static void appendHex(std::string& str, unsigned long value, int width = 0);
    static void appendHex(std::string& str, long long value, int width = 0);
    static void appendHex(std::string& str, unsigned long long value, int width = 0);
};

} // namespace Tarvo

#endif
