#ifndef Tarvo_XML_InputSource_INCLUDED
#define Tarvo_XML_InputSource_INCLUDED

#include "Tarvo/XML/XMLString.h"
#include <istream>

namespace Tarvo {
namespace XML {

/// Where a reader gets a document from: a byte stream (the document's own
/// encoding applies), a character stream (UTF-8 text), or else a system
/// identifier to resolve. The streams are not owned and must outlive the parse.
class InputSource
{
public:
    InputSource();
    explicit InputSource(const XMLString& systemId);
    explicit InputSource(std::istream& byteStream);
    virtual ~InputSource();

    void setByteStream(std::istream& byteStream);
    /// Null when not set.
    std::istream* getByteStream() const { return _pByteStream; }

    void setCharacterStream(std::istream& characterStream);
    std::istream* getCharacterStream() const { return _pCharacterStream; }

    void setSystemId(const XMLString& systemId) { _systemId = systemId; }
    const XMLString& getSystemId() const { return _systemId; }

    void setPublicId(const XMLString& publicId) { _publicId = publicId; }
    const XMLString& getPublicId() const { return _publicId; }

    /// An encoding name that overrides the document's declaration; empty: none.
    void setEncoding(const XMLString& encoding) { _encoding = encoding; }
    const XMLString& getEncoding() const { return _encoding; }

private:
    XMLString     _systemId;
    XMLString     _publicId;
    XMLString     _encoding;
    std::istream* _pByteStream;      // not owned
    std::istream* _pCharacterStream; // not owned
};

} } // namespace Tarvo::XML

#endif
