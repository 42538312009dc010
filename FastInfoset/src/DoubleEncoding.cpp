/*
 * Converts lists of doubles between three forms: a vector, text with single spaces between the
 * numbers, and 64-bit patterns behind a length prefix. Encoding goes from text through parse into
 * _values and out through write; decoding reads the patterns back and formats them as text. Both
 * directions share one number formatter, so accepted text comes back character for character.
 */
#include "Tarvo/FastInfoset/DoubleEncoding.h"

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

const unsigned long OCTETS = 8;
const char* const SIZE_MESSAGE = "Illegal size entry for double value";

// Accepts a token only when formatting the parsed number gives the same characters again, since
// the binary form keeps the number but not its spelling. If the formatter writes 1.5, the token
// 1.50 is refused. A refusal leaves value untouched.
bool parseToken(const std::string& token, double& value)
{
    double parsed = 0;
    if (!Tarvo::NumberParser::tryParseFloat(token, parsed))
        return false;
    std::string canonical;
    Tarvo::NumberFormatter::append(canonical, parsed);
    if (canonical != token)
        return false;
    value = parsed;
    return true;
}

void appendValue(std::string& text, double value)
{
    Tarvo::NumberFormatter::append(text, value);
}

double toDouble(unsigned long long bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace


// Starts with no values, a state the vector and text constructors refuse; decode fills the list
// right after.
DoubleEncoding::DoubleEncoding()
{
}


DoubleEncoding::DoubleEncoding(double value): _values(1, value)
{
}


DoubleEncoding::DoubleEncoding(const std::vector<double>& values): _values(values)
{
    if (_values.empty())
        throw FISEncodingException("Illegal (empty) data for DoubleEncoding");
}


DoubleEncoding::DoubleEncoding(const std::string& text)
{
    if (text.empty())
        throw FISEncodingException("Illegal (empty) data for DoubleEncoding");
    parse(text, _values);
    // parse empties the list as soon as one token is refused, so this also catches text that is
    // only partly numeric.
    if (_values.empty())
        throw FISEncodingException("Illegal value string for DoubleEncoding");
}


DoubleEncoding::~DoubleEncoding()
{
}


int DoubleEncoding::type() const
{
    return TYPE;
}


bool DoubleEncoding::merge(const Encoding& other)
{
    // The type comparison comes first, so an encoding of another type costs no dynamic_cast.
    const DoubleEncoding* pOther = other.type() == TYPE ? dynamic_cast<const DoubleEncoding*>(&other) : nullptr;
    if (!pOther)
        return false;
    EncodingSupport::appendList(_values, pOther->_values);
    return true;
}


void DoubleEncoding::write(BitStreamWriter& writer) const
{
    // The prefix counts octets, not values: three doubles announce 24, which valueCount divides by
    // 8 on reading.
    Encoder::nonEmptyStringLength(writer, OCTETS * _values.size());
    for (double value: _values)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        writer.write(static_cast<long long>(bits), 64);
    }
}


DecodeFunction DoubleEncoding::decodeMethod() const
{
    return &DoubleEncoding::decode;
}


CheckFunction DoubleEncoding::checkMethod() const
{
    return &DoubleEncoding::check;
}


EncodeFunction DoubleEncoding::encodeMethod() const
{
    return &DoubleEncoding::encode;
}


void DoubleEncoding::handle(FISContentHandler* handler) const
{
    if (!handler) return;
    for (double value: _values)
        handler->encodedData(value);
}


void DoubleEncoding::createContent()
{
    _content.clear();
    EncodingSupport::appendJoined(_content, _values, appendValue);
}


void DoubleEncoding::encode(BitStreamWriter& writer, const std::string& text)
{
    DoubleEncoding encoding(text);
    encoding.write(writer);
}


int DoubleEncoding::check(const std::string& text)
{
    // Two accepted tokens give 16, the octets write would emit after the prefix; one refused token
    // gives 0, which findEncoding passes over.
    return EncodingSupport::checkResult(OCTETS * EncodingSupport::countTokens<double>(text, parseToken));
}


Tarvo::AutoPtr<Encoding> DoubleEncoding::decode(BitStreamReader& reader)
{
    // Read straight into the new object's list: no intermediate copy.
    Tarvo::AutoPtr<DoubleEncoding> ptrEncoding(new DoubleEncoding);
    decode(reader, ptrEncoding->_values);
    // The text is built from _values, so it has to wait until they are all read.
    ptrEncoding->createContent();
    return ptrEncoding;
}


void DoubleEncoding::decode(BitStreamReader& reader, std::vector<double>& values)
{
    values.clear();
    const unsigned long count = EncodingSupport::valueCount<FISEncodingException>(reader, OCTETS, SIZE_MESSAGE);
    EncodingSupport::reserveValues(values, count);
    for (unsigned long i = 0; i < count; ++i)
    {
        unsigned long long raw = 0;
        if (!reader.read(raw, 64))
            EncodingSupport::endOfStream();
        values.push_back(toDouble(raw));
    }
}


void DoubleEncoding::decode(BitStreamReader& reader, std::string& text)
{
    text.clear();
    const unsigned long count = EncodingSupport::valueCount<FISEncodingException>(reader, OCTETS, SIZE_MESSAGE);
    for (unsigned long i = 0; i < count; ++i)
    {
        unsigned long long raw = 0;
        if (!reader.read(raw, 64))
            EncodingSupport::endOfStream();
        // The separator goes before each value but the first: a trailing space would parse back as
        // an extra, empty token.
        if (i) text += ' ';
        appendValue(text, toDouble(raw));
    }
}


void DoubleEncoding::parse(const std::string& text, std::vector<double>& values)
{
    EncodingSupport::parseTokens(text, values, parseToken);
}

} } // namespace Tarvo::FastInfoset
