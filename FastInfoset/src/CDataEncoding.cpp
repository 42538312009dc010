/*
 * Carries character data whose encoded octets are the text itself, so _content serves as both
 * value and text form and no conversion takes place. Encoder and Decoder handle the length prefix
 * and the octets, and handle() passes the content on as characters.
 */
#include "Tarvo/FastInfoset/CDataEncoding.h"

#include "EncodingSupport.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"

namespace Tarvo {
namespace FastInfoset {

// Starts with empty content, which decode() fills from the reader.
CDataEncoding::CDataEncoding()
{
}


CDataEncoding::CDataEncoding(const std::string& text): Encoding(text)
{
    if (_content.empty())
        throw FISEncodingException("Illegal empty string for CDataEncoding");
}


// The explicit length keeps zero bytes inside the data. Null and non-positive lengths are refused
// before the cast, which would turn a negative length into a huge size.
CDataEncoding::CDataEncoding(const char* data, int length)
{
    if (!data || length <= 0)
        throw FISEncodingException("Illegal empty string for CDataEncoding");
    _content.assign(data, static_cast<std::string::size_type>(length));
}


CDataEncoding::~CDataEncoding()
{
}


int CDataEncoding::type() const
{
    return TYPE;
}


bool CDataEncoding::merge(const Encoding& other)
{
    if (other.type() != TYPE)
        return false;
    // The matching type is enough: content() belongs to the base class, so no downcast is needed.
    _content.append(other.content());
    return true;
}


void CDataEncoding::write(BitStreamWriter& writer) const
{
    Encoder::nonEmptyOctetString(writer, _content);
}


DecodeFunction CDataEncoding::decodeMethod() const
{
    return &CDataEncoding::decode;
}


CheckFunction CDataEncoding::checkMethod() const
{
    return &CDataEncoding::check;
}


EncodeFunction CDataEncoding::encodeMethod() const
{
    return &CDataEncoding::encode;
}


void CDataEncoding::handle(FISContentHandler* handler) const
{
    deliverCharacters(handler, _content);
}


// Nothing to build, since _content already holds the value.
void CDataEncoding::createContent()
{
}


// Going through an object makes empty text throw before anything is written.
void CDataEncoding::encode(BitStreamWriter& writer, const std::string& text)
{
    CDataEncoding encoding(text);
    encoding.write(writer);
}


int CDataEncoding::check(const std::string& text)
{
    return EncodingSupport::checkResult(text.size());
}


Tarvo::AutoPtr<Encoding> CDataEncoding::decode(BitStreamReader& reader)
{
    // Read straight into the new object: no intermediate copy.
    Tarvo::AutoPtr<CDataEncoding> ptrEncoding(new CDataEncoding);
    Decoder::nonEmptyOctetString(reader, ptrEncoding->_content);
    return ptrEncoding;
}


void CDataEncoding::decode(BitStreamReader& reader, std::string& text)
{
    Decoder::nonEmptyOctetString(reader, text);
}

} } // namespace Tarvo::FastInfoset
