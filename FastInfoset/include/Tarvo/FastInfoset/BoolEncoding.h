#ifndef Tarvo_FastInfoset_BoolEncoding_INCLUDED
#define Tarvo_FastInfoset_BoolEncoding_INCLUDED

#include "Tarvo/FastInfoset/Encoding.h"

#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

/// The boolean algorithm (index 6): a non-empty list of booleans packed one
/// bit each behind a 4-bit count of the unused bits in the last octet. The
/// text form is VAL_TRUE and VAL_FALSE separated by single spaces, and only
/// that exact form is accepted as text.
class BoolEncoding: public Encoding
{
public:
    static constexpr int TYPE = 6;
    static const std::string VAL_TRUE;  // "true"
    static const std::string VAL_FALSE; // "false"

    explicit BoolEncoding(bool value);
    /// Throws FISEncodingException for an empty list.
    explicit BoolEncoding(const std::vector<bool>& values);
    /// Throws FISEncodingException for an empty or invalid text.
    explicit BoolEncoding(const std::string& text);
    /// A text; without this overload a string literal would select the bool one.
    explicit BoolEncoding(const char* text);

    int type() const override;
    bool merge(const Encoding& other) override;
    void write(BitStreamWriter& writer) const override;
    DecodeFunction decodeMethod() const override;
    CheckFunction checkMethod() const override;
    EncodeFunction encodeMethod() const override;
    using Encoding::handle;
    /// One encodedData(bool) call per value, in order.
    void handle(FISContentHandler* handler) const override;
    void createContent() override;

    const std::vector<bool>& values() const { return _values; }

    static void encode(BitStreamWriter& writer, const std::string& text);
    /// One octet per started group of 8 booleans (the 4-bit count not
    /// included), 0 for a text that is not valid.
    static int check(const std::string& text);
    static Tarvo::AutoPtr<Encoding> decode(BitStreamReader& reader);
    /// Replaces text with the text form of the values read.
    static void decode(BitStreamReader& reader, std::string& text);
    /// All or nothing: values is left empty when the text is not valid.
    static void parse(const std::string& text, std::vector<bool>& values);

protected:
    ~BoolEncoding() override;

private:
    BoolEncoding();

    std::vector<bool> _values;
};

} } // namespace Tarvo::FastInfoset

#endif
