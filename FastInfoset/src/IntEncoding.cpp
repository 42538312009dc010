/*
 * Converts lists of 32-bit integers between a value list, space-separated text and the bit stream.
 * Text goes through parse(), which hands parseToken() on for the tokens, and is built again with
 * appendValue(); on the stream a length in octets comes before the values. An object made from
 * text or a list must hold at least one value, while decode() starts from an empty object, fills
 * its list and then builds its text.
 */
#include "Tarvo/FastInfoset/IntEncoding.h"

#include "EncodingSupport.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/NumberFormatter.h"
#include "Tarvo/NumberParser.h"

namespace Tarvo {
namespace FastInfoset {

namespace {

const unsigned long OCTETS = 4;
const char* const SIZE_MESSAGE = "Illegal size entry for Tarvo::Int32 value";

// Accepts a number only in the spelling NumberFormatter gives it, so that text comes back
// unchanged after a trip through binary: "007" is refused, since 7 is formatted as "7". value is
// set only on success.
bool parseToken(const std::string& token, int& value)
{
    long long parsed = 0;
    if (!Tarvo::NumberParser::tryParse64(token, parsed))
        return false;
    std::string canonical;
    Tarvo::NumberFormatter::append(canonical, parsed);
    // The parse is 64 bits wide, so 2147483648 arrives whole and is refused here instead of
    // changing its value in the cast below.
    if (canonical != token || parsed < -2147483647LL - 1 || parsed > 2147483647LL)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

void appendValue(std::string& text, int value)
{
    Tarvo::NumberFormatter::append(text, value);
}

} // namespace


IntEncoding::IntEncoding()
{
}


IntEncoding::IntEncoding(int value): _values(1, value)
{
}


IntEncoding::IntEncoding(const std::vector<int>& values): _values(values)
{
    if (_values.empty())
        throw FISEncodingException("Illegal (empty) data for IntEncoding");
}


IntEncoding::IntEncoding(const std::string& text)
{
    if (text.empty())
        throw FISEncodingException("Illegal (empty) data for IntEncoding");
    parse(text, _values);
    // The parsed list is tested as well as the text, so text that yields no value is refused too.
    if (_values.empty())
        throw FISEncodingException("Illegal value string for IntEncoding");
}


IntEncoding::~IntEncoding()
{
}


int IntEncoding::type() const
{
    return TYPE;
}


bool IntEncoding::merge(const Encoding& other)
{
    // The type number is compared first, so the cast runs only on a likely match; a null result
    // leaves the list as it was.
    const IntEncoding* pOther = other.type() == TYPE ? dynamic_cast<const IntEncoding*>(&other) : nullptr;
    if (!pOther)
        return false;
    EncodingSupport::appendList(_values, pOther->_values);
    return true;
}


void IntEncoding::write(BitStreamWriter& writer) const
{
    // The length counts octets, not values: three values announce 12.
    Encoder::nonEmptyStringLength(writer, OCTETS * _values.size());
    for (int value: _values)
        writer.write(value, 32);
}


DecodeFunction IntEncoding::decodeMethod() const
{
    // decode() is overloaded; the return type picks the overload whose signature fits.
    return &IntEncoding::decode;
}


CheckFunction IntEncoding::checkMethod() const
{
    return &IntEncoding::check;
}


EncodeFunction IntEncoding::encodeMethod() const
{
    return &IntEncoding::encode;
}


void IntEncoding::handle(FISContentHandler* handler) const
{
    if (!handler) return;
    for (int value: _values)
        handler->encodedData(value);
}


void IntEncoding::createContent()
{
    _content.clear();
    EncodingSupport::appendJoined(_content, _values, appendValue);
}


void IntEncoding::encode(BitStreamWriter& writer, const std::string& text)
{
    // The text constructor throws on empty text, before the writer is touched.
    IntEncoding encoding(text);
    encoding.write(writer);
}


int IntEncoding::check(const std::string& text)
{
    return EncodingSupport::checkResult(OCTETS * EncodingSupport::countTokens<int>(text, parseToken));
}


Tarvo::AutoPtr<Encoding> IntEncoding::decode(BitStreamReader& reader)
{
    // Read straight into the new object's list: no intermediate copy.
    Tarvo::AutoPtr<IntEncoding> ptrEncoding(new IntEncoding);
    decode(reader, ptrEncoding->_values);
    ptrEncoding->createContent();
    return ptrEncoding;
}


void IntEncoding::decode(BitStreamReader& reader, std::vector<int>& values)
{
    values.clear();
    const unsigned long count = EncodingSupport::valueCount<FISEncodingException>(reader, OCTETS, SIZE_MESSAGE);
    EncodingSupport::readValues<int, unsigned int, 32>(reader, count, values);
}


void IntEncoding::decode(BitStreamReader& reader, std::string& text)
{
    text.clear();
    // This form reports the size error as the base FISException.
    const unsigned long count = EncodingSupport::valueCount<FISException>(reader, OCTETS, SIZE_MESSAGE);
    for (unsigned long i = 0; i < count; ++i)
    {
        unsigned int raw = 0;
        if (!reader.read(raw, 32))
            EncodingSupport::endOfStream();
        // The space goes before every value but the first, so the text has none at its end.
        if (i) text += ' ';
        // The cast brings back the sign: 0xFFFFFFFE becomes -2.
        appendValue(text, static_cast<int>(raw));
    }
}


void IntEncoding::parse(const std::string& text, std::vector<int>& values)
{
    EncodingSupport::parseTokens(text, values, parseToken);
}

} } // namespace Tarvo::FastInfoset
