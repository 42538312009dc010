#ifndef Tarvo_FastInfoset_NullEncoding_INCLUDED
#define Tarvo_FastInfoset_NullEncoding_INCLUDED

#include "Tarvo/FastInfoset/Encoding.h"

#include <string>

namespace Tarvo {
namespace FastInfoset {

/// Plain character data that uses no encoding algorithm (type 0), kept as
/// UTF-8 in the content. The writer wraps text in one so that neighbouring
/// texts merge like typed values; the parser refills one long-lived object
/// for every literal string it reads. It has no entry in the algorithm tables.
class NullEncoding: public Encoding
{
public:
    static constexpr int TYPE = 0;

    /// Empty, with room for 1024 octets, for an object that is refilled again and again.
    NullEncoding();
    /// Throws FISEncodingException for an empty text.
    explicit NullEncoding(const std::string& text);
    NullEncoding(const char* data, int length);

    int type() const override;
    /// Appends the content of any type-0 object, a NullRefEncoding included.
    bool merge(const Encoding& other) override;
    void write(BitStreamWriter& writer) const override;
    DecodeFunction decodeMethod() const override;
    CheckFunction checkMethod() const override;
    EncodeFunction encodeMethod() const override;
    using Encoding::handle;
    /// characters() with the text, as for a plain handler.
    void handle(FISContentHandler* handler) const override;
    void createContent() override;

    /// Writes the text as a non-empty octet string.
    static void encode(BitStreamWriter& writer, const std::string& text);
    /// The text's length in octets.
    static int check(const std::string& text);
    static Tarvo::AutoPtr<Encoding> decode(BitStreamReader& reader);
    /// Replaces text with the octets read.
    static void decode(BitStreamReader& reader, std::string& text);

protected:
    struct Unreserved {};
    /// Empty, without the reserve of the default constructor.
    explicit NullEncoding(Unreserved);
    ~NullEncoding() override;
};

} } // namespace Tarvo::FastInfoset

#endif
