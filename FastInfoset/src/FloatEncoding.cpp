/*
 * Converts lists of floats between values in memory, text with one token per value, and a bit
 * stream that holds a length followed by four octets per value. An object keeps its floats in
 * _values, and createContent derives the text from them. The static functions serve callers that
 * have only text or a stream: encode goes through a temporary object, while one decode overload
 * writes text without building a list. Parsing and checking share one token test, so they apply
 * the same rule to each number.
 */
#include "Tarvo/FastInfoset/FloatEncoding.h"

#include "EncodingSupport.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/NumberFormatter.h"
#include "Tarvo/NumberParser.h"

#include <cstdint>
#include <cstring>

namespace Tarvo {
namespace FastInfoset {

namespace {

const unsigned long OCTETS = 4;
const char* const SIZE_MESSAGE = "Illegal size entry for float value";

// The largest magnitude that still rounds to a finite float: FLT_MAX plus half
// of its last step (2^128 - 2^103). The shortest text of FLT_MAX itself,
// 3.4028235e+38, lies above FLT_MAX, so a bound of FLT_MAX would refuse a text
// that this class produces.
const double FLOAT_LIMIT = 340282356779733661637539395458142568448.0;

// Parses as double so that the range can be tested before narrowing. The value is formatted again
// and must match the token, so a number has one accepted spelling: 1.5 and 1.50 cannot both pass.
// value is set only on success.
bool parseToken(const std::string& token, float& value)
{
    double parsed = 0;
    if (!Tarvo::NumberParser::tryParseFloat(token, parsed))
        return false;
    std::string canonical;
    Tarvo::NumberFormatter::append(canonical, parsed);
    // The bounds are strict because FLOAT_LIMIT itself is a tie that rounds to infinity. NaN fails
    // both comparisons and is refused too.
    if (canonical != token || !(parsed > -FLOAT_LIMIT && parsed < FLOAT_LIMIT))
        return false;
    value = static_cast<float>(parsed);
    return true;
}

void appendValue(std::string& text, float value)
{
    Tarvo::NumberFormatter::append(text, value);
}

// Copies the bit pattern instead of converting the number: 0x3F800000 gives 1.0. memcpy avoids the
// undefined behaviour of reading through a cast pointer.
float toFloat(unsigned int bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace


// Leaves the list empty for decode to fill; the other constructors always end with at least one
// value.
FloatEncoding::FloatEncoding()
{
}


FloatEncoding::FloatEncoding(float value): _values(1, value)
{
}


FloatEncoding::FloatEncoding(const std::vector<float>& values): _values(values)
{
    if (_values.empty())
        throw FISEncodingException("Illegal (empty) data for FloatEncoding");
}


FloatEncoding::FloatEncoding(const std::string& text)
{
    if (text.empty())
        throw FISEncodingException("Illegal (empty) data for FloatEncoding");
    parse(text, _values);
    // Text that is not empty may still yield no values, so the result is tested as well.
    if (_values.empty())
        throw FISEncodingException("Illegal value string for FloatEncoding");
}


FloatEncoding::~FloatEncoding()
{
}


int FloatEncoding::type() const
{
    return TYPE;
}


bool FloatEncoding::merge(const Encoding& other)
{
    // The cast confirms the class behind a matching type number; on a mismatch _values stays
    // unchanged.
    const FloatEncoding* pOther = other.type() == TYPE ? dynamic_cast<const FloatEncoding*>(&other) : nullptr;
    if (!pOther)
        return false;
    EncodingSupport::appendList(_values, pOther->_values);
    return true;
}


void FloatEncoding::write(BitStreamWriter& writer) const
{
    // The length counts octets, not values: three floats give 12.
    Encoder::nonEmptyStringLength(writer, OCTETS * _values.size());
    for (float value: _values)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        writer.write(static_cast<int>(bits), 32);
    }
}


DecodeFunction FloatEncoding::decodeMethod() const
{
    return &FloatEncoding::decode;
}


CheckFunction FloatEncoding::checkMethod() const
{
    return &FloatEncoding::check;
}


EncodeFunction FloatEncoding::encodeMethod() const
{
    return &FloatEncoding::encode;
}


void FloatEncoding::handle(FISContentHandler* handler) const
{
    if (!handler) return;
    for (float value: _values)
        handler->encodedData(value);
}


void FloatEncoding::createContent()
{
    _content.clear();
    EncodingSupport::appendJoined(_content, _values, appendValue);
}


void FloatEncoding::encode(BitStreamWriter& writer, const std::string& text)
{
    // The constructor throws on text it refuses before anything reaches the writer.
    FloatEncoding encoding(text);
    encoding.write(writer);
}


int FloatEncoding::check(const std::string& text)
{
    return EncodingSupport::checkResult(OCTETS * EncodingSupport::countTokens<float>(text, parseToken));
}


Tarvo::AutoPtr<Encoding> FloatEncoding::decode(BitStreamReader& reader)
{
    // Read straight into the new object's list: no intermediate copy.
    Tarvo::AutoPtr<FloatEncoding> ptrEncoding(new FloatEncoding);
    decode(reader, ptrEncoding->_values);
    // Must follow decode, which fills only _values.
    ptrEncoding->createContent();
    return ptrEncoding;
}


void FloatEncoding::decode(BitStreamReader& reader, std::vector<float>& values)
{
    // Cleared first, so a failed read leaves no earlier values behind, though those read before
    // the failure remain.
    values.clear();
    const unsigned long count = EncodingSupport::valueCount<FISEncodingException>(reader, OCTETS, SIZE_MESSAGE);
    EncodingSupport::reserveValues(values, count);
    for (unsigned long i = 0; i < count; ++i)
    {
        unsigned int raw = 0;
        if (!reader.read(raw, 32))
            EncodingSupport::endOfStream();
        values.push_back(toFloat(raw));
    }
}


void FloatEncoding::decode(BitStreamReader& reader, std::string& text)
{
    text.clear();
    const unsigned long count = EncodingSupport::valueCount<FISEncodingException>(reader, OCTETS, SIZE_MESSAGE);
    for (unsigned long i = 0; i < count; ++i)
    {
        unsigned int raw = 0;
        if (!reader.read(raw, 32))
            EncodingSupport::endOfStream();
        // A separator goes before every value but the first, so none trails.
        if (i) text += ' ';
        appendValue(text, toFloat(raw));
    }
}


void FloatEncoding::parse(const std::string& text, std::vector<float>& values)
{
    EncodingSupport::parseTokens(text, values, parseToken);
}

} } // namespace Tarvo::FastInfoset
