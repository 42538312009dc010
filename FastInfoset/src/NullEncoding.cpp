/*
 * Carries text as its own octets, with no conversion between text and coded form. Writing, merging
 * and delivery to a handler fetch the string through content(), so a subclass may keep it
 * elsewhere, while the static functions work directly on the string they are given.
 */
#include "Tarvo/FastInfoset/NullEncoding.h"

#include "EncodingSupport.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"

namespace Tarvo {
namespace FastInfoset {

NullEncoding::NullEncoding()
{
    // Leaves room for text that merge() appends later, without a reallocation for each piece.
    _content.reserve(1024);
}


NullEncoding::NullEncoding(Unreserved)
{
}


NullEncoding::NullEncoding(const std::string& text): Encoding(text)
{
    if (_content.empty())
        throw FISEncodingException("Illegal empty string for NullEncoding");
}


NullEncoding::NullEncoding(const char* data, int length)
{
    // The length is tested before the cast below, which would turn a negative value into a huge
    // size.
    if (!data || length <= 0)
        throw FISEncodingException("Illegal empty string for NullEncoding");
    _content.assign(data, static_cast<std::string::size_type>(length));
}


NullEncoding::~NullEncoding()
{
}


int NullEncoding::type() const
{
    return TYPE;
}


bool NullEncoding::merge(const Encoding& other)
{
    // Comparing types is enough here: only the base class accessor is used, so no cast is needed.
    if (other.type() != TYPE)
        return false;
    // Through the virtual accessor, so that a referenced string is taken.
    _content.append(other.content());
    return true;
}


void NullEncoding::write(BitStreamWriter& writer) const
{
    Encoder::nonEmptyOctetString(writer, content());
}


DecodeFunction NullEncoding::decodeMethod() const
{
    return &NullEncoding::decode;
}


CheckFunction NullEncoding::checkMethod() const
{
    return &NullEncoding::check;
}


EncodeFunction NullEncoding::encodeMethod() const
{
    return &NullEncoding::encode;
}


void NullEncoding::handle(FISContentHandler* handler) const
{
    deliverCharacters(handler, content());
}


// Nothing to derive, as the stored string already is the text.
void NullEncoding::createContent()
{
}


void NullEncoding::encode(BitStreamWriter& writer, const std::string& text)
{
    Encoder::nonEmptyOctetString(writer, text);
}


int NullEncoding::check(const std::string& text)
{
    // Counts octets, not characters: a two-octet UTF-8 character counts as 2.
    return EncodingSupport::checkResult(text.size());
}


Tarvo::AutoPtr<Encoding> NullEncoding::decode(BitStreamReader& reader)
{
    // The object holds exactly this string, so it needs no reserve.
    Tarvo::AutoPtr<NullEncoding> ptrEncoding(new NullEncoding(Unreserved()));
    Decoder::nonEmptyOctetString(reader, ptrEncoding->_content);
    return ptrEncoding;
}


void NullEncoding::decode(BitStreamReader& reader, std::string& text)
{
    Decoder::nonEmptyOctetString(reader, text);
}

} } // namespace Tarvo::FastInfoset
