/*
 * Carries binary data between hex text, an octet string on a bit stream and content handlers. The
 * member _content holds the raw octets, not their digits, so "4AFF" is stored as two octets and
 * code that uses _content must expect binary data. Hex digits are produced only on the way out to
 * text, by the decode overload that takes octets. The static encode builds a temporary object from
 * the text and writes that.
 */
#include "Tarvo/FastInfoset/HexEncoding.h"

#include "EncodingSupport.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/HexBinaryDecoder.h"
#include "Tarvo/HexBinaryEncoder.h"

namespace Tarvo {
namespace FastInfoset {

HexEncoding::HexEncoding()
{
}


HexEncoding::HexEncoding(const std::string& text)
{
    if (text.empty())
        throw FISEncodingException("Zero-length data for hex encoding");
    unsigned long count = 0;
    if (!EncodingSupport::decodeText<Tarvo::HexBinaryDecoder>(text, &_content, count))
        throw FISEncodingException("Invalid hex-encoded data");
}


HexEncoding::HexEncoding(const char* data, unsigned long length)
{
    if (!data || length == 0)
        throw FISEncodingException("Zero-length data for hex encoding");
    // Copies by length, so zero octets inside the data are kept and the caller still owns the
    // buffer.
    _content.assign(data, length);
}


HexEncoding::~HexEncoding()
{
}


int HexEncoding::type() const
{
    return TYPE;
}


bool HexEncoding::merge(const Encoding& other)
{
    if (other.type() != TYPE)
        return false;
    // Octets are joined, not digits, and no separator goes between them.
    _content.append(other.content());
    return true;
}


void HexEncoding::write(BitStreamWriter& writer) const
{
    Encoder::nonEmptyOctetString(writer, _content);
}


DecodeFunction HexEncoding::decodeMethod() const
{
    return &HexEncoding::decode;
}


CheckFunction HexEncoding::checkMethod() const
{
    return &HexEncoding::check;
}


EncodeFunction HexEncoding::encodeMethod() const
{
    return &HexEncoding::encode;
}


void HexEncoding::handle(Tarvo::XML::ContentHandler* handler) const
{
    if (!handler) return;
    std::string text;
    decode(_content, text);
    deliverCharacters(handler, text);
}


void HexEncoding::handle(FISContentHandler* handler) const
{
    // The handler gets a pointer into _content, so it has to copy whatever it wants to keep beyond
    // the life of this object.
    if (handler)
        handler->binaryData(_content.data(), static_cast<unsigned long>(_content.size()));
}


// Nothing to derive here: the constructors, merge and decode already put the octets in _content.
void HexEncoding::createContent()
{
}


void HexEncoding::encode(BitStreamWriter& writer, const std::string& text)
{
    HexEncoding encoding(text);
    encoding.write(writer);
}


int HexEncoding::check(const std::string& text)
{
    if (text.empty())
        return -1;
    unsigned long count = 0;
    // The null output asks for no octets, as only their count is needed to judge the size.
    if (!EncodingSupport::decodeText<Tarvo::HexBinaryDecoder>(text, nullptr, count))
        return -1;
    return EncodingSupport::checkResult(count);
}


Tarvo::AutoPtr<Encoding> HexEncoding::decode(BitStreamReader& reader)
{
    Tarvo::AutoPtr<HexEncoding> ptrEncoding(new HexEncoding);
    Decoder::nonEmptyOctetString(reader, ptrEncoding->_content);
    return ptrEncoding;
}


void HexEncoding::decode(BitStreamReader& reader, std::string& text)
{
    std::string octets;
    Decoder::nonEmptyOctetString(reader, octets);
    decode(octets, text);
}


void HexEncoding::decode(const std::string& octets, std::string& text)
{
    EncodingSupport::encodeText<Tarvo::HexBinaryEncoder>(octets, text, [](Tarvo::HexBinaryEncoder& encoder) {
        encoder.setUppercase(true);
        encoder.setLineLength(0);
    });
}

} } // namespace Tarvo::FastInfoset
