#ifndef Tarvo_FastInfoset_ShortEncoding_INCLUDED
#define Tarvo_FastInfoset_ShortEncoding_INCLUDED

#include "Tarvo/FastInfoset/Encoding.h"

#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

/// The short algorithm (index 3): a non-empty list of 16-bit signed integers,
/// two octets each, most significant first. The text form is the decimal
/// numbers separated by single spaces; only that canonical form is accepted
/// as text (no plus sign, no leading zeros, no other white space).
class ShortEncoding: public Encoding
{
public:
    static constexpr int TYPE = 3;

    explicit ShortEncoding(short value);
    /// Throws FISEncodingException for an empty list.
    explicit ShortEncoding(const std::vector<short>& values);
    /// Throws FISEncodingException for an empty or invalid text.
    explicit ShortEncoding(const std::string& text);

    int type() const override;
    bool merge(const Encoding& other) override;
    void write(BitStreamWriter& writer) const override;
    DecodeFunction decodeMethod() const override;
    CheckFunction checkMethod() const override;
    EncodeFunction encodeMethod() const override;
    using Encoding::handle;
    /// One encodedData(short) call per value, in order.
    void handle(FISContentHandler* handler) const override;
    void createContent() override;

    const std::vector<short>& values() const { return _values; }

    static void encode(BitStreamWriter& writer, const std::string& text);
    /// 2 octets per value, 0 for a text that is not valid.
    static int check(const std::string& text);
    static Tarvo::AutoPtr<Encoding> decode(BitStreamReader& reader);
    /// Replaces values with the values read.
    static void decode(BitStreamReader& reader, std::vector<short>& values);
    /// Replaces text with the text form of the values read.
    static void decode(BitStreamReader& reader, std::string& text);
    /// All or nothing: values is left empty when the text is not valid.
    static void parse(const std::string& text, std::vector<short>& values);

protected:
    ~ShortEncoding() override;

private:
    ShortEncoding();

    std::vector<short> _values;
};

} } // namespace Tarvo::FastInfoset

#endif
