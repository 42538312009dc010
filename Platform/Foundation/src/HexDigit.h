#ifndef Tarvo_Foundation_HexDigit_INCLUDED
#define Tarvo_Foundation_HexDigit_INCLUDED

// Private to the library: the one reading of a hexadecimal digit that the
// hexadecimal decoder, UUID and URI share.

namespace Tarvo {

/// The value of a hexadecimal digit of either case, -1 for any other character.
inline int hexDigitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace Tarvo

#endif
