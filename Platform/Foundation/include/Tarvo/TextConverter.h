#ifndef Tarvo_Foundation_TextConverter_INCLUDED
#define Tarvo_Foundation_TextConverter_INCLUDED

#include <cstddef>
#include <string>

namespace Tarvo {

class TextEncoding;

/// Converts text from one encoding to another.
///
/// Never throws on bad input: every sequence the source encoding cannot
/// decode (a malformed sequence, an unpaired surrogate, an odd trailing
/// octet) and every character the target cannot encode becomes the
/// replacement character. Time is linear in the input size. The encodings are
/// not owned and must outlive the converter.
class TextConverter
{
public:
    /// `replacement` is a code point the target encoding can write ('?' by
    /// default); one that it cannot write makes bad sequences vanish instead.
    TextConverter(const TextEncoding& inEncoding, const TextEncoding& outEncoding, int replacement = '?');
    ~TextConverter();

    /// Appends the conversion of `length` octets at `source` to `destination`
    /// and returns the number of replaced sequences (0 for clean input).
    int convert(const void* source, std::size_t length, std::string& destination) const;
    int convert(const std::string& source, std::string& destination) const;

private:
    const TextEncoding& _inEncoding;
    const TextEncoding& _outEncoding;
    int                 _replacement;
};

} // namespace Tarvo

#endif
