#include "EventRecorder.h"

#include "Tarvo/FastInfoset/BoolEncoding.h"
#include "Tarvo/FastInfoset/DWordEncoding.h"
#include "Tarvo/FastInfoset/DoubleEncoding.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/FastInfoset/FloatEncoding.h"
#include "Tarvo/FastInfoset/HexEncoding.h"
#include "Tarvo/FastInfoset/IntEncoding.h"
#include "Tarvo/FastInfoset/LongEncoding.h"
#include "Tarvo/FastInfoset/ShortEncoding.h"
#include "Tarvo/FastInfoset/UUIDEncoding.h"
#include "Tarvo/UUID.h"
#include "Tarvo/XML/Attributes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Tarvo {
namespace FastInfoset {
namespace Test {

/// Forwards the content events of a plain handler to the recorder.
class EventRecorder::Plain: public Tarvo::XML::ContentHandler
{
public:
    explicit Plain(EventRecorder& r): _r(r) {}
    void setDocumentLocator(const Tarvo::XML::Locator*) override {}
    void startDocument() override { _r.startDocument(); }
    void endDocument() override { _r.endDocument(); }
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override
    {
        _r.startElement(uri, localName, qname, attributes);
    }
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override
    {
        _r.endElement(uri, localName, qname);
    }
    void characters(const char ch[], int start, int length) override { _r.characters(ch, start, length); }
    void ignorableWhitespace(const char ch[], int start, int length) override { _r.characters(ch, start, length); }
    void processingInstruction(const std::string& target, const std::string& data) override
    {
        _r.processingInstruction(target, data);
    }
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override
    {
        _r.startPrefixMapping(prefix, uri);
    }
    void endPrefixMapping(const std::string&) override {}
    void skippedEntity(const std::string& name) override { _r.skippedEntity(name); }

private:
    EventRecorder& _r;
};


EventRecorder::EventRecorder():
    _inDTD(false),
    _listDTDComments(false),
    _pParser(nullptr),
    _pPlain(new Plain(*this))
{
}


EventRecorder::~EventRecorder()
{
    delete _pPlain;
}


void EventRecorder::clear()
{
    _listing.clear();
    _text.clear();
    _typedKind.clear();
    _typedValues.clear();
    _prefixes.clear();
    _dtdComments.clear();
    _inDTD = false;
}


Tarvo::XML::ContentHandler* EventRecorder::plain()
{
    return _pPlain;
}


void EventRecorder::flush()
{
    if (!_text.empty())
    {
        _listing += "T " + quote(_text) + "\n";
        _text.clear();
    }
    if (!_typedKind.empty())
    {
        _listing += "X " + _typedKind + " [" + _typedValues + "]\n";
        _typedKind.clear();
        _typedValues.clear();
    }
}


void EventRecorder::startDocument()
{
    _listing += "startDocument\n";
}


void EventRecorder::endDocument()
{
    flush();
    _listing += "endDocument\n";
}


std::string EventRecorder::expandedName(const std::string& uri, const std::string& localName)
{
    return uri.empty() ? localName : "{" + uri + "}" + localName;
}


void EventRecorder::startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                                 const Tarvo::XML::Attributes& attributes)
{
    flush();
    // Our parser reports an unprefixed element with an empty qualified name.
    _listing += "( " + expandedName(uri, localName) + "  [" + (qname.empty() ? localName : qname) + "]\n";

    std::vector<std::string> lines;
    for (const auto& binding: _prefixes)
        lines.push_back("  N " + (binding.first.empty() ? std::string("#default") : binding.first) + "="
                        + quote(binding.second) + "\n");
    _prefixes.clear();
    std::sort(lines.begin(), lines.end());
    for (const std::string& line: lines) _listing += line;

    lines.clear();
    for (int i = 0; i < attributes.getLength(); ++i)
    {
        const std::string name = expandedName(attributes.getURI(i), attributes.getLocalName(i));
        const unsigned int algorithm = _pParser ? _pParser->attributeAlgorithm(i) : 0;
        if (algorithm == 0)
            lines.push_back("  A " + name + "=" + quote(attributes.getValue(i)) + "\n");
        else
            lines.push_back("  A " + name + "=ALG[" + std::to_string(algorithm - 1) + "] "
                            + typedAttribute(algorithm, attributes.getValue(i)) + " lexical="
                            + quote(attributes.getValue(i)) + "\n");
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line: lines) _listing += line;
}


void EventRecorder::endElement(const std::string& uri, const std::string& localName, const std::string&)
{
    flush();
    _listing += ") " + expandedName(uri, localName) + "\n";
}


void EventRecorder::characters(const char ch[], int start, int length)
{
    if (!_typedKind.empty()) flush();
    _text.append(ch + start, static_cast<std::size_t>(length));
}


void EventRecorder::ignorableWhitespace(const char ch[], int start, int length)
{
    characters(ch, start, length);
}


void EventRecorder::processingInstruction(const std::string& target, const std::string& data)
{
    if (_inDTD) return;
    flush();
    _listing += "P " + target + " " + quote(data) + "\n";
}


void EventRecorder::startPrefixMapping(const std::string& prefix, const std::string& uri)
{
    _prefixes.emplace_back(prefix, uri);
}


void EventRecorder::skippedEntity(const std::string& name)
{
    flush();
    _listing += "S " + name + "\n";
}


void EventRecorder::startDTD(const std::string&, const std::string&, const std::string&)
{
    _inDTD = true;
}


void EventRecorder::endDTD()
{
    _inDTD = false;
    for (const std::string& text: _dtdComments)
    {
        flush();
        _listing += "C " + quote(text) + "\n";
    }
    _dtdComments.clear();
}


void EventRecorder::comment(const char ch[], int start, int length)
{
    const std::string text(ch + start, static_cast<std::size_t>(length));
    if (_inDTD)
    {
        if (_listDTDComments) _dtdComments.push_back(text);
        return;
    }
    flush();
    _listing += "C " + quote(text) + "\n";
}


void EventRecorder::typed(const char* kind, const std::string& value)
{
    if (!_text.empty() || _typedKind != kind) flush();
    if (_typedKind.empty())
        _typedKind = kind;
    else
        _typedValues += ", ";
    _typedValues += value;
}


void EventRecorder::binaryData(const char* data, unsigned long length)
{
    flush();
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned long i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    _listing += "X bytes hex:" + hex + " (" + std::to_string(length) + " bytes)\n";
}


void EventRecorder::encodedData(short value)
{
    typed("shorts", std::to_string(value));
}


void EventRecorder::encodedData(int value)
{
    typed("ints", std::to_string(value));
}


void EventRecorder::encodedData(long long value)
{
    typed("longs", std::to_string(value));
}


void EventRecorder::encodedData(bool value)
{
    typed("booleans", value ? "true" : "false");
}


void EventRecorder::encodedData(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char raw[16];
    std::snprintf(raw, sizeof raw, "(0x%08x)", bits);
    typed("floats", javaNumber(value, true) + raw);
}


void EventRecorder::encodedData(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char raw[24];
    std::snprintf(raw, sizeof raw, "(0x%016llx)", static_cast<unsigned long long>(bits));
    typed("doubles", javaNumber(value, false) + raw);
}


void EventRecorder::encodedData(const Tarvo::UUID& value)
{
    typed("uuids", value.toString());
}


std::string EventRecorder::typedAttribute(unsigned int algorithm, const std::string& text) const
{
    // The values are rebuilt from the attribute's text with the algorithm's
    // own parser and listed as its typed callbacks would list them.
    Tarvo::AutoPtr<Encoding> ptrEncoding;
    switch (algorithm)
    {
    case 1: ptrEncoding = new HexEncoding(text); break;
    case 2: ptrEncoding = new DWordEncoding(text); break;
    case 3: ptrEncoding = new ShortEncoding(text); break;
    case 4: ptrEncoding = new IntEncoding(text); break;
    case 5: ptrEncoding = new LongEncoding(text); break;
    case 6: ptrEncoding = new BoolEncoding(text); break;
    case 7: ptrEncoding = new FloatEncoding(text); break;
    case 8: ptrEncoding = new DoubleEncoding(text); break;
    case 9: ptrEncoding = new UUIDEncoding(text); break;
    default: return quote(text);
    }
    EventRecorder values;
    ptrEncoding->handle(static_cast<FISContentHandler*>(&values));
    values.flush();
    std::string line = values.listing();
    // "X <kind> <values>\n" -> "<values>"
    const std::size_t start = line.find(' ', 2) + 1;
    return line.substr(start, line.size() - start - 1);
}


std::string EventRecorder::quote(const std::string& text)
{
    std::string quoted("\"");
    for (char c: text)
    {
        switch (c)
        {
        case '\\': quoted += "\\\\"; break;
        case '"':  quoted += "\\\""; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
            {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned int>(c));
                quoted += escape;
            }
            else
                quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}


std::string EventRecorder::javaNumber(double value, bool isFloat)
{
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

    // The shortest digits that read back, but at least two significant
    // ones, which is what Java prints (1.4E-45, 4.9E-324, 0.1).
    char buffer[64];
    auto shortest = [&](int precision) {
        std::to_chars_result r = precision < 0
            ? (isFloat ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value), std::chars_format::scientific)
                       : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific))
            : (isFloat ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value), std::chars_format::scientific, precision)
                       : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision));
        return std::string(buffer, r.ptr);
    };
    std::string text = shortest(-1);
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    std::size_t e = text.find('e');
    std::string digits = text.substr(0, e);
    int exponent = std::stoi(text.substr(e + 1));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    if (digits.size() == 1)
    {
        text = shortest(1);
        if (text[0] == '-') text.erase(0, 1);
        e = text.find('e');
        digits = text.substr(0, e);
        exponent = std::stoi(text.substr(e + 1));
        digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    }

    std::string result = negative ? "-" : "";
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-3 && magnitude < 1e7)
    {
        if (exponent >= 0)
        {
            std::string integer = digits.substr(0, std::min<std::size_t>(digits.size(), std::size_t(exponent) + 1));
            while (integer.size() < std::size_t(exponent) + 1) integer += '0';
            std::string fraction = digits.size() > std::size_t(exponent) + 1 ? digits.substr(std::size_t(exponent) + 1) : "0";
            result += integer + "." + fraction;
        }
        else
        {
            result += "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
        }
    }
    else
    {
        result += digits.substr(0, 1) + "." + (digits.size() > 1 ? digits.substr(1) : "0") + "E"
                  + std::to_string(exponent);
    }
    return result;
}

} } } // namespace Tarvo::FastInfoset::Test
