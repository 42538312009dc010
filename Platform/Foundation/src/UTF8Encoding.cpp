#include "Tarvo/UTF8Encoding.h"

#include "Tarvo/Bugcheck.h"

namespace Tarvo {

UTF8Encoding::UTF8Encoding()
{
}

UTF8Encoding::~UTF8Encoding()
{
}

const char* UTF8Encoding::canonicalName() const
{
    return "UTF-8";
}

int UTF8Encoding::decode(const unsigned char* bytes, std::size_t length, int& ch) const
{
    tarvo_assert_dbg(length > 0);
    const unsigned char b0 = bytes[0];
    if (b0 < 0x80)
    {
        ch = b0;
        return 1;
    }
    // The lead octet fixes the number of continuation octets and the range of
    // the first one; the narrowed ranges exclude overlong forms, surrogates
    // and code points beyond U+10FFFF.
    int count;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    int value;
    if (b0 >= 0xC2 && b0 <= 0xDF)
    {
        count = 1;
        value = b0 & 0x1F;
    }
    else if (b0 >= 0xE0 && b0 <= 0xEF)
    {
        count = 2;
        value = b0 & 0x0F;
        if (b0 == 0xE0)
            low = 0xA0;
        else if (b0 == 0xED)
            high = 0x9F;
    }
    else if (b0 >= 0xF0 && b0 <= 0xF4)
    {
        count = 3;
        value = b0 & 0x07;
        if (b0 == 0xF0)
            low = 0x90;
        else if (b0 == 0xF4)
            high = 0x8F;
    }
    else
    {
        ch = -1; // a continuation octet or a lead octet that UTF-8 never uses
        return 1;
    }
    for (int i = 1; i <= count; ++i)
    {
        // A sequence cut short, by the end or by a wrong octet, is one bad
        // unit made of the octets that were still plausible.
        if (static_cast<std::size_t>(i) >= length || bytes[i] < low || bytes[i] > high)
        {
            ch = -1;
            return i;
        }
        value = (value << 6) | (bytes[i] & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    ch = value;
    return count + 1;
}

int UTF8Encoding::encode(int ch, unsigned char* bytes, int length) const
{
    if (ch < 0 || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return 0;
    if (ch < 0x80)
    {
        if (length < 1)
            return 0;
        bytes[0] = static_cast<unsigned char>(ch);
        return 1;
    }
    if (ch < 0x800)
    {
        if (length < 2)
            return 0;
        bytes[0] = static_cast<unsigned char>(0xC0 | (ch >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        return 2;
    }
    if (ch < 0x10000)
    {
        if (length < 3)
            return 0;
        bytes[0] = static_cast<unsigned char>(0xE0 | (ch >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        return 3;
    }
    if (length < 4)
        return 0;
    bytes[0] = static_cast<unsigned char>(0xF0 | (ch >> 18));
    bytes[1] = static_cast<unsigned char>(0x80 | ((ch >> 12) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
    bytes[3] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
    return 4;
}

} // namespace Tarvo
