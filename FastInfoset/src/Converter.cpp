#include "Tarvo/FastInfoset/Converter.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/DecodingAlgorithm.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/EncodingAlgorithm.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/InputSource.h"
#include "Tarvo/XML/LexicalHandler.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/WhitespaceFilter.h"
#include "Tarvo/XML/XMLWriter.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>

namespace Tarvo {
namespace FastInfoset {

namespace {

// The algorithms a text may be stored with: base64, short, int, long,
// boolean, float, double and uuid. Hexadecimal is left out: its text is
// also that of base64 or a number often enough to surprise a reader.
const unsigned int TYPED_ALGORITHMS[] = {2, 3, 4, 5, 6, 7, 8, 9};
const unsigned int BASE64 = 2;

// Longer texts are never typed: the round trip below copies them twice,
// and a value list that long is rare enough in XML text.
const std::size_t MAX_TYPED_TEXT = 64 * 1024;

/// Collects what a value hands to a plain content handler: the text a
/// decoder reports for it.
class TextCollector: public Tarvo::XML::ContentHandler
{
public:
    std::string text;

    void setDocumentLocator(const Tarvo::XML::Locator*) override {}
    void startDocument() override {}
    void endDocument() override {}
    void startElement(const std::string&, const std::string&, const std::string&,
                      const Tarvo::XML::Attributes&) override {}
    void endElement(const std::string&, const std::string&, const std::string&) override {}
    void characters(const char ch[], int start, int length) override { text.append(ch + start, length); }
    void ignorableWhitespace(const char ch[], int start, int length) override { text.append(ch + start, length); }
    void processingInstruction(const std::string&, const std::string&) override {}
    void startPrefixMapping(const std::string&, const std::string&) override {}
    void endPrefixMapping(const std::string&) override {}
    void skippedEntity(const std::string&) override {}
};

/// Chooses how a text is stored when typed values are asked for.
class TypedValues
{
public:
    /// text as a value of the algorithm that stores it in the fewest octets,
    /// provided reading it back gives exactly text and the value is smaller
    /// than the text; null otherwise. indexable: text is short enough to be
    /// entered into a table.
    Tarvo::AutoPtr<Encoding> find(const std::string& text, bool indexable) const
    {
        if (text.size() < 3 || text.size() > MAX_TYPED_TEXT) return Tarvo::AutoPtr<Encoding>();
        // A check tells the size a text would take, not that it reads back
        // unchanged: the candidates are tried smallest first.
        std::pair<int, unsigned int> candidates[sizeof TYPED_ALGORITHMS / sizeof TYPED_ALGORITHMS[0]];
        std::size_t count = 0;
        for (unsigned int algorithm: TYPED_ALGORITHMS)
        {
            // Many a short word is also base64 ("name", "Test1234"); binary
            // data worth storing as octets is rarely that short.
            if (algorithm == BASE64 && indexable) continue;
            const int octets = _encodings.check(algorithm)(text);
            // A typed value costs an octet more than a literal of the same
            // size (the algorithm index), and it is never entered into a
            // table; a text that could be entered must save one more octet,
            // since as text a repeat of it would become an index reference.
            const std::size_t cost = static_cast<std::size_t>(octets) + (indexable ? 2 : 1);
            if (octets > 0 && cost < text.size())
                candidates[count++] = std::make_pair(octets, algorithm);
        }
        for (std::size_t i = 1; i < count; ++i)
            for (std::size_t j = i; j > 0 && candidates[j] < candidates[j - 1]; --j)
                std::swap(candidates[j], candidates[j - 1]);
        for (std::size_t i = 0; i < count; ++i)
        {
            Tarvo::AutoPtr<Encoding> value = readBack(candidates[i].second, text);
            if (value) return value;
        }
        return Tarvo::AutoPtr<Encoding>();
    }

private:
    /// Encodes text and decodes it again, as a document would carry it.
    Tarvo::AutoPtr<Encoding> readBack(unsigned int algorithm, const std::string& text) const
    {
        // The length prefix of an encoded value starts on the fifth bit after
        // its discriminant and index; four bits in front give it that place.
        std::ostringstream out;
        Tarvo::AutoPtr<Encoding> value;
        try
        {
            {
                BitStreamWriter writer(out, false);
                writer.write(0, 4);
                _encodings.encoding(algorithm)(writer, text);
                writer.complete(false);
            }
            const std::string bytes = out.str();
            BitStreamReader reader(bytes.data(), bytes.size());
            reader.skip(4);
            value = _decodings.decoding(algorithm)(reader);
        }
        catch (FISException&)
        {
            return Tarvo::AutoPtr<Encoding>(); // a text the check let through but the algorithm refuses
        }
        TextCollector collector;
        value->handle(static_cast<Tarvo::XML::ContentHandler*>(&collector));
        if (collector.text != text) return Tarvo::AutoPtr<Encoding>();
        return value;
    }

    EncodingAlgorithm _encodings;
    DecodingAlgorithm _decodings;
};

/// The writer of convertToFIS. With typed values on, it holds each run of
/// text until the next piece of markup and then stores the whole run as a
/// typed value where TypedValues finds one, and stores attribute values
/// likewise; CDATA sections stay text.
class ConvertingWriter: public FastInfosetWriter
{
public:
    ConvertingWriter(std::ostream& ostr, bool writeXMLDeclaration, bool typed):
        FastInfosetWriter(ostr, writeXMLDeclaration, DocumentVocabulary::VOC_MAP),
        _typed(typed)
    {
        setAttributeValueHook(typed);
    }

    void endDocument() override
    {
        flushText();
        FastInfosetWriter::endDocument();
    }

    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override
    {
        flushText();
        FastInfosetWriter::startElement(uri, localName, qname, attributes);
    }

    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override
    {
        flushText();
        FastInfosetWriter::endElement(uri, localName, qname);
    }

    void characters(const char ch[], int start, int length) override
    {
        if (!_typed || state() == IN_CDATA || length <= 0)
            FastInfosetWriter::characters(ch, start, length);
        else
            _text.append(ch + start, static_cast<std::size_t>(length));
    }

    void ignorableWhitespace(const char ch[], int start, int length) override
    {
        characters(ch, start, length);
    }

    void processingInstruction(const std::string& target, const std::string& data) override
    {
        flushText();
        FastInfosetWriter::processingInstruction(target, data);
    }

    void startCDATA() override
    {
        flushText();
        FastInfosetWriter::startCDATA();
    }

    void comment(const char ch[], int start, int length) override
    {
        flushText();
        FastInfosetWriter::comment(ch, start, length);
    }

protected:
    void writeAttributeValue(const std::string& value) override
    {
        Tarvo::AutoPtr<Encoding> typed;
        if (_typed) typed = typedValue(value, _seenValues);
        if (typed)
            writeNonIdentifyingStringOrIndex(typed, DocumentVocabulary::ATTRIBUTE_VALUE);
        else
            FastInfosetWriter::writeAttributeValue(value);
    }

private:
    /// text as a typed value, or null where text serves better. A text short
    /// enough to be entered into a table is typed only when it first occurs:
    /// once it repeats, it is written as text, so that its further
    /// occurrences become index references, which are smaller than any value.
    Tarvo::AutoPtr<Encoding> typedValue(const std::string& text, std::unordered_set<std::string>& seen)
    {
        const bool indexable = text.size() <= getMaxIndexedStringLength();
        Tarvo::AutoPtr<Encoding> value = _values.find(text, indexable);
        if (value && indexable && !seen.insert(text).second) value = nullptr;
        return value;
    }

    void flushText()
    {
        if (_text.empty()) return;
        Tarvo::AutoPtr<Encoding> value = typedValue(_text, _seenText);
        if (value)
            insertEncoding(value);
        else
            FastInfosetWriter::characters(_text.data(), 0, static_cast<int>(_text.size()));
        _text.clear();
    }

    bool        _typed;
    std::string _text; // the run of text held back, typed values on
    TypedValues _values;
    std::unordered_set<std::string> _seenText;   // indexable texts typed once
    std::unordered_set<std::string> _seenValues; // the same for attribute values
};

} // namespace


void Converter::convertToFIS(std::istream& istr, std::ostream& ostr, int maxIndexedStringLength, int options)
{
    if (maxIndexedStringLength < 0)
        throw Tarvo::InvalidArgumentException("The longest indexed string length must not be negative");

    ConvertingWriter writer(ostr, (options & XML_DECLARATION) != 0, (options & TYPED_VALUES) != 0);
    writer.setMaxIndexedStringLength(static_cast<std::uint32_t>(maxIndexedStringLength));

    Tarvo::XML::SAXParser parser;
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACES, true);
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    Tarvo::XML::WhitespaceFilter filter(&parser);
    Tarvo::XML::XMLReader& reader = (options & (STRIP_WHITESPACE | FILTER_WHITESPACE))
        ? static_cast<Tarvo::XML::XMLReader&>(filter)
        : static_cast<Tarvo::XML::XMLReader&>(parser);
    reader.setContentHandler(&writer);
    reader.setDTDHandler(&writer);
    reader.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                       static_cast<void*>(static_cast<Tarvo::XML::LexicalHandler*>(&writer)));

    Tarvo::XML::InputSource source(istr);
    reader.parse(&source);
}


void Converter::convertToXML(std::istream& istr, std::ostream& ostr, int options)
{
    Tarvo::XML::XMLWriter writer(ostr, options);
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    parser.initialize(&writer);

    Tarvo::XML::InputSource source(istr);
    parser.parse(&source);
}

} } // namespace Tarvo::FastInfoset
