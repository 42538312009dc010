#ifndef Tarvo_Foundation_UTF8Encoding_INCLUDED
#define Tarvo_Foundation_UTF8Encoding_INCLUDED

#include "Tarvo/TextEncoding.h"

namespace Tarvo {

/// UTF-8. Decoding accepts only well-formed sequences: overlong forms,
/// encoded surrogates, code points beyond U+10FFFF and stray continuation
/// octets decode to -1, each maximal ill-formed part as one unit.
class UTF8Encoding: public TextEncoding
{
public:
    UTF8Encoding();
    ~UTF8Encoding() override;

    const char* canonicalName() const override;
    int decode(const unsigned char* bytes, std::size_t length, int& ch) const override;
    int encode(int ch, unsigned char* bytes, int length) const override;
};

} // namespace Tarvo

#endif
