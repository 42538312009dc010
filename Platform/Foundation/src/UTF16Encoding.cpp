/*
 * Converts between UTF-16 octets and code points, one character per call, in the octet order that
 * the constructor settles. Decoding and encoding each apply that flag in one small lambda, so the
 * surrogate arithmetic is the same for both orders. Malformed input decodes to -1 along with the
 * number of octets to skip, while encoding returns 0 and writes nothing when it can't succeed.
 */
#include "Tarvo/UTF16Encoding.h"

#include "Tarvo/Bugcheck.h"

namespace Tarvo {

namespace {

bool nativeIsBigEndian()
{
    // On a little-endian machine the 1 is stored first, so a zero first octet means big-endian.
    const unsigned short probe = 1;
    return *reinterpret_cast<const unsigned char*>(&probe) == 0;
}

} // namespace

UTF16Encoding::UTF16Encoding(ByteOrderType byteOrder):
    _bigEndian(byteOrder == BIG_ENDIAN_BYTE_ORDER || (byteOrder == NATIVE_BYTE_ORDER && nativeIsBigEndian()))
{
}

UTF16Encoding::~UTF16Encoding()
{
}

UTF16Encoding::ByteOrderType UTF16Encoding::getByteOrder() const
{
    // A native order was resolved on construction and comes back as the concrete one.
    return _bigEndian ? BIG_ENDIAN_BYTE_ORDER : LITTLE_ENDIAN_BYTE_ORDER;
}

const char* UTF16Encoding::canonicalName() const
{
    return "UTF-16";
}

int UTF16Encoding::decode(const unsigned char* bytes, std::size_t length, int& ch) const
{
    tarvo_assert_dbg(length > 0);
    if (length < 2)
    {
        ch = -1; // an odd octet at the end
        return 1;
    }
    auto unit = [this, bytes](std::size_t i) {
        return _bigEndian ? (bytes[i] << 8) | bytes[i + 1] : (bytes[i + 1] << 8) | bytes[i];
    };
    const int first = unit(0);
    if (first >= 0xD800 && first <= 0xDBFF)
    {
        if (length >= 4)
        {
            const int second = unit(2);
            if (second >= 0xDC00 && second <= 0xDFFF)
            {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                ch = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
                return 4;
            }
        }
        ch = -1; // a high surrogate without its low one; the next unit stands alone
        return 2;
    }
    ch = (first >= 0xDC00 && first <= 0xDFFF) ? -1 : first;
    return 2;
}

int UTF16Encoding::encode(int ch, unsigned char* bytes, int length) const
{
    if (ch < 0 || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return 0;
    auto put = [this, bytes](int i, int u) {
        bytes[_bigEndian ? i : i + 1] = static_cast<unsigned char>(u >> 8);
        bytes[_bigEndian ? i + 1 : i] = static_cast<unsigned char>(u & 0xFF);
    };
    if (ch < 0x10000)
    {
        if (length < 2)
            return 0;
        put(0, ch);
        return 2;
    }
    if (length < 4)
        return 0;
    const int v = ch - 0x10000;
    put(0, 0xD800 + (v >> 10));
    put(2, 0xDC00 + (v & 0x3FF));
    return 4;
}

} // namespace Tarvo
