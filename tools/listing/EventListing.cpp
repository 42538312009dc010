/*
 * Turns parser callbacks into a text listing with one event per line. Text chunks and typed values
 * are held back so that neighbours of the same sort join into one line, and flush() writes them
 * before an element, instruction, comment or other later event, which keeps document order.
 * Namespace declarations are reported ahead of their element, so they wait in a list until
 * startElement() prints them beneath it. Namespace and attribute lines are sorted, which makes the
 * listing independent of their order in the document. Text, instructions and comments inside a DTD
 * are left out.
 */
#include "EventListing.h"

#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/Encoding.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/UUID.h"
#include "Tarvo/XML/Attributes.h"
#include "Tarvo/XML/DefaultHandler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace Tarvo {
namespace Tools {

namespace {

const char HEX_DIGITS[] = "0123456789abcdef";

// Two lowercase digits per octet, then the count: the octets 0A FF give "hex:0aff (2 bytes)".
std::string bytesText(const char* data, unsigned long length)
{
    std::string text("hex:");
    // Room for the "hex:" prefix, two digits per octet and the closing count, to spare
    // reallocations on long values.
    text.reserve(4 + 2 * length + 16);
    for (unsigned long i = 0; i < length; ++i)
    {
        // Plain char may be signed; an octet such as FF would then be negative and, shifted, index
        // before the start of the digit table.
        const unsigned char c = static_cast<unsigned char>(data[i]);
        text += HEX_DIGITS[c >> 4];
        text += HEX_DIGITS[c & 15];
    }
    text += " (" + std::to_string(length) + " bytes)";
    return text;
}

// Gives the number and its bit pattern, so 1.0f becomes "1.0(0x3f800000)". The bits tell apart
// values whose decimal text is the same, such as different NaNs.
std::string floatText(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char raw[16];
    std::snprintf(raw, sizeof raw, "(0x%08x)", static_cast<unsigned int>(bits));
    return EventListing::javaNumber(value, true) + raw;
}

std::string doubleText(double value)
{
    std::uint64_t bits;
    // Copying the bytes is the well-defined way to read the representation; reading through a cast
    // pointer would break the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    char raw[24];
    std::snprintf(raw, sizeof raw, "(0x%016llx)", static_cast<unsigned long long>(bits));
    return EventListing::javaNumber(value, false) + raw;
}

// Lowers only A to F, without consulting the locale; digits and separators pass through unchanged.
std::string uuidText(const Tarvo::UUID& value)
{
    std::string text = value.toString();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

/// Receives the typed callbacks of one value and keeps their listing text.
class ValueText: public Tarvo::XML::DefaultHandler<Tarvo::FastInfoset::FISContentHandler>
{
public:
    std::string text;

    // Leaves _list unset, so result() returns the octets without brackets.
    void binaryData(const char* data, unsigned long length) override { text = bytesText(data, length); }
    void encodedData(short value) override { add(std::to_string(value)); }
    void encodedData(int value) override { add(std::to_string(value)); }
    void encodedData(long long value) override { add(std::to_string(value)); }
    void encodedData(bool value) override { add(value ? "true" : "false"); }
    void encodedData(float value) override { add(floatText(value)); }
    void encodedData(double value) override { add(doubleText(value)); }
    void encodedData(const Tarvo::UUID& value) override { add(uuidText(value)); }

    /// The list in brackets, or the octets as they stand.
    std::string result() const { return _list ? "[" + text + "]" : text; }

private:
    // The separator depends on _list, which is set by the first value: 1 and then 2 give "1, 2",
    // and result() returns "[1, 2]".
    void add(const std::string& value)
    {
        if (_list) text += ", ";
        text += value;
        _list = true;
    }

    bool _list = false;
};

} // namespace


// pParser may be null; attributes are then listed by their text alone. Otherwise it must be the
// parser that delivers the events and must stay alive while they arrive.
EventListing::EventListing(std::ostream& ostr, const Tarvo::FastInfoset::FastInfosetParser* pParser):
    _ostr(ostr),
    _pParser(pParser),
    _hasText(false),
    _typedKind(nullptr),
    _dtdDepth(0)
{
}


EventListing::~EventListing()
{
}


void EventListing::write(const std::string& line)
{
    _ostr.write(line.data(), static_cast<std::streamsize>(line.size()));
}


// Writes what is pending and resets it. At most one of the two buffers is filled, because
// characters() flushes typed values before adding text and typedValue() flushes text before adding
// a value.
void EventListing::flush()
{
    if (_hasText)
    {
        _line = "T ";
        appendQuoted(_line, _text);
        _line += '\n';
        write(_line);
        _text.clear();
        _hasText = false;
    }
    if (_typedKind)
    {
        _line = "X ";
        _line += _typedKind;
        _line += " [";
        _line += _typedValues;
        _line += "]\n";
        write(_line);
        _typedKind = nullptr;
        _typedValues.clear();
    }
}


// Joins successive values of one kind: shorts 1 and 2 followed by int 3 give "X shorts [1, 2]" and
// then a new line for the int. Only the pointer to kind is kept until the flush, so callers pass
// string literals.
void EventListing::typedValue(const char* kind, const std::string& value)
{
    // Kinds are compared by content, since equal literals need not share an address.
    if (_hasText || (_typedKind && std::strcmp(_typedKind, kind) != 0)) flush();
    if (_typedKind) _typedValues += ", ";
    _typedKind = kind;
    _typedValues += value;
}


//
// ContentHandler
//


void EventListing::setDocumentLocator(const Tarvo::XML::Locator*)
{
}


void EventListing::startDocument()
{
    write("startDocument\n");
}


void EventListing::endDocument()
{
    flush();
    write("endDocument\n");
    _ostr.flush();
}


void EventListing::startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                                const Tarvo::XML::Attributes& attributes)
{
    flush();
    // The parser gives an unprefixed name no qualified name; the listing shows the local name.
    _line = "( " + expandedName(uri, localName) + "  [" + (qname.empty() ? localName : qname) + "]\n";
    write(_line);

    // Whole lines are sorted, so declarations come out in order of prefix text rather than in the
    // order reported.
    std::sort(_namespaceLines.begin(), _namespaceLines.end());
    for (const std::string& line: _namespaceLines) write(line);
    _namespaceLines.clear();

    _lines.clear();
    for (int i = 0; i < attributes.getLength(); ++i)
    {
        std::string line = "  A " + expandedName(attributes.getURI(i), attributes.getLocalName(i)) + "=";
        // Zero stands for a value without an algorithm; other results are one higher than the
        // number printed, so 1 is listed as ALG[0]. The index i must mean the same attribute to
        // the parser as in attributes, which holds only during this callback.
        const unsigned int algorithm = _pParser ? _pParser->attributeAlgorithm(i) : 0;
        if (algorithm != 0)
        {
            line += "ALG[" + std::to_string(algorithm - 1) + "] " + typedAttribute(algorithm, attributes.getValue(i))
                  + " lexical=";
        }
        // The text form is shown for typed attributes too, after the values recovered from it.
        appendQuoted(line, attributes.getValue(i));
        line += '\n';
        _lines.push_back(std::move(line));
    }
    std::sort(_lines.begin(), _lines.end());
    for (const std::string& line: _lines) write(line);
}


void EventListing::endElement(const std::string& uri, const std::string& localName, const std::string&)
{
    flush();
    _line = ") " + expandedName(uri, localName) + "\n";
    write(_line);
}


// Chunks are appended without writing, so "ab" followed by "cd" is listed as one line, T "abcd",
// however the parser divided the text. Empty chunks are dropped and do not interrupt a run of
// typed values.
void EventListing::characters(const char ch[], int start, int length)
{
    if (length <= 0 || _dtdDepth > 0) return;
    if (_typedKind) flush();
    _text.append(ch + start, static_cast<std::size_t>(length));
    _hasText = true;
}


void EventListing::ignorableWhitespace(const char ch[], int start, int length)
{
    characters(ch, start, length);
}


void EventListing::processingInstruction(const std::string& target, const std::string& data)
{
    if (_dtdDepth > 0) return;
    flush();
    _line = "P " + target + " ";
    appendQuoted(_line, data);
    _line += '\n';
    write(_line);
}


// Only stores the line, without flushing: pending text belongs before the element and is written
// when startElement() flushes. An empty prefix is shown as #default.
void EventListing::startPrefixMapping(const std::string& prefix, const std::string& uri)
{
    std::string line = "  N " + (prefix.empty() ? std::string("#default") : prefix) + "=";
    appendQuoted(line, uri);
    line += '\n';
    _namespaceLines.push_back(std::move(line));
}


void EventListing::endPrefixMapping(const std::string&)
{
}


void EventListing::skippedEntity(const std::string& name)
{
    flush();
    write("S " + name + "\n");
}


//
// FISContentHandler
//


void EventListing::binaryData(const char* data, unsigned long length)
{
    // Each value of octets is a line of its own.
    flush();
    // Written at once without setting _typedKind, so the next typed value starts a line of its
    // own.
    _line = "X bytes " + bytesText(data, length) + "\n";
    write(_line);
}


// The overload called decides the kind, so equal numbers reported as short and as int stay on
// separate lines.
void EventListing::encodedData(short value)
{
    typedValue("shorts", std::to_string(value));
}


void EventListing::encodedData(int value)
{
    typedValue("ints", std::to_string(value));
}


void EventListing::encodedData(long long value)
{
    typedValue("longs", std::to_string(value));
}


void EventListing::encodedData(bool value)
{
    typedValue("booleans", value ? "true" : "false");
}


void EventListing::encodedData(float value)
{
    typedValue("floats", floatText(value));
}


void EventListing::encodedData(double value)
{
    typedValue("doubles", doubleText(value));
}


void EventListing::encodedData(const Tarvo::UUID& value)
{
    typedValue("uuids", uuidText(value));
}


//
// LexicalHandler, DTDHandler
//


void EventListing::startDTD(const std::string&, const std::string&, const std::string&)
{
    ++_dtdDepth;
}


void EventListing::endDTD()
{
    // An end without a matching start leaves the depth at zero.
    if (_dtdDepth > 0) --_dtdDepth;
}


void EventListing::startEntity(const std::string&)
{
}


void EventListing::endEntity(const std::string&)
{
}


// CDATA boundaries leave no trace: the section's characters join the text around them.
void EventListing::startCDATA()
{
}


void EventListing::endCDATA()
{
}


// Flushing first means that a comment between two chunks splits them into two T lines.
void EventListing::comment(const char ch[], int start, int length)
{
    if (_dtdDepth > 0) return;
    flush();
    _line = "C ";
    appendQuoted(_line, std::string(ch + start, static_cast<std::size_t>(length)));
    _line += '\n';
    write(_line);
}


void EventListing::notationDecl(const std::string&, const std::string*, const std::string*)
{
}


void EventListing::unparsedEntityDecl(const std::string&, const std::string*, const std::string&, const std::string&)
{
}


//
// Formatting
//


std::string EventListing::typedAttribute(unsigned int algorithm, const std::string& text) const
{
    // The parser hands the value over as text; encoding it again and reading
    // it back gives the values the document holds.
    try
    {
        // The inner block ends the writer's life before the stream's contents are taken.
        std::ostringstream out;
        {
            Tarvo::FastInfoset::BitStreamWriter writer(out, false);
            // Four filler bits precede the value; the reader below has to skip the same number to
            // start at the value.
            writer.write(0, 4);
            _encodings.encoding(algorithm)(writer, text);
            writer.complete(false);
        }
        // Kept in a named string because the reader works from a pointer into it.
        const std::string bytes = out.str();
        Tarvo::FastInfoset::BitStreamReader reader(bytes.data(), bytes.size());
        reader.skip(4);
        Tarvo::AutoPtr<Tarvo::FastInfoset::Encoding> value = _decodings.decoding(algorithm)(reader);
        ValueText values;
        // The decoded value reports itself through the same typed callbacks the parser uses, and
        // ValueText collects them.
        value->handle(static_cast<Tarvo::FastInfoset::FISContentHandler*>(&values));
        return values.result();
    }
    catch (Tarvo::FastInfoset::FISException&)
    {
        return "[?]"; // a text form this algorithm does not read back
    }
}


void EventListing::appendQuoted(std::string& out, const std::string& text)
{
    out += '"';
    for (char c: text)
    {
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '"':  out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Without the cast, octets of multi-byte UTF-8 characters could count as negative and
            // be escaped; they are meant to pass through unchanged.
            if (static_cast<unsigned char>(c) < 0x20)
            {
                out += "\\u00";
                out += HEX_DIGITS[(c >> 4) & 15];
                out += HEX_DIGITS[c & 15];
            }
            else
            {
                out += c;
            }
        }
    }
    out += '"';
}


// isFloat matters for the digits: 0.1f gives "0.1" as a float, but widened to double its shortest
// form is 0.10000000149011612.
std::string EventListing::javaNumber(double value, bool isFloat)
{
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Negative zero compares equal to zero, so only the sign bit tells them apart.
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

    // The shortest digits that read back to the value, as d.ddde[+-]x; Java
    // shows at least two significant digits, the second one rounded
    // (1.4E-45, 4.9E-324, 1.0E300).
    std::string digits;
    int exponent = 0;
    bool negative = false;
    // The first pass asks for the shortest form, the second for one digit after the point, and
    // runs only if the first gave a single digit. The smallest double comes out as 5e-324, then as
    // 4.9e-324, leaving the digits 49 and the exponent -324.
    for (int precision: {-1, 1})
    {
        char buffer[64];
        std::to_chars_result r;
        if (precision < 0)
            r = isFloat ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value), std::chars_format::scientific)
                        : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        else
            r = isFloat ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value),
                                        std::chars_format::scientific, precision)
                        : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision);
        const std::string s(buffer, r.ptr);
        const std::string::size_type e = s.find('e');
        digits.clear();
        negative = false;
        for (std::string::size_type i = 0; i < e; ++i)
        {
            if (s[i] == '-') negative = true;
            else if (s[i] != '.') digits += s[i];
        }
        // stoi() accepts the sign and leading zeros that to_chars() writes, as in "+02" or "-05".
        exponent = std::stoi(s.substr(e + 1));
        if (digits.size() > 1) break;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string text = negative ? "-" : "";
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-3 && magnitude < 1e7)
    {
        // Plain notation with at least one digit after the point.
        if (exponent >= 0)
        {
            // Digits 12345 with exponent 3 have four before the point and give 1234.5. Digit 1
            // with exponent 2 is padded with zeros to 100.0.
            const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= intDigits)
                text += digits + std::string(intDigits - digits.size(), '0') + ".0";
            else
                text += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
        else
        {
            // For 0.05 the digit is 5 and the exponent -2, so one zero goes between the point and
            // the digit.
            text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
    }
    else
    {
        // 12345678 lies above the plain range and becomes 1.2345678E7; a lone digit gets a zero
        // after the point, as in 1.0E300.
        text += digits.substr(0, 1) + "." + (digits.size() > 1 ? digits.substr(1) : std::string("0"));
        text += "E" + std::to_string(exponent);
    }
    return text;
}


// A name in a namespace is shown as {uri}local, which does not depend on the prefix chosen; one
// without a namespace is shown bare.
std::string EventListing::expandedName(const std::string& uri, const std::string& localName)
{
    return uri.empty() ? localName : "{" + uri + "}" + localName;
}

} } // namespace Tarvo::Tools
