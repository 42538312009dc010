/*
 * Decodes hexadecimal text from a source stream into octets, two digits to one. readImpl() fills
 * the given buffer until it is full, the text ends or a fault is set, and returns how many octets
 * it stored.
 */
#include "Tarvo/HexBinaryDecoder.h"

#include "HexDigit.h"

namespace Tarvo {

namespace {

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

HexBinaryDecoderBuf::HexBinaryDecoderBuf(std::istream& istr):
    BinaryTextDecoderBuf(istr, "Malformed hexadecimal data")
{
}

HexBinaryDecoderBuf::~HexBinaryDecoderBuf()
{
}

int HexBinaryDecoderBuf::readImpl(char* buffer, int capacity)
{
    int length = 0;
    bool end = false;
    while (length < capacity && !end && !hasFault())
    {
        int digits[2];
        int count = 0;
        // White space may stand even inside a pair, since skipping it leaves `count` alone: "4 A"
        // reads as "4A".
        while (count < 2)
        {
            const int c = nextChar();
            if (c == -1)
            {
                end = true;
                // The text may end between pairs only; "4A5" delivers 0x4A and then sets the
                // fault.
                if (count == 1)
                    setFault("an odd number of digits");
                break;
            }
            if (c == -2)
            {
                setFault("the source stream failed"); // not a clean end of the text
                break;
            }
            if (isSpace(c))
                continue;
            if (hexDigitValue(c) < 0)
            {
                setFault("character that is no hexadecimal digit");
                break;
            }
            digits[count++] = hexDigitValue(c);
        }
        // Digits 4 and 10 give (4 << 4) | 10 = 0x4A; an incomplete pair stores nothing.
        if (count == 2)
            buffer[length++] = static_cast<char>((digits[0] << 4) | digits[1]);
    }
    return length;
}

HexBinaryDecoder::HexBinaryDecoder(std::istream& istr):
    HexBinaryDecoderIOS(istr),
    std::istream(&_buf)
{
}

HexBinaryDecoder::~HexBinaryDecoder()
{
}

} // namespace Tarvo
