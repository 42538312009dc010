#ifndef Tarvo_FastInfoset_Utility_INCLUDED
#define Tarvo_FastInfoset_Utility_INCLUDED

namespace Tarvo {
namespace FastInfoset {

/// Bit tables and width constants shared by the bit streams and the
/// primitive encoder and decoder. Everything is static and read-only.
class Utility
{
public:
    /// pow2[i] == 2^i: bit i of a value, counted from the least significant bit.
    static constexpr unsigned char pow2[8] = {1, 2, 4, 8, 16, 32, 64, 128};
    /// revertedPow2[p]: the bit at bit position p of a byte (0 = most significant).
    static constexpr unsigned char revertedPow2[8] = {128, 64, 32, 16, 8, 4, 2, 1};
    /// lowBitMask[n] == 2^n - 1: the n least significant bits.
    static constexpr unsigned char lowBitMask[9] = {0, 1, 3, 7, 15, 31, 63, 127, 255};
    /// highBitMask[n]: the n most significant bits of a byte.
    static constexpr unsigned char highBitMask[9] = {0, 128, 192, 224, 240, 248, 252, 254, 255};

    static constexpr int SIZEOFCHARINBIT  = 8;
    static constexpr int SIZEOFINT16INBIT = 16;
    static constexpr int SIZEOFINT32INBIT = 32;
    static constexpr int SIZEOFINT64INBIT = 64;

    /// True when 1 <= numOfBits <= width.
    static constexpr bool checkInputParams(int width, int numOfBits)
    {
        return numOfBits >= 1 && numOfBits <= width;
    }

    // The conversions between XML text and Fast Infoset streams join this class
    // together with the parser.
};

} } // namespace Tarvo::FastInfoset

#endif
