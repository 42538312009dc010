/*
 * Reads the small building blocks of the binary format: sequence lengths, qualified names and the
 * additional data that is passed over. Each reader depends on the bit position at which it starts,
 * so callers skip padding bits first; a wrong position or an early end of the stream becomes an
 * exception. The functions at the end just throw, one for each kind of failure.
 */
#include "Tarvo/FastInfoset/Decoder.h"

#include "Tarvo/FastInfoset/FISException.h"

namespace Tarvo {
namespace FastInfoset {

void Decoder::lengthOfSequence(BitStreamReader& reader, unsigned int& count)
{
    if (reader.bitPosition() != 0)
        throw FISEncodingException("Illegal startposition for a lengthOfSequence value");
    unsigned char first = 0;
    // The peeked bit is not consumed, so the reads below take it in again: eight bits 0x05 give 6,
    // and twenty-four bits 0x800002 are masked to 2 and give 131.
    bool ok = reader.peek(first, 1);
    // 1 to 128 as seven bits of count - 1, 129 to 2^20 as twenty bits of count - 129.
    if (first == 0)
    {
        ok &= reader.read(count, 8);
        count += 1;
    }
    else
    {
        ok &= reader.read(count, 24);
        count = (count & 0xFFFFF) + 129;
    }
    if (!ok)
        throw FISEncodingException("Encountered end of stream during lengthOfSequence reading");
}

// Starting at bit 6, the two flags finish the octet. Each index then follows one padding bit,
// because integers never start at bit 0. The local name has no flag and is read unconditionally.
QualifiedNameEntry Decoder::nameSurrogate(BitStreamReader& reader)
{
    if (reader.bitPosition() != 6)
        throw FISEncodingException("Illegal startposition for a nameSurrogate value");
    bool hasPrefix = false;
    bool hasNamespace = false;
    if (!reader.read(hasPrefix) || !reader.read(hasNamespace))
        throw FISEncodingException("Encountered end of stream during nameSurrogate reading");
    QualifiedNameEntry entry;
    if (hasPrefix)
    {
        reader.skip(1);
        integer(reader, entry.prefixIndex);
    }
    if (hasNamespace)
    {
        reader.skip(1);
        integer(reader, entry.namespaceNameIndex);
    }
    reader.skip(1);
    integer(reader, entry.localNameIndex);
    return entry;
}

// The items carry their own lengths, so they have to be read to find where the next part of the
// header begins.
void Decoder::skipAdditionalData(BitStreamReader& reader)
{
    unsigned int count;
    lengthOfSequence(reader, count);
    std::string ignored;
    for (unsigned int i = 0; i < count; ++i)
    {
        reader.skip(1);
        nonEmptyOctetString(reader, ignored); // the item's identifier
        reader.skip(1);
        nonEmptyOctetString(reader, ignored); // its data
    }
}

void Decoder::integerRefused(unsigned int position)
{
    if (position == 0)
        throw FISEncodingException("Illegal bit position 0: Integers can never start there");
    throw FISEncodingException("Illegal bit position: No Integers are allowed to be read from pos 5 or 7.");
}

void Decoder::endOfIntegerData()
{
    throw FISEncodingException("Encountered end of stream during integer reading");
}

void Decoder::stringLengthRefused()
{
    throw FISEncodingException("illegal position for nonEmptyOctetString encoding");
}

void Decoder::endOfStringHeaderData()
{
    throw FISEncodingException("Encountered end of stream during string header reading");
}

void Decoder::endOfStringData()
{
    throw FISEncodingException("Encountered end of stream during string reading");
}

} } // namespace Tarvo::FastInfoset
