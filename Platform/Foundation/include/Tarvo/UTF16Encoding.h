#ifndef Tarvo_Foundation_UTF16Encoding_INCLUDED
#define Tarvo_Foundation_UTF16Encoding_INCLUDED

#include "Tarvo/TextEncoding.h"

namespace Tarvo {

/// UTF-16 in a fixed byte order (no byte order mark is read or written; a
/// U+FEFF is an ordinary character). A high surrogate not followed by a low
/// one, a lone low surrogate and an odd trailing octet decode to -1.
class UTF16Encoding: public TextEncoding
{
public:
    enum ByteOrderType
    {
        BIG_ENDIAN_BYTE_ORDER,
        LITTLE_ENDIAN_BYTE_ORDER,
        NATIVE_BYTE_ORDER
    };

    explicit UTF16Encoding(ByteOrderType byteOrder = BIG_ENDIAN_BYTE_ORDER);
    ~UTF16Encoding() override;

    /// BIG_ENDIAN_BYTE_ORDER or LITTLE_ENDIAN_BYTE_ORDER (native resolved).
    ByteOrderType getByteOrder() const;

    const char* canonicalName() const override;
    int decode(const unsigned char* bytes, std::size_t length, int& ch) const override;
    int encode(int ch, unsigned char* bytes, int length) const override;

private:
    bool _bigEndian;
};

} // namespace Tarvo

#endif
