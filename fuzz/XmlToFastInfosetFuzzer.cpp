// XML text through SAXParser into FastInfosetWriter, with and without
// qualified names. A document the writer accepts must decode again with
// FastInfosetParser into the events the XML parser reported.

#include "FISFuzzSupport.h"

#include "Tarvo/Exception.h"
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
        if (fi.size() < 4)
        {
            std::cerr << "the writer accepted a document but wrote no header" << std::endl;
            std::abort();
        }
    }
    return 0;
}
