/*
 * Holds a UUID as raw octets and converts it to and from the 36-character text with dashes. Both
 * parsing methods and the text constructors share one strict parser, which builds its result aside
 * and assigns it only on success, so a failed parse() or tryParse() keeps the old value. Hex
 * digits are written in lower case.
 */
#include "Tarvo/UUID.h"

#include "HexDigit.h"
#include "Tarvo/Exception.h"

#include <algorithm>

namespace Tarvo {

namespace {

bool isDashPosition(std::size_t i)
{
    return i == 8 || i == 13 || i == 18 || i == 23;
}

// Text to octets; false, with `octets` untouched, on anything but the exact form.
bool parseText(const std::string& text, UUID::Octets& octets)
{
    if (text.size() != 36)
        return false;
    UUID::Octets result;
    std::size_t n = 0;
    // The digit groups have 8, 4, 4, 4 and 12 characters, all even, so pairs never straddle a dash
    // and the last one starts at 34, keeping i + 1 inside the text.
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (isDashPosition(i))
        {
            if (text[i] != '-')
                return false;
            continue;
        }
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0 || isDashPosition(i + 1))
            return false;
        result[n++] = static_cast<unsigned char>((high << 4) | low);
        ++i;
    }
    octets = result;
    return true;
}

} // namespace

UUID::UUID():
    _octets()
{
}

UUID::UUID(const Octets& octets):
    _octets(octets)
{
}

UUID::UUID(const std::string& text):
    _octets()
{
    parse(text);
}

UUID::UUID(const char* text):
    _octets()
{
    // Checked first because building a std::string from a null pointer is undefined.
    if (!text)
        throw SyntaxException("Invalid UUID string", "(null)");
    parse(std::string(text));
}

void UUID::parse(const std::string& text)
{
    if (!parseText(text, _octets))
        throw SyntaxException("Invalid UUID string", text);
}

bool UUID::tryParse(const std::string& text)
{
    return parseText(text, _octets);
}

std::string UUID::toString() const
{
    static const char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < _octets.size(); ++i)
    {
        // These are octet indexes: octet 4 starts after 8 digits, which puts the dash at text
        // position 8.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(DIGITS[_octets[i] >> 4]);
        text.push_back(DIGITS[_octets[i] & 0x0F]);
    }
    return text;
}

// The buffer must supply as many octets as _octets holds; no terminator is looked for.
void UUID::copyFrom(const char* buffer)
{
    for (std::size_t i = 0; i < _octets.size(); ++i)
        _octets[i] = static_cast<unsigned char>(buffer[i]);
}

void UUID::copyTo(char* buffer) const
{
    for (std::size_t i = 0; i < _octets.size(); ++i)
        buffer[i] = static_cast<char>(_octets[i]);
}

bool UUID::isNull() const
{
    return std::all_of(_octets.begin(), _octets.end(), [](unsigned char b) { return b == 0; });
}

const UUID& UUID::null()
{
    static const UUID NULL_UUID;
    return NULL_UUID;
}

} // namespace Tarvo
