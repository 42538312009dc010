/*
 * Converts lists of UUIDs between text, a vector of values and a bit stream, where each value
 * takes 16 octets. Text comes in through parse(), which the text constructor and encode() use, and
 * goes out through createContent(); octets go out through write() and come in through the decode()
 * overloads, one of which makes text directly. All paths share one text form, with upper-case
 * digits, so that text, values and octets lead back to each other.
 */
#include "Tarvo/FastInfoset/UUIDEncoding.h"

#include "EncodingSupport.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/NumberFormatter.h"
#include "Tarvo/String.h"

namespace Tarvo {
namespace FastInfoset {

namespace {

const unsigned long OCTETS = 16;
const char* const SIZE_MESSAGE = "Illegal size entry for Tarvo::UUID value";

// check() and parse() both judge tokens with this function, so what one counts the other can turn
// into values. A change here changes both.
bool parseToken(const std::string& token, Tarvo::UUID& value)
{
    // Only upper-case digits, so that the text equals what createContent() makes;
    // the parser takes nothing else that has a lower case.
    return !token.empty() && token.find_first_of("abcdef") == std::string::npos && value.tryParse(token);
}

void appendValue(std::string& text, const Tarvo::UUID& value)
{
    text += Tarvo::toUpper(value.toString());
}

/// Reads one UUID as its text form, the groups as upper-case hexadecimal digits.
void appendRead(BitStreamReader& reader, std::string& text)
{
    unsigned int time = 0;
    unsigned int mid = 0, high = 0, sequence = 0;
    unsigned long long node = 0;
    // Each read stands left of && so that it runs even after an earlier one has failed; one test
    // behind the last covers all five. The widths 32 + 16 + 16 + 16 + 48 make the 128 bits of one
    // value.
    bool ok = reader.read(time, 32);
    ok = reader.read(mid, 16) && ok;
    ok = reader.read(high, 16) && ok;
    ok = reader.read(sequence, 16) && ok;
    ok = reader.read(node, 48) && ok;
    if (!ok)
        EncodingSupport::endOfStream();
    // The digit counts are fixed: 8 + 4 + 4 + 4 + 12 digits and 4 hyphens give 36 characters, the
    // length TypedValues::candidates() counts on, plus one for the separator.
    Tarvo::NumberFormatter::appendHex(text, time, 8);
    text += '-';
    Tarvo::NumberFormatter::appendHex(text, mid, 4);
    text += '-';
    Tarvo::NumberFormatter::appendHex(text, high, 4);
    text += '-';
    Tarvo::NumberFormatter::appendHex(text, sequence, 4);
    text += '-';
    Tarvo::NumberFormatter::appendHex(text, node, 12);
}

} // namespace


// Leaves the list empty, which the vector and text constructors refuse; decode() fills it right
// after construction.
UUIDEncoding::UUIDEncoding()
{
}


UUIDEncoding::UUIDEncoding(const Tarvo::UUID& value): _values(1, value)
{
}


UUIDEncoding::UUIDEncoding(const std::vector<Tarvo::UUID>& values): _values(values)
{
    if (_values.empty())
        throw FISEncodingException("Illegal (empty) data for UUIDEncoding");
}


UUIDEncoding::UUIDEncoding(const std::string& text)
{
    if (text.empty())
        throw FISEncodingException("Illegal (empty) data for UUIDEncoding");
    parse(text, _values);
    // An empty list after parse() means that a token was refused, since empty text was turned away
    // above.
    if (_values.empty())
        throw FISEncodingException("Illegal value string for UUIDEncoding");
}


UUIDEncoding::~UUIDEncoding()
{
}


int UUIDEncoding::type() const
{
    return TYPE;
}


bool UUIDEncoding::merge(const Encoding& other)
{
    const UUIDEncoding* pOther = other.type() == TYPE ? dynamic_cast<const UUIDEncoding*>(&other) : nullptr;
    if (!pOther)
        return false;
    // Only _values grows here; createContent() has to run again before the content includes the
    // merged values.
    EncodingSupport::appendList(_values, pOther->_values);
    return true;
}


void UUIDEncoding::write(BitStreamWriter& writer) const
{
    // The length prefix counts octets, not values: three UUIDs announce 48.
    Encoder::nonEmptyStringLength(writer, OCTETS * _values.size());
    for (const Tarvo::UUID& value: _values)
        writer.write(reinterpret_cast<const char*>(value.octets().data()), OCTETS);
}


DecodeFunction UUIDEncoding::decodeMethod() const
{
    return &UUIDEncoding::decode;
}


CheckFunction UUIDEncoding::checkMethod() const
{
    return &UUIDEncoding::check;
}


EncodeFunction UUIDEncoding::encodeMethod() const
{
    return &UUIDEncoding::encode;
}


void UUIDEncoding::handle(FISContentHandler* handler) const
{
    if (!handler) return;
    for (const Tarvo::UUID& value: _values)
        handler->encodedData(value);
}


void UUIDEncoding::createContent()
{
    _content.clear();
    EncodingSupport::appendJoined(_content, _values, appendValue);
}


void UUIDEncoding::encode(BitStreamWriter& writer, const std::string& text)
{
    UUIDEncoding encoding(text);
    encoding.write(writer);
}


int UUIDEncoding::check(const std::string& text)
{
    // Two accepted tokens give 32. TypedValues::validSize() reckons with the same 16 octets per
    // value without parsing.
    return EncodingSupport::checkResult(OCTETS * EncodingSupport::countTokens<Tarvo::UUID>(text, parseToken));
}


Tarvo::AutoPtr<Encoding> UUIDEncoding::decode(BitStreamReader& reader)
{
    Tarvo::AutoPtr<UUIDEncoding> ptrEncoding(new UUIDEncoding);
    decode(reader, ptrEncoding->_values);
    ptrEncoding->createContent();
    return ptrEncoding;
}


void UUIDEncoding::decode(BitStreamReader& reader, std::vector<Tarvo::UUID>& values)
{
    values.clear();
    const unsigned long count = EncodingSupport::valueCount<FISEncodingException>(reader, OCTETS, SIZE_MESSAGE);
    EncodingSupport::reserveValues(values, count);
    for (unsigned long i = 0; i < count; ++i)
    {
        Tarvo::UUID::Octets octets;
        for (unsigned char& octet: octets)
        {
            unsigned short raw = 0;
            if (!reader.read(raw, 8))
                EncodingSupport::endOfStream();
            octet = static_cast<unsigned char>(raw);
        }
        values.push_back(Tarvo::UUID(octets));
    }
}


// Makes the text straight from the bits, without UUID objects in between. It must stay equal to
// what createContent() makes of the same octets.
void UUIDEncoding::decode(BitStreamReader& reader, std::string& text)
{
    text.clear();
    const unsigned long count = EncodingSupport::valueCount<FISEncodingException>(reader, OCTETS, SIZE_MESSAGE);
    for (unsigned long i = 0; i < count; ++i)
    {
        if (i) text += ' ';
        appendRead(reader, text);
    }
}


void UUIDEncoding::parse(const std::string& text, std::vector<Tarvo::UUID>& values)
{
    EncodingSupport::parseTokens(text, values, parseToken);
}

} } // namespace Tarvo::FastInfoset
