/*
 * Converts text between encodings by decoding one character at a time and encoding it again. Bad
 * input does not stop the work: a replacement is written and the number of such cases is returned.
 * Output is appended to what the destination already holds.
 */
#include "Tarvo/TextConverter.h"

#include "Tarvo/TextEncoding.h"

namespace Tarvo {

TextConverter::TextConverter(const TextEncoding& inEncoding, const TextEncoding& outEncoding, int replacement):
    _inEncoding(inEncoding),
    _outEncoding(outEncoding),
    _replacement(replacement)
{
}

TextConverter::~TextConverter()
{
}

int TextConverter::convert(const void* source, std::size_t length, std::string& destination) const
{
    const unsigned char* p = static_cast<const unsigned char*>(source);
    const unsigned char* end = p + length;
    unsigned char buffer[TextEncoding::MAX_SEQUENCE_LENGTH];
    int errors = 0;
    destination.reserve(destination.size() + length);
    while (p < end)
    {
        int ch;
        // decode() always takes at least one octet, so the loop is linear.
        const int n = _inEncoding.decode(p, static_cast<std::size_t>(end - p), ch);
        // The step is kept between 1 and what is left: a length of 3 with 2 octets remaining moves
        // by 2.
        p += (n < 1) ? 1 : (n > end - p ? end - p : n);
        // A negative `ch` stands for undecodable input and a length of 0 for a character the
        // target cannot express; both lead to the replacement.
        int written = ch >= 0 ? _outEncoding.encode(ch, buffer, TextEncoding::MAX_SEQUENCE_LENGTH) : 0;
        if (written == 0)
        {
            ++errors;
            // If even the replacement cannot be encoded, nothing is appended, but the error still
            // counts.
            written = _outEncoding.encode(_replacement, buffer, TextEncoding::MAX_SEQUENCE_LENGTH);
        }
        destination.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(written));
    }
    return errors;
}

int TextConverter::convert(const std::string& source, std::string& destination) const
{
    return convert(source.data(), source.size(), destination);
}

} // namespace Tarvo
