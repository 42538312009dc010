#ifndef Tarvo_FastInfoset_Encoding_INCLUDED
#define Tarvo_FastInfoset_Encoding_INCLUDED

#include "Tarvo/Config.h"
#include "Tarvo/AutoPtr.h"
#include "Tarvo/RefCountedObject.h"

#include <string>

namespace Tarvo {
namespace XML {
class ContentHandler;
}
namespace FastInfoset {

class BitStreamReader;
class BitStreamWriter;
class Encoding;
class FISContentHandler;

/// Parses text in an algorithm's text form and writes the length prefix and
/// the octets; throws FISEncodingException when the text does not fit.
typedef void (*EncodeFunction)(BitStreamWriter& writer, const std::string& text);
/// The number of octets an algorithm would produce for a text; 0 or less
/// when the text is not valid for it. Never throws for bad text.
typedef int (*CheckFunction)(const std::string& text);
/// Reads the length prefix and the octets of one encoded value and returns a
/// new object whose content is already built.
typedef Tarvo::AutoPtr<Encoding> (*DecodeFunction)(BitStreamReader& reader);

/// The value of one encoded character string: plain text or the values of an
/// encoding algorithm, with a content string whose meaning depends on the
/// class (the data itself, or the text form of the values once
/// createContent() has run).
///
/// Objects live on the heap, start with one reference and are always held
/// through Tarvo::AutoPtr<Encoding>; nobody deletes one directly. Only the
/// reference count is thread-safe: an object belongs to the one writer or
/// parser that uses it.
class Encoding: public Tarvo::RefCountedObject
{
public:
    Encoding();
    explicit Encoding(const std::string& content);
    Encoding(const char* data, unsigned long length);

    /// The encoding-algorithm index of the class; 0 for plain character data.
    virtual int type() const = 0;

    /// Appends other's values (or bytes) when it is of the same type and
    /// returns true; returns false and changes nothing otherwise. The text
    /// form of the value classes is not rebuilt.
    virtual bool merge(const Encoding& other) = 0;

    /// Writes the octet-string length prefix and the octets, not the index.
    virtual void write(BitStreamWriter& writer) const = 0;

    virtual DecodeFunction decodeMethod() const = 0;
    virtual CheckFunction checkMethod() const = 0;
    virtual EncodeFunction encodeMethod() const = 0;

    /// Delivers the value as text: one characters() call with the content.
    /// A null handler does nothing.
    virtual void handle(Tarvo::XML::ContentHandler* handler) const;

    /// Delivers the value through the typed callbacks. A null handler does nothing.
    virtual void handle(FISContentHandler* handler) const = 0;

    virtual const std::string& content() const;
    /// Writable content: the decoders of the octet classes read into it.
    virtual std::string& content();

    /// Rebuilds the content from the values; nothing for the classes whose
    /// content is the data itself.
    virtual void createContent() = 0;

protected:
    ~Encoding() override;

    /// Hands the content's bytes to handler->characters, in pieces when
    /// they exceed what one call can announce.
    static void deliverCharacters(Tarvo::XML::ContentHandler* handler, const std::string& text);

    std::string _content;

private:
    Encoding(const Encoding&) = delete;
    Encoding& operator=(const Encoding&) = delete;
};


//
// inlines
//

inline const std::string& Encoding::content() const
{
    return _content;
}

inline std::string& Encoding::content()
{
    return _content;
}

} } // namespace Tarvo::FastInfoset

#endif
