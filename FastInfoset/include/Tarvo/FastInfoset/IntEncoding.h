#ifndef Tarvo_FastInfoset_IntEncoding_INCLUDED
#define Tarvo_FastInfoset_IntEncoding_INCLUDED

#include "Tarvo/FastInfoset/Encoding.h"

#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

/// The int algorithm (index 4): a non-empty list of 32-bit signed integers,
/// four octets each, most significant first. The text form is the decimal
/// numbers separated by single spaces; only that canonical form is accepted
/// as text (no plus sign, no leading zeros, no other white space).
class IntEncoding: public Encoding
{
public:
    static constexpr int TYPE = 4;

    explicit IntEncoding(int value);
    /// Throws FISEncodingException for an empty list.
    explicit IntEncoding(const std::vector<int>& values);
    /// Throws FISEncodingException for an empty or invalid text.
    explicit IntEncoding(const std::string& text);

    int type() const override;
    bool merge(const Encoding& other) override;
    void write(BitStreamWriter& writer) const override;
    DecodeFunction decodeMethod() const override;
    CheckFunction checkMethod() const override;
    EncodeFunction encodeMethod() const override;
    using Encoding::handle;
    /// One encodedData(int) call per value, in order.
    void handle(FISContentHandler* handler) const override;
    void createContent() override;

    const std::vector<int>& values() const { return _values; }

    static void encode(BitStreamWriter& writer, const std::string& text);
    /// 4 octets per value, 0 for a text that is not valid.
    static int check(const std::string& text);
    static Tarvo::AutoPtr<Encoding> decode(BitStreamReader& reader);
    /// Replaces values with the values read.
    static void decode(BitStreamReader& reader, std::vector<int>& values);
    /// Replaces text with the text form of the values read.
    static void decode(BitStreamReader& reader, std::string& text);
    /// All or nothing: values is left empty when the text is not valid.
    static void parse(const std::string& text, std::vector<int>& values);

protected:
    ~IntEncoding() override;

private:
    IntEncoding();

    std::vector<int> _values;
};

} } // namespace Tarvo::FastInfoset

#endif
