/*
 * Holds a run of octets whose text form is base64. Text is decoded into _content on construction,
 * write() puts the octets into the bit stream, and the decode overloads bring them back as an
 * object or as base64 text. The constructors that take data and check() refuse empty input, since
 * the octets are written as a non-empty octet string.
 */
#include "Tarvo/FastInfoset/DWordEncoding.h"

#include "EncodingSupport.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/Base64Decoder.h"

namespace Tarvo {
namespace FastInfoset {

DWordEncoding::DWordEncoding()
{
}


DWordEncoding::DWordEncoding(const std::string& text)
{
    if (text.empty())
        throw FISEncodingException("Zero-length data for dword encoding");
    unsigned long count = 0;
    if (!EncodingSupport::decodeText<Tarvo::Base64Decoder>(text, &_content, count))
        throw FISEncodingException("Invalid base64-encoded data");
}


DWordEncoding::DWordEncoding(const char* data, unsigned long length)
{
    if (!data || length == 0)
        throw FISEncodingException("Zero-length data for dword encoding");
    _content.assign(data, length);
}


DWordEncoding::~DWordEncoding()
{
}


int DWordEncoding::type() const
{
    return TYPE;
}


// Joins octets, not texts: "TQ==" and "YQ==" put together would have padding in the middle, while
// their octets give "TWE=".
bool DWordEncoding::merge(const Encoding& other)
{
    if (other.type() != TYPE)
        return false;
    _content.append(other.content());
    return true;
}


void DWordEncoding::write(BitStreamWriter& writer) const
{
    Encoder::nonEmptyOctetString(writer, _content);
}


DecodeFunction DWordEncoding::decodeMethod() const
{
    return &DWordEncoding::decode;
}


CheckFunction DWordEncoding::checkMethod() const
{
    return &DWordEncoding::check;
}


EncodeFunction DWordEncoding::encodeMethod() const
{
    return &DWordEncoding::encode;
}


void DWordEncoding::handle(Tarvo::XML::ContentHandler* handler) const
{
    if (!handler) return;
    std::string text;
    decode(_content, text);
    deliverCharacters(handler, text);
}


// Passes the octets as they are, so no base64 text is made for a handler that takes binary data.
void DWordEncoding::handle(FISContentHandler* handler) const
{
    if (handler)
        handler->binaryData(_content.data(), static_cast<unsigned long>(_content.size()));
}


void DWordEncoding::createContent()
{
}


// Empty or invalid text throws in the constructor, before anything is written.
void DWordEncoding::encode(BitStreamWriter& writer, const std::string& text)
{
    DWordEncoding encoding(text);
    encoding.write(writer);
}


int DWordEncoding::check(const std::string& text)
{
    if (text.empty())
        return -1;
    // Base64 as the encoder writes it (groups of four, padding only at the
    // end) tells its octets by its length, without a decoding stream:
    // typed conversion checks every long run of letters and digits.
    if (text.size() % 4 == 0)
    {
        std::size_t padding = 0;
        std::size_t i = 0;
        for (; i < text.size(); ++i)
        {
            const char c = text[i];
            // Padding counts only in the last two places, and after the first "=" nothing else may
            // follow: "TQ==" passes, "T===" and "TQ=A" break off.
            if (c == '=' && i + 2 >= text.size())
                ++padding;
            else if (padding > 0 || !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                     (c >= '0' && c <= '9') || c == '+' || c == '/'))
                break;
        }
        // For "TWFuTQ==" this gives 8 / 4 * 3 - 2 = 4 octets. Text on which the loop broke off is
        // left to the decoder below.
        if (i == text.size())
            return EncodingSupport::checkResult(text.size() / 4 * 3 - padding);
    }
    unsigned long count = 0;
    if (!EncodingSupport::decodeText<Tarvo::Base64Decoder>(text, nullptr, count))
        return -1;
    return EncodingSupport::checkResult(count);
}


Tarvo::AutoPtr<Encoding> DWordEncoding::decode(BitStreamReader& reader)
{
    Tarvo::AutoPtr<DWordEncoding> ptrEncoding(new DWordEncoding);
    Decoder::nonEmptyOctetString(reader, ptrEncoding->_content);
    return ptrEncoding;
}


void DWordEncoding::decode(BitStreamReader& reader, std::string& text)
{
    std::string octets;
    Decoder::nonEmptyOctetString(reader, octets);
    decode(octets, text);
}


void DWordEncoding::decode(const std::string& octets, std::string& text)
{
    // What Base64Encoder writes with no line breaks, three octets at a time
    // from a table: a value's text is made whenever a plain handler reads it,
    // and the stream took 55 instructions an octet.
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(octets.data());
    const std::size_t n = octets.size();
    // Rounds up to whole groups: 4 octets need 8 characters. With no octets the text becomes empty
    // and nothing below writes to it.
    text.resize((n + 2) / 3 * 4);
    char* q = &text[0];
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3, q += 4)
    {
        // The octets of "Man" make 0x4D616E, whose six-bit parts 19, 22, 5 and 46 give "TWFu". The
        // top part needs no mask, as a group has only 24 bits.
        const unsigned int group = (unsigned(p[i]) << 16) | (unsigned(p[i + 1]) << 8) | p[i + 2];
        q[0] = ALPHABET[group >> 18];
        q[1] = ALPHABET[(group >> 12) & 63];
        q[2] = ALPHABET[(group >> 6) & 63];
        q[3] = ALPHABET[group & 63];
    }
    if (i < n)
    {
        // The last, partial group, padded with "=".
        const unsigned int group = (unsigned(p[i]) << 16) | (i + 1 < n ? unsigned(p[i + 1]) << 8 : 0u);
        q[0] = ALPHABET[group >> 18];
        q[1] = ALPHABET[(group >> 12) & 63];
        // One octet left gives two characters and "==", two give three and "=".
        q[2] = i + 1 < n ? ALPHABET[(group >> 6) & 63] : '=';
        q[3] = '=';
    }
}

} } // namespace Tarvo::FastInfoset
