/*
 * Converts lists of booleans between values, text made of "true" and "false" tokens, and the
 * packed bits of a document. Packed, a list is an octet length, a 4-bit count of unused bits, one
 * bit per value and the padding. write() produces that layout; readHeader(), readValue() and
 * skipUnused() take it apart, in this order, for both decode() methods. Text to be encoded is
 * first parsed into _values and then written from there.
 */
#include "Tarvo/FastInfoset/BoolEncoding.h"

#include "EncodingSupport.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"

namespace Tarvo {
namespace FastInfoset {

const std::string BoolEncoding::VAL_TRUE("true");
const std::string BoolEncoding::VAL_FALSE("false");

namespace {

// Tokens must match exactly, so "True" and "1" are refused; value is left untouched then.
bool parseToken(const std::string& token, bool& value)
{
    if (token == BoolEncoding::VAL_TRUE)
        value = true;
    else if (token == BoolEncoding::VAL_FALSE)
        value = false;
    else
        return false;
    return true;
}

void appendValue(std::string& text, bool value)
{
    text += value ? BoolEncoding::VAL_TRUE : BoolEncoding::VAL_FALSE;
}

/// Reads the header of a packed boolean list and returns the number of
/// booleans; unusedBits receives the count of padding bits after them.
unsigned long long readHeader(BitStreamReader& reader, unsigned int& unusedBits)
{
    unsigned long length = 0;
    Decoder::nonEmptyStringLength(reader, length);
    unusedBits = 0;
    if (!reader.read(unusedBits, 4))
        EncodingSupport::endOfStream();
    // The 4-bit count comes from the document: more unused bits than the
    // octets hold after the count itself would make the count negative.
    const unsigned long long bits = 8ULL * length - 4;
    if (unusedBits > bits)
        throw FISEncodingException("Illegal unused-bit count for boolean value");
    // Two octets hold 12 bits after the count, so 2 unused bits leave 10 values. One octet with 4
    // unused bits gives 0.
    return bits - unusedBits;
}

bool readValue(BitStreamReader& reader)
{
    bool bit = false;
    // This relies on endOfStream() not returning; otherwise the end of the input would pass for a
    // false value.
    if (!reader.read(bit))
        EncodingSupport::endOfStream();
    return bit;
}

/// Skips the padding so that exactly the announced octets are consumed.
void skipUnused(BitStreamReader& reader, unsigned int unusedBits)
{
    if (unusedBits > 0)
        reader.skip(static_cast<int>(unusedBits));
}

} // namespace


BoolEncoding::BoolEncoding()
{
}


// The parentheses make one element of this value; braces would make a list of two.
BoolEncoding::BoolEncoding(bool value): _values(1, value)
{
}


BoolEncoding::BoolEncoding(const std::vector<bool>& values): _values(values)
{
    if (_values.empty())
        throw FISEncodingException("Illegal (empty) data for BoolEncoding");
}


BoolEncoding::BoolEncoding(const std::string& text)
{
    if (text.empty())
        throw FISEncodingException("Illegal (empty) data for BoolEncoding");
    parse(text, _values);
    // An empty list after parsing is taken as the sign of an invalid text.
    if (_values.empty())
        throw FISEncodingException("Illegal value string for BoolEncoding");
}


// Without this overload a string literal would choose the bool constructor, as pointer to bool is
// a built-in conversion. Null becomes the empty text, which is refused with an exception.
BoolEncoding::BoolEncoding(const char* text): BoolEncoding(std::string(text ? text : ""))
{
}


BoolEncoding::~BoolEncoding()
{
}


int BoolEncoding::type() const
{
    return TYPE;
}


bool BoolEncoding::merge(const Encoding& other)
{
    const BoolEncoding* pOther = other.type() == TYPE ? dynamic_cast<const BoolEncoding*>(&other) : nullptr;
    if (!pOther)
        return false;
    EncodingSupport::appendList(_values, pOther->_values);
    return true;
}


void BoolEncoding::write(BitStreamWriter& writer) const
{
    const unsigned long n = static_cast<unsigned long>(_values.size());
    // Octets for the 4-bit count plus one bit per value.
    Encoder::nonEmptyStringLength(writer, (n + 11) / 8);
    // For 10 values the length is 21 / 8 = 2 octets, and 14 % 8 = 6 gives 2 unused bits: 4 + 10 +
    // 2 = 16. The outer % 8 turns 8 into 0 when the values end exactly on an octet.
    const int unusedBits = static_cast<int>((8 - ((n + 4) % 8)) % 8);
    writer.write(static_cast<signed char>(unusedBits), 4);
    for (bool value: _values)
        writer.write(value);
    // The length prefix left the writer aligned, so these bits end the last octet.
    writer.writeBits(unusedBits, false);
}


DecodeFunction BoolEncoding::decodeMethod() const
{
    return &BoolEncoding::decode;
}


CheckFunction BoolEncoding::checkMethod() const
{
    return &BoolEncoding::check;
}


EncodeFunction BoolEncoding::encodeMethod() const
{
    return &BoolEncoding::encode;
}


void BoolEncoding::handle(FISContentHandler* handler) const
{
    if (!handler) return;
    for (bool value: _values)
        handler->encodedData(value);
}


void BoolEncoding::createContent()
{
    _content.clear();
    EncodingSupport::appendJoined(_content, _values, appendValue);
}


void BoolEncoding::encode(BitStreamWriter& writer, const std::string& text)
{
    // The constructor throws for an empty or invalid text, so nothing has been written by then.
    BoolEncoding encoding(text);
    encoding.write(writer);
}


int BoolEncoding::check(const std::string& text)
{
    return EncodingSupport::checkResult((EncodingSupport::countTokens<bool>(text, parseToken) + 7) / 8);
}


Tarvo::AutoPtr<Encoding> BoolEncoding::decode(BitStreamReader& reader)
{
    unsigned int unusedBits = 0;
    const unsigned long long count = readHeader(reader, unusedBits);
    if (count == 0)
        throw FISEncodingException("Illegal (empty) data for BoolEncoding");
    Tarvo::AutoPtr<BoolEncoding> ptrEncoding(new BoolEncoding);
    // The list grows as bits arrive instead of being reserved up front, since count comes from the
    // document and may far exceed what the input holds.
    for (unsigned long long i = 0; i < count; ++i)
        ptrEncoding->_values.push_back(readValue(reader));
    skipUnused(reader, unusedBits);
    ptrEncoding->createContent();
    return ptrEncoding;
}


void BoolEncoding::decode(BitStreamReader& reader, std::string& text)
{
    text.clear();
    unsigned int unusedBits = 0;
    const unsigned long long count = readHeader(reader, unusedBits);
    for (unsigned long long i = 0; i < count; ++i)
    {
        if (i) text += ' ';
        appendValue(text, readValue(reader));
    }
    skipUnused(reader, unusedBits);
}


void BoolEncoding::parse(const std::string& text, std::vector<bool>& values)
{
    EncodingSupport::parseTokens(text, values, parseToken);
}

} } // namespace Tarvo::FastInfoset
