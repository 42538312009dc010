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


/// What convertToXML converts with: an XML writer fed by a parser.
struct XMLConversion
{
    XMLConversion(std::ostream& ostr, int options):
        writer(ostr, options), parser(DocumentVocabulary::VOC_VECTOR), options(options)
    {
        parser.initialize(&writer);
    }

    void setOutputStream(std::ostream& ostr) { writer.setOutputStream(ostr); }

    Tarvo::XML::XMLWriter writer;
    FastInfosetParser     parser;
    int                   options;
};

/// The objects a conversion on this thread ran with, kept for its next one:
/// they cost several times what a small document costs to convert, and kept
/// ones give the same bytes. Only those of a conversion that ran to its end
/// are kept; a nested conversion, or one after the thread's end (from a
/// static's destructor), makes its own.
template <class T>
class Kept
{
public:
    /// The kept object, or null.
    static std::unique_ptr<T> take()
    {
        if (gone()) return nullptr;
        return std::move(slot().ptrKept);
    }

    static void give(std::unique_ptr<T> ptrKept)
    {
        if (gone() || slot().ptrKept) return;
        // Kept, it must not hold on to the caller's stream, which may go.
        ptrKept->setOutputStream(slot().nowhere);
        slot().ptrKept = std::move(ptrKept);
    }

private:
    struct Slot
    {
        std::ostream       nowhere{nullptr}; // the stream of what is kept: outlives it
        std::unique_ptr<T> ptrKept;
        ~Slot()
        {
            ptrKept.reset();
            gone() = true;
        }
    };

    static Slot& slot()
    {
        thread_local Slot s;
        return s;
    }

    static bool& gone()
    {
        thread_local bool g = false; // constant: there at any time of the thread
        return g;
    }
};

} // namespace


void Converter::convertToFIS(std::istream& istr, std::ostream& ostr, int maxIndexedStringLength, int options)
{
    if (maxIndexedStringLength < 0)
        throw Tarvo::InvalidArgumentException("The longest indexed string length must not be negative");

    const bool declaration = (options & XML_DECLARATION) != 0;
    const bool typed = (options & TYPED_VALUES) != 0;
    std::unique_ptr<ConvertingWriter> ptrWriter = Kept<ConvertingWriter>::take();
    if (ptrWriter)
        ptrWriter->prepare(ostr, declaration, typed);
    else
        ptrWriter.reset(new ConvertingWriter(ostr, declaration, typed));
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
    Kept<ConvertingWriter>::give(std::move(ptrWriter));
}


void Converter::convertToXML(std::istream& istr, std::ostream& ostr, int options)
{
    std::unique_ptr<XMLConversion> ptrConversion = Kept<XMLConversion>::take();
    if (ptrConversion && ptrConversion->options == options)
        ptrConversion->setOutputStream(ostr);
    else
        ptrConversion.reset(new XMLConversion(ostr, options));

    Tarvo::XML::InputSource source(istr);
    ptrConversion->parser.parse(&source);
    Kept<XMLConversion>::give(std::move(ptrConversion));
}

} } // namespace Tarvo::FastInfoset
