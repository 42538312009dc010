#ifndef Tarvo_Foundation_UUID_INCLUDED
#define Tarvo_Foundation_UUID_INCLUDED

#include <array>
#include <string>

namespace Tarvo {

/// A universally unique identifier: 16 octets, shown as the text
/// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (hexadecimal digits, groups of
/// 8-4-4-4-12). The first two digits of the text are the first octet.
/// A value type; comparison orders by the octets, first octet first.
class UUID
{
public:
    using Octets = std::array<unsigned char, 16>;

    /// The null UUID (all zeros).
    UUID();

    /// The UUID of these 16 octets, in text order.
    explicit UUID(const Octets& octets);

    /// Parses the text form; digits of either case. Throws SyntaxException
    /// with the text as argument on anything else (see parse).
    explicit UUID(const std::string& text);
    explicit UUID(const char* text);

    /// Replaces the value by the parsed text; throws SyntaxException
    /// ("Invalid UUID string: <text>") and keeps the old value if the text is
    /// not exactly 36 characters of 8-4-4-4-12 hexadecimal digit groups.
    void parse(const std::string& text);

    /// As parse, but returns false instead of throwing.
    bool tryParse(const std::string& text);

    /// The text form, lower-case digits.
    std::string toString() const;

    /// The 16 octets, in text order.
    const Octets& octets() const { return _octets; }

    /// Copies the 16 octets from / to a buffer of at least 16 bytes.
    void copyFrom(const char* buffer);
    void copyTo(char* buffer) const;

    bool isNull() const;

    /// The null UUID.
    static const UUID& null();

    bool operator==(const UUID& other) const { return _octets == other._octets; }
    bool operator!=(const UUID& other) const { return _octets != other._octets; }
    bool operator<(const UUID& other) const { return _octets < other._octets; }
    bool operator<=(const UUID& other) const { return _octets <= other._octets; }
    bool operator>(const UUID& other) const { return _octets > other._octets; }
    bool operator>=(const UUID& other) const { return _octets >= other._octets; }

private:
    Octets _octets;
};

} // namespace Tarvo

#endif
