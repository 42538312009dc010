// XML text through SAXParser into XMLWriter, in the three namespace settings,
// from memory and from a stream. What the writer accepted must read again:
// XMLWriter promises well-formed output or an exception.

#include "FuzzSupport.h"

#include "Tarvo/Exception.h"
#include "Tarvo/XML/InputSource.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"
#include "Tarvo/XML/XMLWriter.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

using Tarvo::XML::SAXParser;
using Tarvo::XML::XMLReader;
using Tarvo::XML::XMLWriter;

namespace {

struct Setting
{
    bool namespaces;
    bool prefixes;
};

const Setting SETTINGS[] = {{true, false}, {true, true}, {false, false}};

void configure(SAXParser& parser, const Setting& s)
{
    parser.setFeature(XMLReader::FEATURE_NAMESPACES, s.namespaces);
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, s.prefixes);
}

// Parses data into a writer; true with the written text when both accepted it.
bool rewrite(const char* data, std::size_t size, const Setting& s, bool fromStream, int options, std::string& out)
{
    std::ostringstream ostr;
    XMLWriter writer(ostr, options);
    SAXParser parser;
    configure(parser, s);
    parser.setContentHandler(&writer);
    parser.setDTDHandler(&writer);
    parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Tarvo::XML::LexicalHandler*>(&writer));
    try
    {
        if (fromStream)
        {
            std::istringstream istr(std::string(data, size));
            Tarvo::XML::InputSource source(istr);
            parser.parse(&source);
        }
        else
        {
            parser.parseMemoryNP(data, size);
        }
    }
    catch (const Tarvo::Exception& e)
    {
        Tarvo::Fuzz::refused(e);
        return false;
    }
    out = ostr.str();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    int round = 0;
    for (const Setting& s : SETTINGS)
    {
        // The handlers that only look come first: every string of every event.
        Tarvo::Fuzz::TouchingHandler sink;
        {
            SAXParser parser;
            configure(parser, s);
            parser.setContentHandler(&sink);
            parser.setDTDHandler(&sink);
            parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Tarvo::XML::LexicalHandler*>(&sink));
            try { parser.parseMemoryNP(text, size); }
            catch (const Tarvo::Exception& e) { Tarvo::Fuzz::refused(e); }
        }
        std::string written;
        // Indentation grows with the square of the nesting depth, so deep
        // inputs are pretty-printed only while they are small.
        const bool pretty = round == 1 && size <= 4096;
        const int options = pretty ? XMLWriter::WRITE_XML_DECLARATION | XMLWriter::PRETTY_PRINT : 0;
        if (!rewrite(text, size, s, round == 2, options, written))
        {
            ++round;
            continue;
        }
        // A reference to an entity whose declaration was not read (it sits in
        // an external DTD or parameter entity, which the parser never loads)
        // is written back as a reference that nothing declares.
        std::string again;
        if (sink.skippedEntities == 0 && !rewrite(written.data(), written.size(), s, false, 0, again))
        {
            std::cerr << "XMLWriter wrote text that does not read again:\n" << written << std::endl;
            std::abort();
        }
        ++round;
    }
    return 0;
}
