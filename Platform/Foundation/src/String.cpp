/*
 * Changes letter case and hashes strings independently of the locale; characters outside A-Z and
 * a-z keep their value.
 */
#include "Tarvo/String.h"

#include <cstdint>

namespace Tarvo {

std::string toLower(const std::string& str)
{
    std::string result(str);
    for (char& c: result)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::string toUpper(const std::string& str)
{
    std::string result(str);
    for (char& c: result)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

std::size_t hash(const std::string& str)
{
    std::uint64_t h = 14695981039346656037ULL;
    for (char c: str)
    {
        // The cast gives the same hash whether char is signed or not.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    // Where size_t is narrower than 64 bits, only the low bits remain.
    return static_cast<std::size_t>(h);
}

} // namespace Tarvo
