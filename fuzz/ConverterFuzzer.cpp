// A Fast Infoset document through Converter::convertToXML, compact and
// pretty-printed. What it converts must read as XML text again, unless the
// document held entity references that nothing declares, no element at all,
// a local name that is empty or holds a colon, or a document type
// declaration (whose identifiers XMLWriter writes unchecked):
// FastInfosetParser accepts such documents and XMLWriter then writes a text
// that no XML parser reads (reported).

#include "FISFuzzSupport.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/Converter.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

using Tarvo::FastInfoset::Converter;

namespace {

// A rough test: empty or with a colon cannot be a local name.
bool isLocalName(const std::string& name)
{
    return !name.empty() && name.find(':') == std::string::npos;
}

class Counter: public Tarvo::Fuzz::TouchingHandler
{
public:
    std::size_t elements = 0;
    std::size_t unnamed = 0;
    std::size_t doctypes = 0;
    void startDTD(const std::string& name, const std::string& publicId, const std::string& systemId) override
    {
        Tarvo::Fuzz::TouchingHandler::startDTD(name, publicId, systemId);
        ++doctypes;
    }
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override
    {
        Tarvo::Fuzz::TouchingHandler::startElement(uri, localName, qname, attributes);
        ++elements;
        if (!isLocalName(localName))
            ++unnamed;
        for (int i = 0; i < attributes.getLength(); ++i)
            if (!isLocalName(attributes.getLocalName(i)))
                ++unnamed;
    }
};

// Whether the converted text can be expected to read as XML.
bool expectReadable(const std::string& doc)
{
    Counter handler;
    Tarvo::FastInfoset::FastInfosetParser parser(Tarvo::FastInfoset::DocumentVocabulary::VOC_VECTOR);
    parser.setContentHandler(&handler);
    parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Tarvo::XML::LexicalHandler*>(&handler));
    try { parser.parseMemoryNP(doc.data(), doc.size()); }
    catch (const Tarvo::Exception&) {}
    return handler.skippedEntities == 0 && handler.elements > 0 && handler.unnamed == 0 && handler.doctypes == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string doc(reinterpret_cast<const char*>(data), size);
    // Pretty printing indents by depth, so deep documents are printed compact only.
    for (int options : {0, 3})
    {
        if (options != 0 && size > 4096)
            continue;
        std::istringstream in(doc);
        std::ostringstream out;
        try
        {
            Converter::convertToXML(in, out, options);
        }
        catch (const Tarvo::Exception& e)
        {
            Tarvo::Fuzz::refused(e);
            continue;
        }
        const std::string xml = out.str();
        Tarvo::Fuzz::TouchingHandler sink;
        Tarvo::XML::SAXParser parser;
        parser.setContentHandler(&sink);
        try
        {
            parser.parseString(xml);
        }
        catch (const Tarvo::Exception& e)
        {
            if (expectReadable(doc))
            {
                std::cerr << "convertToXML wrote text that does not read: " << e.displayText() << "\n" << xml << std::endl;
                std::abort();
            }
        }
    }
    return 0;
}
