#ifndef Tarvo_FastInfoset_Utility_INCLUDED
#define Tarvo_FastInfoset_Utility_INCLUDED

#include "Tarvo/Config.h"
#include <iosfwd>

namespace Tarvo {
namespace FastInfoset {

/// Bit tables and width constants shared by the bit streams and the
/// primitive encoder and decoder, and the two conversions between XML text
/// and Fast Infoset with their usual settings. Everything is static.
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

    /// XML text from istr to Fast Infoset on ostr: Converter::convertToFIS
    /// with no options.
    static void convertToFIS(std::istream& istr, std::ostream& ostr, int maxIndexedStringLength);

    /// Fast Infoset from istr to XML text, with an XML declaration, on ostr:
    /// Converter::convertToXML with option 1.
    static void convertToXML(std::istream& istr, std::ostream& ostr);
};

} } // namespace Tarvo::FastInfoset

#endif
