#ifndef Tarvo_FastInfoset_DoubleEncoding_INCLUDED
#define Tarvo_FastInfoset_DoubleEncoding_INCLUDED

#include "Tarvo/FastInfoset/Encoding.h"

#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

/// The double algorithm (index 8): a non-empty list of IEEE 754 double-precision
/// values, eight octets each, most significant first. The text form is the
/// shortest text that reads back to each value, separated by single spaces; a
/// text is accepted only in exactly that form.
class DoubleEncoding: public Encoding
{
public:
    static constexpr int TYPE = 8;

    explicit DoubleEncoding(double value);
    /// Throws FISEncodingException for an empty list.
    explicit DoubleEncoding(const std::vector<double>& values);
    /// Throws FISEncodingException for an empty or invalid text.
    explicit DoubleEncoding(const std::string& text);

    int type() const override;
    bool merge(const Encoding& other) override;
    void write(BitStreamWriter& writer) const override;
    DecodeFunction decodeMethod() const override;
    CheckFunction checkMethod() const override;
    EncodeFunction encodeMethod() const override;
    using Encoding::handle;
    /// One encodedData(double) call per value, in order.
    void handle(FISContentHandler* handler) const override;
    void createContent() override;

    const std::vector<double>& values() const { return _values; }

    static void encode(BitStreamWriter& writer, const std::string& text);
    /// 8 octets per value, 0 for a text that is not valid.
    static int check(const std::string& text);
    static Tarvo::AutoPtr<Encoding> decode(BitStreamReader& reader);
    /// Replaces values with the values read.
    static void decode(BitStreamReader& reader, std::vector<double>& values);
    /// Replaces text with the text form of the values read.
    static void decode(BitStreamReader& reader, std::string& text);
    /// All or nothing: values is left empty when the text is not valid.
    static void parse(const std::string& text, std::vector<double>& values);

protected:
    ~DoubleEncoding() override;

private:
    DoubleEncoding();

    std::vector<double> _values;
};

} } // namespace Tarvo::FastInfoset

#endif
