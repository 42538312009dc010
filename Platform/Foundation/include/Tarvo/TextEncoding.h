#ifndef Tarvo_Foundation_TextEncoding_INCLUDED
#define Tarvo_Foundation_TextEncoding_INCLUDED

#include <cstddef>

namespace Tarvo {

/// A character encoding: turns octets into Unicode code points and back, one
/// character at a time. Encodings are stateless after construction and may be
/// shared between threads.
class TextEncoding
{
public:
    /// The most octets that encode() writes for one character.
    static constexpr int MAX_SEQUENCE_LENGTH = 4;

    TextEncoding();
    TextEncoding(const TextEncoding&) = delete;
    TextEncoding& operator=(const TextEncoding&) = delete;
    virtual ~TextEncoding();

    /// The encoding's name ("UTF-8", "UTF-16").
    virtual const char* canonicalName() const = 0;

    /// Decodes the character at the start of `bytes` (`length` >= 1 octets
    /// available). Returns the number of octets it takes, at least 1 and at
    /// most `length`, and sets `ch` to its code point, or to -1 when those
    /// octets do not decode (a malformed or truncated sequence, a surrogate
    /// without its partner): the caller skips them and goes on, so every octet
    /// is looked at a bounded number of times.
    virtual int decode(const unsigned char* bytes, std::size_t length, int& ch) const = 0;

    /// Writes the octets of code point `ch` to `bytes` (room for `length`
    /// octets) and returns their number, or 0 when `ch` cannot be encoded
    /// (not a Unicode scalar value) or does not fit.
    virtual int encode(int ch, unsigned char* bytes, int length) const = 0;
};

} // namespace Tarvo

#endif
