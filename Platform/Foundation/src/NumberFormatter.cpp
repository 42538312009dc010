/*
 * Turns integers and floating-point numbers into decimal text, and integers into hexadecimal text
 * as well. The public overloads forward to a few templates: the format functions start from an
 * empty string and use the same append templates that serve the append functions. Decimal text
 * comes from std::to_chars, so the locale has no influence on it.
 */
#include "Tarvo/NumberFormatter.h"

#include <charconv>
#include <limits>
#include <type_traits>

namespace Tarvo {

namespace {

// Large enough for any integer and for the shortest form of any double
// ("-2.2250738585072014e-308" is 24 characters).
const int BUFFER_SIZE = 64;

template <typename T>
void appendNumber(std::string& str, T value)
{
    char buffer[BUFFER_SIZE];
    // to_chars writes no terminator, so the returned end marks how much to append. For
    // floating-point values it picks the shortest text that reads back as the same value.
    std::to_chars_result result = std::to_chars(buffer, buffer + BUFFER_SIZE, value);
    str.append(buffer, result.ptr);
}

// Appends upper-case digits, padded with zeros to at least `width`: 255 gives "00FF" for width 4
// and still "FF" for width 1.
template <typename T>
void appendHexNumber(std::string& str, T value, int width)
{
    // Two's complement of a negative value, in the width of its own type.
    using U = typename std::make_unsigned<T>::type;
    // With a 32-bit int, -1 becomes "FFFFFFFF"; as a 64-bit long long it becomes sixteen F digits.
    U bits = static_cast<U>(value);
    static const char DIGITS[] = "0123456789ABCDEF";
    // Four bits make one digit, so 32 bits need exactly 8 places.
    char buffer[std::numeric_limits<U>::digits / 4];
    int length = 0;
    // The body runs once even for zero, which therefore gives "0" and not an empty text.
    do
    {
        // The lowest digit comes first: 0x2F is stored as 'F', '2', and the last loop reads the
        // buffer backwards.
        buffer[length++] = DIGITS[bits & 0xF];
        bits = static_cast<U>(bits >> 4);
    }
    while (bits != 0);
    // The comparison also keeps a zero or negative width from becoming a huge unsigned count.
    if (width > length)
        str.append(static_cast<std::size_t>(width - length), '0');
    while (length > 0)
        str.push_back(buffer[--length]);
}

template <typename T>
std::string formatNumber(T value)
{
    std::string str;
    appendNumber(str, value);
    return str;
}

template <typename T>
std::string formatHexNumber(T value, int width)
{
    std::string str;
    appendHexNumber(str, value, width);
    return str;
}

} // namespace

std::string NumberFormatter::format(int value) { return formatNumber(value); }
std::string NumberFormatter::format(unsigned value) { return formatNumber(value); }
std::string NumberFormatter::format(long value) { return formatNumber(value); }
std::string NumberFormatter::format(unsigned long value) { return formatNumber(value); }
std::string NumberFormatter::format(long long value) { return formatNumber(value); }
std::string NumberFormatter::format(unsigned long long value) { return formatNumber(value); }
// A float keeps its own type down to to_chars: 0.1f gives "0.1", whereas widened to double it
// would give "0.10000000149011612".
std::string NumberFormatter::format(float value) { return formatNumber(value); }
std::string NumberFormatter::format(double value) { return formatNumber(value); }

// Text already in `str` stays in front of the number: "n=" and 5 give "n=5".
void NumberFormatter::append(std::string& str, int value) { appendNumber(str, value); }
void NumberFormatter::append(std::string& str, unsigned value) { appendNumber(str, value); }
void NumberFormatter::append(std::string& str, long value) { appendNumber(str, value); }
void NumberFormatter::append(std::string& str, unsigned long value) { appendNumber(str, value); }
void NumberFormatter::append(std::string& str, long long value) { appendNumber(str, value); }
void NumberFormatter::append(std::string& str, unsigned long long value) { appendNumber(str, value); }
void NumberFormatter::append(std::string& str, float value) { appendNumber(str, value); }
void NumberFormatter::append(std::string& str, double value) { appendNumber(str, value); }

std::string NumberFormatter::formatHex(int value, int width) { return formatHexNumber(value, width); }
std::string NumberFormatter::formatHex(unsigned value, int width) { return formatHexNumber(value, width); }
std::string NumberFormatter::formatHex(long value, int width) { return formatHexNumber(value, width); }
std::string NumberFormatter::formatHex(unsigned long value, int width) { return formatHexNumber(value, width); }
std::string NumberFormatter::formatHex(long long value, int width) { return formatHexNumber(value, width); }
std::string NumberFormatter::formatHex(unsigned long long value, int width) { return formatHexNumber(value, width); }

// The width counts the new digits only, not what `str` already holds: "0x" with value 10 and width
// 2 gives "0x0A".
void NumberFormatter::appendHex(std::string& str, int value, int width) { appendHexNumber(str, value, width); }
void NumberFormatter::appendHex(std::string& str, unsigned value, int width) { appendHexNumber(str, value, width); }
void NumberFormatter::appendHex(std::string& str, long value, int width) { appendHexNumber(str, value, width); }
void NumberFormatter::appendHex(std::string& str, unsigned long value, int width) { appendHexNumber(str, value, width); }
void NumberFormatter::appendHex(std::string& str, long long value, int width) { appendHexNumber(str, value, width); }
void NumberFormatter::appendHex(std::string& str, unsigned long long value, int width) { appendHexNumber(str, value, width); }

} // namespace Tarvo
