/*
 * Writes the start of a document and the length of a sequence, and holds the functions that refuse
 * values without a binary form. Both writers depend on the current bit position, so they must be
 * called in document order. The refusing functions throw on every path and choose the message from
 * the value and the position.
 */
#include "Tarvo/FastInfoset/Encoder.h"

#include "Tarvo/FastInfoset/FISException.h"

namespace Tarvo {
namespace FastInfoset {

void Encoder::documentPreHeader(BitStreamWriter& writer, bool xmlDeclaration)
{
    if (xmlDeclaration) writer.write("<?xml encoding='finf'?>");
    writer.write(static_cast<short>(DOCUMENTSTART), 16);
    writer.write(static_cast<short>(1), 16);
    // After the two 16-bit fields this single bit leaves the writer at position 1, inside the byte
    // that goes on with the flags of the optional parts.
    writer.write(false);
}

void Encoder::lengthOfSequence(BitStreamWriter& writer, unsigned int count)
{
    // 128 is written as 0x7F, 129 as 0x800000 and 2^20 as 0x8FFF7F; the top bit tells a reader
    // which form follows.
    if (writer.bitPosition() != 0)
        throw FISEncodingException("Illegal startposition for a lengthOfSequence value");
    if (count == 0)
        throw FISEncodingException("Illegal value zero for lengthOfSequence");
    if (count > 0x100000)
        throw FISEncodingException("Illegal value for lengthOfSequence: larger than 2^20");
    // Both forms carry the count less their smallest value, as every other
    // reader expects: 1 to 128 in seven bits, 129 to 2^20 in twenty.
    if (count <= 128)
        writer.write(static_cast<int>(count - 1), 8);
    else
        writer.write(static_cast<int>(0x800000 | (count - 129)), 24);
}

void Encoder::integerRefused(unsigned int value, unsigned int position)
{
    if (value > 0x100000)
        throw FISEncodingException("Cannot encode integer value: too large, must be smaller than 2^20");
    if (value == 0 && position != 1)
        throw FISEncodingException("Value zero must start on the second bit of a byte");
    if (position == 0)
        throw FISEncodingException("Illegal bit position 0: Integers can never start there");
    if (position == 4 || position == 6)
        throw FISEncodingException("Illegal bit position: Only Integers <= 256 can start at pos 4 or 6.");
    throw FISEncodingException("Illegal bit position: No Integers are allowed to be written to pos 5 or 7.");
}

void Encoder::stringLengthRefused(unsigned long length, unsigned int position)
{
    // A length of 0 has no form: it would read back as 1.
    if (length == 0)
        throw FISEncodingException("Encoder::nonEmptyStringLength cannot encode a length of zero");
    // These are the positions at which a string length may start, so reaching this line with one
    // of them means the length itself was too large.
    if (position == 1 || position == 4 || position == 6)
        throw FISEncodingException("Encoder::nonEmptyStringLength cannot encode a length beyond the 32-bit form");
    throw FISEncodingException("illegal position for nonEmptyOctetString encoding");
}

void Encoder::emptyStringRefused()
{
    throw FISEncodingException("Encoder::nonEmptyOctetString cannot encode empty strings");
}

} } // namespace Tarvo::FastInfoset
