/*
 * Encodes octets as base64 text, collecting them in a three-octet group that survives between
 * writes, so how the caller splits the data does not change the output. Full groups go out through
 * the base class's put(), which breaks lines. A partial group is padded and written only on close.
 */
#include "Tarvo/Base64Encoder.h"

namespace Tarvo {

namespace {

const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

Base64EncoderBuf::Base64EncoderBuf(std::ostream& ostr):
    BinaryTextEncoderBuf(ostr, Base64Encoder::DEFAULT_LINE_LENGTH),
    _group(),
    _groupLength(0)
{
}

Base64EncoderBuf::~Base64EncoderBuf()
{
}

void Base64EncoderBuf::writeGroup(const unsigned char* group, int count)
{
    const unsigned b0 = group[0];
    const unsigned b1 = count > 1 ? group[1] : 0;
    const unsigned b2 = count > 2 ? group[2] : 0;
    put(ALPHABET[b0 >> 2]);
    put(ALPHABET[((b0 & 0x03) << 4) | (b1 >> 4)]);
    // A missing octet becomes "=": the single octet 77 gives "TQ==".
    put(count > 1 ? ALPHABET[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=');
    put(count > 2 ? ALPHABET[b2 & 0x3F] : '=');
}

std::streamsize Base64EncoderBuf::xsputn(const char* s, std::streamsize n)
{
    for (std::streamsize i = 0; i < n; ++i)
    {
        _group[_groupLength++] = static_cast<unsigned char>(s[i]);
        if (_groupLength == 3)
        {
            writeGroup(_group, 3);
            _groupLength = 0;
            if (!targetGood())
                return i;
        }
    }
    return n;
}

void Base64EncoderBuf::closeImpl()
{
    if (_groupLength > 0)
    {
        writeGroup(_group, _groupLength);
        // Emptying the group keeps a second close from writing the padding again.
        _groupLength = 0;
    }
}

Base64Encoder::Base64Encoder(std::ostream& ostr):
    Base64EncoderIOS(ostr),
    std::ostream(&_buf)
{
}

Base64Encoder::~Base64Encoder()
{
    // A destructor must not throw, so a failure here goes unreported; call close() first to see
    // it.
    try
    {
        _buf.close();
    }
    catch (...)
    {
    }
}

void Base64Encoder::close()
{
    if (!_buf.close())
        setstate(std::ios::badbit);
}

} // namespace Tarvo
