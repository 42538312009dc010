// XML text through SAXParser into FastInfosetWriter, with and without
// qualified names. A document the writer accepts must decode again with
// FastInfosetParser into the events the XML parser reported.

#include "FISFuzzSupport.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

using Tarvo::FastInfoset::FastInfosetWriter;
using Tarvo::XML::SAXParser;
using Tarvo::XML::XMLReader;

namespace {

// The element structure, attributes and text (coalesced) of a document, one
// line each: what both readers must agree on.
class Listing: public Tarvo::Fuzz::TouchingHandler
{
public:
    std::string text;

    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override
    {
        Tarvo::Fuzz::TouchingHandler::startElement(uri, localName, qname, attributes);
        flush();
        text += "(" + uri + " " + localName + "\n";
        for (int i = 0; i < attributes.getLength(); ++i)
            text += "A" + attributes.getURI(i) + " " + attributes.getLocalName(i) + "=" + attributes.getValue(i) + "\n";
    }
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override
    {
        Tarvo::Fuzz::TouchingHandler::endElement(uri, localName, qname);
        flush();
        text += ")\n";
    }
    void characters(const char ch[], int start, int length) override
    {
        touchChars(ch, start, length);
        _pending.append(ch + start, static_cast<std::size_t>(length));
    }
    void endDocument() override { flush(); }

private:
    void flush()
    {
        if (!_pending.empty())
            text += "-" + _pending + "\n";
        _pending.clear();
    }
    std::string _pending;
};

// Encodes the text; true with the document when parser and writer accepted it.
bool encode(const char* data, std::size_t size, bool prefixes, bool declaration, std::string& fi)
{
    std::ostringstream out;
    FastInfosetWriter writer(out, declaration, Tarvo::FastInfoset::DocumentVocabulary::VOC_HASH);
    SAXParser parser;
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, prefixes);
    parser.setContentHandler(&writer);
    parser.setDTDHandler(&writer);
    parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Tarvo::XML::LexicalHandler*>(&writer));
    try
    {
        parser.parseMemoryNP(data, size);
    }
    catch (const Tarvo::Exception& e)
    {
        Tarvo::Fuzz::refused(e);
        return false;
    }
    fi = out.str();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    for (bool prefixes : {false, true})
    {
        std::string fi;
        if (!encode(text, size, prefixes, prefixes, fi))
            continue;

        Listing fromXml;
        SAXParser xmlParser;
        xmlParser.setContentHandler(&fromXml);
        xmlParser.parseMemoryNP(text, size); // accepted a moment ago

        Listing fromFi;
        Tarvo::FastInfoset::FastInfosetParser fiParser(Tarvo::FastInfoset::DocumentVocabulary::VOC_VECTOR);
        fiParser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, prefixes);
        fiParser.setContentHandler(&fromFi);
        // The writer has no depth limit; the text cannot nest deeper than its length.
        fiParser.setMaxElementDepth(size + 1);
        try
        {
            fiParser.parseMemoryNP(fi.data(), fi.size());
        }
        catch (const Tarvo::Exception& e)
        {
            std::cerr << "FastInfosetWriter wrote a document FastInfosetParser refuses: " << e.displayText() << std::endl;
            std::abort();
        }
        if (fromXml.text != fromFi.text)
        {
            std::cerr << "the decoded document differs from the XML text:\n" << fromXml.text << "---\n"
                      << fromFi.text << std::endl;
            std::abort();
        }
    }
    return 0;
}
