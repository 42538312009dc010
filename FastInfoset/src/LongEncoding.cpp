/*
 * Does for 64-bit integers what a list encoding needs: it takes values from a list, from text or
 * from the stream, and gives them back as text, as bits or as calls on a handler. The values in
 * _values are the source of it all; _content is only their text, rebuilt by createContent().
 * encode() works through a temporary object, whereas check() and the decode() overloads that fill
 * a list or a string make none.
 */
#include "Tarvo/FastInfoset/LongEncoding.h"

#include "EncodingSupport.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/NumberFormatter.h"
#include "Tarvo/NumberParser.h"

namespace Tarvo {
namespace FastInfoset {

namespace {

const unsigned long OCTETS = 8;
const char* const SIZE_MESSAGE = "Illegal size entry for Tarvo::Int64 value";

// The number is formatted again and compared with the token, so each value has one accepted
// spelling; "-0" and "01" fail. No range test is needed, as the result is as wide as the parse:
// 9223372036854775808 does not fit and cannot come back as the same text.
bool parseToken(const std::string& token, long long& value)
{
    long long parsed = 0;
    if (!Tarvo::NumberParser::tryParse64(token, parsed))
        return false;
    std::string canonical;
    Tarvo::NumberFormatter::append(canonical, parsed);
    if (canonical != token)
        return false;
    value = parsed;
    return true;
}

void appendValue(std::string& text, long long value)
{
    Tarvo::NumberFormatter::append(text, value);
}

} // namespace


LongEncoding::LongEncoding()
{
}


LongEncoding::LongEncoding(long long value): _values(1, value)
{
}


LongEncoding::LongEncoding(const std::vector<long long>& values): _values(values)
{
    // Refusing an empty list here keeps write() from announcing a length of zero for an object
    // made this way.
    if (_values.empty())
        throw FISEncodingException("Illegal (empty) data for LongEncoding");
}


LongEncoding::LongEncoding(const std::string& text)
{
    if (text.empty())
        throw FISEncodingException("Illegal (empty) data for LongEncoding");
    parse(text, _values);
    if (_values.empty())
        throw FISEncodingException("Illegal value string for LongEncoding");
}


LongEncoding::~LongEncoding()
{
}


int LongEncoding::type() const
{
    return TYPE;
}


bool LongEncoding::merge(const Encoding& other)
{
    const LongEncoding* pOther = other.type() == TYPE ? dynamic_cast<const LongEncoding*>(&other) : nullptr;
    if (!pOther)
        return false;
    // Only the value list grows here; the text in _content follows when createContent() is called.
    EncodingSupport::appendList(_values, pOther->_values);
    return true;
}


void LongEncoding::write(BitStreamWriter& writer) const
{
    // Each value takes 8 octets, so two values announce 16, and exactly that many follow in the
    // loop.
    Encoder::nonEmptyStringLength(writer, OCTETS * _values.size());
    for (long long value: _values)
        writer.write(value, 64);
}


DecodeFunction LongEncoding::decodeMethod() const
{
    return &LongEncoding::decode;
}


CheckFunction LongEncoding::checkMethod() const
{
    return &LongEncoding::check;
}


EncodeFunction LongEncoding::encodeMethod() const
{
    return &LongEncoding::encode;
}


void LongEncoding::handle(FISContentHandler* handler) const
{
    // Without a handler the call does nothing; otherwise the values are reported one by one, in
    // list order.
    if (!handler) return;
    for (long long value: _values)
        handler->encodedData(value);
}


void LongEncoding::createContent()
{
    _content.clear();
    EncodingSupport::appendJoined(_content, _values, appendValue);
}


void LongEncoding::encode(BitStreamWriter& writer, const std::string& text)
{
    LongEncoding encoding(text);
    encoding.write(writer);
}


int LongEncoding::check(const std::string& text)
{
    // Tokens are counted with the same parseToken() that parse() uses, so the check and the
    // encoding judge a token by the same rule.
    return EncodingSupport::checkResult(OCTETS * EncodingSupport::countTokens<long long>(text, parseToken));
}


Tarvo::AutoPtr<Encoding> LongEncoding::decode(BitStreamReader& reader)
{
    // Read straight into the new object's list: no intermediate copy.
    Tarvo::AutoPtr<LongEncoding> ptrEncoding(new LongEncoding);
    decode(reader, ptrEncoding->_values);
    // The text is built from the list, so this must come after the values are read.
    ptrEncoding->createContent();
    return ptrEncoding;
}


void LongEncoding::decode(BitStreamReader& reader, std::vector<long long>& values)
{
    values.clear();
    const unsigned long count = EncodingSupport::valueCount<FISEncodingException>(reader, OCTETS, SIZE_MESSAGE);
    EncodingSupport::readValues<long long, unsigned long long, 64>(reader, count, values);
}


void LongEncoding::decode(BitStreamReader& reader, std::string& text)
{
    text.clear();
    // A bad size is reported as FISEncodingException in both this form and the list form, unlike
    // in IntEncoding, whose text form uses FISException.
    const unsigned long count = EncodingSupport::valueCount<FISEncodingException>(reader, OCTETS, SIZE_MESSAGE);
    for (unsigned long i = 0; i < count; ++i)
    {
        // Read unsigned, then cast, so that the 64 bits are taken as they are: all ones become -1.
        unsigned long long raw = 0;
        if (!reader.read(raw, 64))
            EncodingSupport::endOfStream();
        if (i) text += ' ';
        appendValue(text, static_cast<long long>(raw));
    }
}


void LongEncoding::parse(const std::string& text, std::vector<long long>& values)
{
    EncodingSupport::parseTokens(text, values, parseToken);
}

} } // namespace Tarvo::FastInfoset
