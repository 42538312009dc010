#ifndef Tarvo_FastInfoset_CDataEncoding_INCLUDED
#define Tarvo_FastInfoset_CDataEncoding_INCLUDED

#include "Tarvo/FastInfoset/Encoding.h"

#include <string>

namespace Tarvo {
namespace FastInfoset {

/// The cdata algorithm (index 10): character data that stood in a CDATA
/// section, kept as UTF-8 in the content. It reaches both handler kinds
/// through characters(); the CDATA section events around it are the parser's.
class CDataEncoding: public Encoding
{
public:
    static constexpr int TYPE = 10;

    /// Throws FISEncodingException for an empty text.
    explicit CDataEncoding(const std::string& text);
    CDataEncoding(const char* data, int length);

    int type() const override;
    bool merge(const Encoding& other) override;
    void write(BitStreamWriter& writer) const override;
    DecodeFunction decodeMethod() const override;
    CheckFunction checkMethod() const override;
    EncodeFunction encodeMethod() const override;
    using Encoding::handle;
    /// characters() with the text, as for a plain handler.
    void handle(FISContentHandler* handler) const override;
    void createContent() override;

    static void encode(BitStreamWriter& writer, const std::string& text);
    /// The text's length in octets: every non-empty text is valid.
    static int check(const std::string& text);
    static Tarvo::AutoPtr<Encoding> decode(BitStreamReader& reader);
    /// Replaces text with the octets read.
    static void decode(BitStreamReader& reader, std::string& text);

protected:
    ~CDataEncoding() override;

private:
    CDataEncoding();
};

} } // namespace Tarvo::FastInfoset

#endif
