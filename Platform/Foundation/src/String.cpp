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

} // namespace Tarvo
