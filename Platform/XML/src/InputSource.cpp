/*
 * Describes where a document comes from: a system identifier, a byte stream or a character stream.
 * Streams are borrowed, held by address and not deleted here, so they must outlive their use
 * through this object.
 */
#include "Tarvo/XML/InputSource.h"

namespace Tarvo {
namespace XML {

InputSource::InputSource(): _pByteStream(nullptr), _pCharacterStream(nullptr)
{
}

InputSource::InputSource(const XMLString& systemId):
    _systemId(systemId), _pByteStream(nullptr), _pCharacterStream(nullptr)
{
}

InputSource::InputSource(std::istream& byteStream): _pByteStream(&byteStream), _pCharacterStream(nullptr)
{
}

InputSource::~InputSource()
{
}

void InputSource::setByteStream(std::istream& byteStream)
{
    _pByteStream = &byteStream;
}

// Leaves a byte stream set earlier in place; SAXParser::parse then prefers the byte stream.
void InputSource::setCharacterStream(std::istream& characterStream)
{
    _pCharacterStream = &characterStream;
}

} } // namespace Tarvo::XML
