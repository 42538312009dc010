#ifndef Tarvo_Foundation_StringTokenizer_INCLUDED
#define Tarvo_Foundation_StringTokenizer_INCLUDED

#include <cstddef>
#include <string>
#include <vector>

namespace Tarvo {

/// Splits a string at any of a set of separator characters.
///
/// With no options every separator ends a token, so n separators give n + 1
/// tokens, empty ones included ("a,,b" gives "a", "", "b"; ",a" gives "", "a";
/// "a," gives "a", ""), and nothing is trimmed. An empty string gives no token.
/// TOK_TRIM removes leading and trailing white space (space, tab, CR, LF,
/// vertical tab, form feed) from each token; TOK_IGNORE_EMPTY drops tokens that
/// are empty (after trimming, when both are given).
class StringTokenizer
{
public:
    enum Options
    {
        TOK_IGNORE_EMPTY = 1,
        TOK_TRIM         = 2
    };

    using Iterator = std::vector<std::string>::const_iterator;

    StringTokenizer(const std::string& str, const std::string& separators, int options = 0);

    Iterator begin() const { return _tokens.begin(); }
    Iterator end() const { return _tokens.end(); }

    /// The token at `index`; throws RangeException beyond count().
    const std::string& operator[](std::size_t index) const;

    std::size_t count() const { return _tokens.size(); }

private:
    std::vector<std::string> _tokens;
};

} // namespace Tarvo

#endif
