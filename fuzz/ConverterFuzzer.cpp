// A Fast Infoset document through Converter::convertToXML, compact and
// pretty-printed. What it converts must read as XML text again, unless the
// document held entity references that nothing declares (XMLWriter writes a
// skipped entity back as a reference, which reads only where an external
// subset declares it), a name in no namespace with a colon in it (well-formed
// XML, but a namespace-aware reader takes the colon for an unbound prefix) or
// a name with a character beyond ASCII (XMLWriter takes the name characters
// of XML's fifth edition; expat those of the fourth, far fewer).

#include "FISFuzzSupport.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/Converter.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

using Tarvo::FastInfoset::Converter;

namespace {

class Counter: public Tarvo::Fuzz::TouchingHandler
{
public:
    std::size_t excused = 0; // names written as they are that expat cannot read
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override
    {
        Tarvo::Fuzz::TouchingHandler::startElement(uri, localName, qname, attributes);
        count(uri, localName, qname);
        for (int i = 0; i < attributes.getLength(); ++i)
            count(attributes.getURI(i), attributes.getLocalName(i), attributes.getQName(i));
    }

private:
    void count(const std::string& uri, const std::string& localName, const std::string& qname)
    {
        const auto beyondASCII = [](const std::string& name) {
            return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        };
        if (uri.empty() && localName.find(':') != std::string::npos)
            ++excused;
        if (beyondASCII(localName) || beyondASCII(qname))
            ++excused;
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
    return handler.skippedEntities == 0 && handler.excused == 0;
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
