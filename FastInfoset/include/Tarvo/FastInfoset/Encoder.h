#ifndef Tarvo_FastInfoset_Encoder_INCLUDED
#define Tarvo_FastInfoset_Encoder_INCLUDED

#include "Tarvo/FastInfoset/BitStreamWriter.h"

#include <cstdint>
#include <string>

namespace Tarvo {
namespace FastInfoset {

/// Writes the primitive constructs of a Fast Infoset document. The layout of
/// an integer or a length follows from the writer's bit position, which the
/// caller brings to the right place by writing the discriminator bits first.
/// Refusals throw FISEncodingException and write nothing.
class Encoder
{
public:
    static constexpr std::uint16_t DOCUMENTSTART  = 0xE000; // identification, bytes E0 00
    static constexpr std::uint16_t XMLDECLARATION = 0x3C3F; // "<?" of a leading XML declaration

    /// Identification and version 1, optionally after "<?xml encoding='finf'?>",
    /// then one 0 bit: the writer is left at position 1.
    static void documentPreHeader(BitStreamWriter& writer, bool xmlDeclaration);

    /// 0 (position 1 only) or 1 to 2^20, in the layout of the current position
    /// (1, 2 or 3; 4 and 6 take only 1 to 256).
    static void integer(BitStreamWriter& writer, unsigned int value);

    /// One 0 bit, then integer(); the same bits in a single write when aligned.
    static void pad0ThenInteger(BitStreamWriter& writer, unsigned int value);

    /// The length prefix (at least 1) of an octet string at position 1, 4 or 6.
    static void nonEmptyStringLength(BitStreamWriter& writer, unsigned long length);

    /// Length prefix and bytes of a string that must not be empty.
    static void nonEmptyOctetString(BitStreamWriter& writer, const std::string& bytes);

    /// A sequence count of 1 to 2^20 at position 0, less 1 (up to 128) or 129.
    static void lengthOfSequence(BitStreamWriter& writer, unsigned int count);

    /// Bits of a layout: the low `bits` bits of value, most significant first.
    struct Code
    {
        std::uint64_t value;
        unsigned int  bits;
    };
    /// The bits integer() writes for value at position, refused as there;
    /// a writer that knows where an integer will start builds a whole
    /// construct from such codes and writes it at once.
    [[gnu::always_inline]] static Code integerCode(unsigned int position, unsigned int value);
    /// The bits nonEmptyStringLength() writes for length at position.
    [[gnu::always_inline]] static Code stringLengthCode(unsigned int position, unsigned long length);

private:
    Encoder() = delete;

    [[noreturn]] static void integerRefused(unsigned int value, unsigned int position);
    [[noreturn]] static void stringLengthRefused(unsigned long length, unsigned int position);
    [[noreturn]] static void emptyStringRefused();
};


//
// inlines
//

inline Encoder::Code Encoder::integerCode(unsigned int position, unsigned int value)
{
    if (value > 0x100000 || (value == 0 && position != 1)) integerRefused(value, position);
    switch (position)
    {
    case 1:
        if (value == 0) return Code{0x7F, 7};
        if (value <= 64) return Code{value - 1, 7};
        if (value <= 8256) return Code{0x4000 | (value - 65), 15};
        return Code{0x600000 | (value - 8257), 23};
    case 2:
        if (value <= 32) return Code{value - 1, 6};
        if (value <= 2080) return Code{0x2000 | (value - 33), 14};
        if (value <= 526368) return Code{0x280000 | (value - 2081), 22};
        return Code{0x30000000 | (value - 526369), 30};
    case 3:
        if (value <= 16) return Code{value - 1, 5};
        if (value <= 1040) return Code{0x1000 | (value - 17), 13};
        if (value <= 263184) return Code{0x140000 | (value - 1041), 21};
        return Code{0x18000000 | (value - 263185), 29};
    case 4:
    case 6:
        if (value > 256) integerRefused(value, position);
        return Code{value - 1, 8};
    default:
        integerRefused(value, position);
    }
}

inline void Encoder::integer(BitStreamWriter& writer, unsigned int value)
{
    const Code code = integerCode(writer.bitPosition(), value);
    writer.write(static_cast<long long>(code.value), static_cast<int>(code.bits));
}

inline void Encoder::pad0ThenInteger(BitStreamWriter& writer, unsigned int value)
{
    if (writer.bitPosition() != 0)
    {
        writer.write(false);
        integer(writer, value);
        return;
    }
    if (value > 0x100000) integerRefused(value, 0);
    if (value == 0)
        writer.write(0x7F, 8);
    else if (value <= 64)
        writer.write(static_cast<int>(value - 1), 8);
    else if (value <= 8256)
        writer.write(static_cast<int>(0x4000 | (value - 65)), 16);
    else
        writer.write(static_cast<int>(0x600000 | (value - 8257)), 24);
}

inline Encoder::Code Encoder::stringLengthCode(unsigned int position, unsigned long length)
{
    if (length == 0) stringLengthRefused(length, position);
    switch (position)
    {
    case 1:
        if (length <= 64) return Code{length - 1, 7};
        if (length <= 320) return Code{0x4000 | (length - 65), 15};
        if (length - 321 <= 0xFFFFFFFFul) return Code{0x6000000000ull | (length - 321), 39};
        break;
    case 4:
        if (length <= 8) return Code{length - 1, 4};
        if (length <= 264) return Code{0x800 | (length - 9), 12};
        if (length - 265 <= 0xFFFFFFFFul) return Code{0xC00000000ull | (length - 265), 36};
        break;
    case 6:
        if (length <= 2) return Code{length - 1, 2};
        if (length <= 258) return Code{0x200 | (length - 3), 10};
        if (length - 259 <= 0xFFFFFFFFul) return Code{0x300000000ull | (length - 259), 34};
        break;
    default:
        break;
    }
    stringLengthRefused(length, position);
}

inline void Encoder::nonEmptyStringLength(BitStreamWriter& writer, unsigned long length)
{
    const Code code = stringLengthCode(writer.bitPosition(), length);
    writer.write(static_cast<long long>(code.value), static_cast<int>(code.bits));
}

inline void Encoder::nonEmptyOctetString(BitStreamWriter& writer, const std::string& bytes)
{
    if (bytes.empty()) emptyStringRefused();
    nonEmptyStringLength(writer, static_cast<unsigned long>(bytes.size()));
    writer.write(bytes);
}

} } // namespace Tarvo::FastInfoset

#endif
