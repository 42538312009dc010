#include "Tarvo/FastInfoset/Converter.h"

#include "TypedValues.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/XML/InputSource.h"
#include "Tarvo/XML/LexicalHandler.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/WhitespaceFilter.h"
#include "Tarvo/XML/XMLWriter.h"

#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <unordered_set>

namespace Tarvo {
namespace FastInfoset {

namespace {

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

    /// Set up for another conversion, after one that ran to its end: as a
    /// new writer with these settings would be.
    void prepare(std::ostream& ostr, bool writeXMLDeclaration, bool typed)
    {
        setOutputStream(ostr);
        setWriteXMLDeclaration(writeXMLDeclaration);
        _typed = typed;
        setAttributeValueHook(typed);
        _seenText.clear();
        _seenValues.clear();
    }

    /// The writer for a conversion on this thread: the one its last
    /// conversion left, or a new one. A writer costs several times what a
    /// small document costs to write; a kept one writes the same bytes.
    static std::unique_ptr<ConvertingWriter> take(std::ostream& ostr, bool writeXMLDeclaration, bool typed)
    {
        std::unique_ptr<ConvertingWriter> ptrWriter;
        if (!_spareGone) ptrWriter = std::move(_spare.ptrWriter);
        if (ptrWriter)
            ptrWriter->prepare(ostr, writeXMLDeclaration, typed);
        else
            ptrWriter.reset(new ConvertingWriter(ostr, writeXMLDeclaration, typed));
        return ptrWriter;
    }

    /// Keeps the writer of a conversion that ran to its end for the next
    /// one on this thread; one that failed is dropped with what it held.
    static void give(std::unique_ptr<ConvertingWriter> ptrWriter)
    {
        if (_spareGone || _spare.ptrWriter) return;
        // Kept, it must not hold on to the caller's stream, which may go.
        ptrWriter->setOutputStream(_spare.nowhere);
        _spare.ptrWriter = std::move(ptrWriter);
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

    // The thread's writer between conversions; _spareGone tells a
    // conversion after the thread's end (from a static's destructor) to
    // keep nothing.
    struct Spare
    {
        std::ostream                      nowhere{nullptr}; // a kept writer's stream: outlives it
        std::unique_ptr<ConvertingWriter> ptrWriter;
        ~Spare()
        {
            ptrWriter.reset();
            _spareGone = true;
        }
    };
    static thread_local Spare _spare;
    static thread_local bool  _spareGone;
};

thread_local ConvertingWriter::Spare ConvertingWriter::_spare;
thread_local bool                    ConvertingWriter::_spareGone = false;

} // namespace


void Converter::convertToFIS(std::istream& istr, std::ostream& ostr, int maxIndexedStringLength, int options)
{
    if (maxIndexedStringLength < 0)
        throw Tarvo::InvalidArgumentException("The longest indexed string length must not be negative");

    std::unique_ptr<ConvertingWriter> ptrWriter =
        ConvertingWriter::take(ostr, (options & XML_DECLARATION) != 0, (options & TYPED_VALUES) != 0);
    ConvertingWriter& writer = *ptrWriter;
    writer.setMaxIndexedStringLength(static_cast<std::uint32_t>(maxIndexedStringLength));

    Tarvo::XML::SAXParser parser;
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true); // namespaces are on by default
    // The filter only where it is asked for: most conversions have no use for it.
    std::optional<Tarvo::XML::WhitespaceFilter> filter;
    if (options & (STRIP_WHITESPACE | FILTER_WHITESPACE))
        filter.emplace(&parser);
    Tarvo::XML::XMLReader& reader = filter ? static_cast<Tarvo::XML::XMLReader&>(*filter)
                                           : static_cast<Tarvo::XML::XMLReader&>(parser);
    reader.setContentHandler(&writer);
    reader.setDTDHandler(&writer);
    reader.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                       static_cast<void*>(static_cast<Tarvo::XML::LexicalHandler*>(&writer)));

    Tarvo::XML::InputSource source(istr);
    reader.parse(&source);
    ConvertingWriter::give(std::move(ptrWriter));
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
