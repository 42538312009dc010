/*
 * Decodes base64 text from a source stream, four characters to at most three octets, skipping
 * white space. The base class's underflow() calls readImpl() for a block, and readImpl() pulls
 * characters through nextChar(). Faults are recorded with setFault() rather than thrown here, so
 * octets decoded before a fault still reach the reader and the next underflow() throws.
 */
#include "Tarvo/Base64Decoder.h"

namespace Tarvo {

namespace {

// Value of a base64 character, -1 for a character outside the alphabet.
int valueOf(int c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

Base64DecoderBuf::Base64DecoderBuf(std::istream& istr):
    BinaryTextDecoderBuf(istr, "Malformed base64 data"),
    _end(false)
{
}

Base64DecoderBuf::~Base64DecoderBuf()
{
}

int Base64DecoderBuf::readImpl(char* buffer, int capacity)
{
    int length = 0;
    // A group yields up to three octets, so one is begun only while three still fit.
    while (length + 3 <= capacity && !_end && !hasFault())
    {
        int values[4];
        int count = 0;
        int padding = 0;
        while (count + padding < 4 && !hasFault())
        {
            const int c = nextChar();
            if (c == -1)
                break;
            if (c == -2)
                setFault("the source stream failed"); // not a clean end of the text
            else if (isSpace(c))
                continue;
            else if (c == '=')
            {
                if (count < 2)
                    setFault("misplaced padding");
                else
                    ++padding;
            }
            else if (padding > 0)
                setFault("data after padding");
            else if (valueOf(c) < 0)
                setFault("character outside the base64 alphabet");
            else
                values[count++] = valueOf(c);
        }
        // A group with a fault is dropped whole; earlier groups in the buffer are still returned.
        if (hasFault())
            break;
        if (count + padding < 4)
        {
            // The text ended inside a group: two or three characters are an
            // unpadded last group, one cannot encode an octet.
            _end = true;
            // "TQ" passes as one octet, but "TQ=" is a fault: once padding has begun, the group
            // must reach four characters.
            if (count == 1 || padding > 0)
                setFault("the text ends inside a group");
            if (count < 2 || padding > 0)
                break;
        }
        // For "TWFu" the values are 19, 22, 5, 46, which give 77, 97, 110: "Man".
        buffer[length++] = static_cast<char>((values[0] << 2) | (values[1] >> 4));
        if (count > 2)
            buffer[length++] = static_cast<char>(((values[1] & 0x0F) << 4) | (values[2] >> 2));
        if (count > 3)
            buffer[length++] = static_cast<char>(((values[2] & 0x03) << 6) | values[3]);
        if (padding > 0)
        {
            // Padding ends the data; only white space may follow it.
            _end = true;
            // Reads the source to its end, so the text cannot be followed by other data in the
            // same stream. The padded group is already in the buffer and is returned even if this
            // finds a fault.
            for (int c = nextChar(); c != -1; c = nextChar())
            {
                if (c == -2 || !isSpace(c))
                {
                    setFault(c == -2 ? "the source stream failed" : "data after padding");
                    break;
                }
            }
        }
    }
    return length;
}

Base64Decoder::Base64Decoder(std::istream& istr):
    Base64DecoderIOS(istr),
    std::istream(&_buf)
{
}

Base64Decoder::~Base64Decoder()
{
}

} // namespace Tarvo
