/*
 * Splits a text at single separator characters, all at once in the constructor, and keeps the
 * tokens for access by index.
 */
#include "Tarvo/StringTokenizer.h"

#include "Tarvo/Exception.h"

namespace Tarvo {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

StringTokenizer::StringTokenizer(const std::string& str, const std::string& separators, int options)
{
    // An empty text gives no token at all, whereas "," split at "," gives two empty ones by
    // default.
    if (str.empty())
        return;
    const bool trim = (options & TOK_TRIM) != 0;
    const bool ignoreEmpty = (options & TOK_IGNORE_EMPTY) != 0;
    std::string::size_type start = 0;
    for (;;)
    {
        std::string::size_type stop = str.find_first_of(separators, start);
        std::string::size_type tokenEnd = (stop == std::string::npos) ? str.size() : stop;
        std::string::size_type first = start;
        std::string::size_type last = tokenEnd;
        if (trim)
        {
            // The bound matters for a token of blanks only, which shrinks to an empty one.
            while (first < last && isSpace(str[first]))
                ++first;
            while (last > first && isSpace(str[last - 1]))
                --last;
        }
        // Decided after trimming, so with both options "a, ,b" split at "," gives just a and b.
        if (!(ignoreEmpty && first == last))
            _tokens.emplace_back(str, first, last - first);
        if (stop == std::string::npos)
            break;
        start = stop + 1;
    }
}

const std::string& StringTokenizer::operator[](std::size_t index) const
{
    if (index >= _tokens.size())
        throw RangeException("Token index out of range");
    return _tokens[index];
}

} // namespace Tarvo
