#ifndef Tarvo_FastInfoset_HexEncoding_INCLUDED
#define Tarvo_FastInfoset_HexEncoding_INCLUDED

#include "Tarvo/FastInfoset/Encoding.h"

#include <string>

namespace Tarvo {
namespace FastInfoset {

/// The hexadecimal algorithm (index 1): raw octets, kept as they are in the
/// content. Their text form, two upper-case hexadecimal digits per octet
/// without line breaks, is produced only when a plain SAX handler asks for it.
class HexEncoding: public Encoding
{
public:
    static constexpr int TYPE = 1;

    /// The octets decoded from hexadecimal text; throws FISEncodingException
    /// for an empty text or one that does not decode to its end.
    explicit HexEncoding(const std::string& text);
    /// A copy of length octets; throws FISEncodingException for 0 octets.
    HexEncoding(const char* data, unsigned long length);

    int type() const override;
    bool merge(const Encoding& other) override;
    void write(BitStreamWriter& writer) const override;
    DecodeFunction decodeMethod() const override;
    CheckFunction checkMethod() const override;
    EncodeFunction encodeMethod() const override;
    /// characters() with the text form.
    void handle(Tarvo::XML::ContentHandler* handler) const override;
    /// One binaryData() call with all octets.
    void handle(FISContentHandler* handler) const override;
    void createContent() override;

    static void encode(BitStreamWriter& writer, const std::string& text);
    /// The number of octets the text decodes to; -1 for an empty or malformed text.
    static int check(const std::string& text);
    static Tarvo::AutoPtr<Encoding> decode(BitStreamReader& reader);
    /// Replaces text with the text form of the octets read.
    static void decode(BitStreamReader& reader, std::string& text);
    /// Octets to their text form; text is replaced.
    static void decode(const std::string& octets, std::string& text);

protected:
    ~HexEncoding() override;

private:
    HexEncoding();
};

} } // namespace Tarvo::FastInfoset

#endif
