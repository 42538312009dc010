/*
 * Handles lists of 16-bit integers as text, as values and as bits on the stream. Both parsing and
 * formatting pass through int, with the narrowing to short guarded by a range test in
 * parseToken(). Writing puts the octet length first and then the values; reading takes the count
 * from that length and restores each sign by a cast. Objects made from text or a list refuse to be
 * empty, and decode() fills a new object before it builds the text.
 */
#include "Tarvo/FastInfoset/ShortEncoding.h"

#include "EncodingSupport.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/NumberFormatter.h"
#include "Tarvo/NumberParser.h"

namespace Tarvo {
namespace FastInfoset {

namespace {

const unsigned long OCTETS = 2;
const char* const SIZE_MESSAGE = "Illegal size entry for Tarvo::Int16 value";

// A token passes if it is spelled as NumberFormatter would spell it and fits 16 bits. On failure
// value keeps what it had, so a caller must look at the result first.
bool parseToken(const std::string& token, short& value)
{
    int parsed = 0;
    if (!Tarvo::NumberParser::tryParse(token, parsed))
        return false;
    std::string canonical;
    Tarvo::NumberFormatter::append(canonical, parsed);
    // 32767 passes and 32768 does not; without the range test the cast below would usually turn
    // 32768 into -32768.
    if (canonical != token || parsed < -32768 || parsed > 32767)
        return false;
    value = static_cast<short>(parsed);
    return true;
}

void appendValue(std::string& text, short value)
{
    // Formatted as int, just as parseToken() formats its comparison text, so what is written here
    // is a spelling it accepts.
    Tarvo::NumberFormatter::append(text, static_cast<int>(value));
}

} // namespace


ShortEncoding::ShortEncoding()
{
}


ShortEncoding::ShortEncoding(short value): _values(1, value)
{
}


ShortEncoding::ShortEncoding(const std::vector<short>& values): _values(values)
{
    if (_values.empty())
        throw FISEncodingException("Illegal (empty) data for ShortEncoding");
}


ShortEncoding::ShortEncoding(const std::string& text)
{
    if (text.empty())
        throw FISEncodingException("Illegal (empty) data for ShortEncoding");
    parse(text, _values);
    // Non-empty text is not enough: at least one value must have come out of it.
    if (_values.empty())
        throw FISEncodingException("Illegal value string for ShortEncoding");
}


ShortEncoding::~ShortEncoding()
{
}


int ShortEncoding::type() const
{
    return TYPE;
}


bool ShortEncoding::merge(const Encoding& other)
{
    // A different type number skips the cast, and merge() then returns false with nothing changed.
    const ShortEncoding* pOther = other.type() == TYPE ? dynamic_cast<const ShortEncoding*>(&other) : nullptr;
    if (!pOther)
        return false;
    EncodingSupport::appendList(_values, pOther->_values);
    return true;
}


void ShortEncoding::write(BitStreamWriter& writer) const
{
    // Two octets a value: a list of three announces 6.
    Encoder::nonEmptyStringLength(writer, OCTETS * _values.size());
    for (short value: _values)
        writer.write(value, 16);
}


DecodeFunction ShortEncoding::decodeMethod() const
{
    return &ShortEncoding::decode;
}


CheckFunction ShortEncoding::checkMethod() const
{
    return &ShortEncoding::check;
}


EncodeFunction ShortEncoding::encodeMethod() const
{
    return &ShortEncoding::encode;
}


void ShortEncoding::handle(FISContentHandler* handler) const
{
    // A null handler is allowed and simply receives nothing.
    if (!handler) return;
    for (short value: _values)
        handler->encodedData(value);
}


void ShortEncoding::createContent()
{
    // The old text is dropped first, because appendJoined() adds to the string and a second call
    // would otherwise repeat the values.
    _content.clear();
    EncodingSupport::appendJoined(_content, _values, appendValue);
}


void ShortEncoding::encode(BitStreamWriter& writer, const std::string& text)
{
    // Parsing is finished before write() starts, so text refused by the constructor leaves nothing
    // on the stream.
    ShortEncoding encoding(text);
    encoding.write(writer);
}


int ShortEncoding::check(const std::string& text)
{
    return EncodingSupport::checkResult(OCTETS * EncodingSupport::countTokens<short>(text, parseToken));
}


Tarvo::AutoPtr<Encoding> ShortEncoding::decode(BitStreamReader& reader)
{
    // Read straight into the new object's list: no intermediate copy.
    Tarvo::AutoPtr<ShortEncoding> ptrEncoding(new ShortEncoding);
    // The list overload clears and fills _values in place; createContent() then relies on it being
    // complete.
    decode(reader, ptrEncoding->_values);
    ptrEncoding->createContent();
    return ptrEncoding;
}


void ShortEncoding::decode(BitStreamReader& reader, std::vector<short>& values)
{
    values.clear();
    const unsigned long count = EncodingSupport::valueCount<FISEncodingException>(reader, OCTETS, SIZE_MESSAGE);
    EncodingSupport::readValues<short, unsigned short, 16>(reader, count, values);
}


void ShortEncoding::decode(BitStreamReader& reader, std::string& text)
{
    text.clear();
    const unsigned long count = EncodingSupport::valueCount<FISEncodingException>(reader, OCTETS, SIZE_MESSAGE);
    for (unsigned long i = 0; i < count; ++i)
    {
        unsigned short raw = 0;
        if (!reader.read(raw, 16))
            EncodingSupport::endOfStream();
        // Separates values only between them: 1 and 2 give "1 2".
        if (i) text += ' ';
        // The unsigned bits are taken as a signed value: 0x8000 becomes -32768 and 0xFFFF becomes
        // -1.
        appendValue(text, static_cast<short>(raw));
    }
}


void ShortEncoding::parse(const std::string& text, std::vector<short>& values)
{
    EncodingSupport::parseTokens(text, values, parseToken);
}

} } // namespace Tarvo::FastInfoset
