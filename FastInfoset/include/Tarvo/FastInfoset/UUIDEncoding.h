#ifndef Tarvo_FastInfoset_UUIDEncoding_INCLUDED
#define Tarvo_FastInfoset_UUIDEncoding_INCLUDED

#include "Tarvo/FastInfoset/Encoding.h"
#include "Tarvo/UUID.h"

#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

/// The uuid algorithm (index 9): a non-empty list of UUIDs, sixteen octets
/// each in the order their text shows them. The text form is the UUIDs in
/// their 8-4-4-4-12 form with upper-case digits, separated by single spaces;
/// only upper-case digits are accepted as text.
class UUIDEncoding: public Encoding
{
public:
    static constexpr int TYPE = 9;

    explicit UUIDEncoding(const Tarvo::UUID& value);
    /// Throws FISEncodingException for an empty list.
    explicit UUIDEncoding(const std::vector<Tarvo::UUID>& values);
    /// Throws FISEncodingException for an empty or invalid text.
    explicit UUIDEncoding(const std::string& text);

    int type() const override;
    bool merge(const Encoding& other) override;
    void write(BitStreamWriter& writer) const override;
    DecodeFunction decodeMethod() const override;
    CheckFunction checkMethod() const override;
    EncodeFunction encodeMethod() const override;
    using Encoding::handle;
    /// One encodedData(const Tarvo::UUID&) call per value, in order.
    void handle(FISContentHandler* handler) const override;
    void createContent() override;

    const std::vector<Tarvo::UUID>& values() const { return _values; }

    static void encode(BitStreamWriter& writer, const std::string& text);
    /// 16 octets per UUID, 0 for a text that is not valid.
    static int check(const std::string& text);
    static Tarvo::AutoPtr<Encoding> decode(BitStreamReader& reader);
    /// Replaces values with the UUIDs read.
    static void decode(BitStreamReader& reader, std::vector<Tarvo::UUID>& values);
    /// Replaces text with the text form of the UUIDs read.
    static void decode(BitStreamReader& reader, std::string& text);
    /// All or nothing: values is left empty when the text is not valid.
    static void parse(const std::string& text, std::vector<Tarvo::UUID>& values);

protected:
    ~UUIDEncoding() override;

private:
    UUIDEncoding();

    std::vector<Tarvo::UUID> _values;
};

} } // namespace Tarvo::FastInfoset

#endif
