// A Fast Infoset document through FastInfosetParser: from memory and from a
// stream, namespace prefixes on and off, into a typed (FISContentHandler) and
// a plain content handler. Both input paths must report the same events, and
// so must the general readers alone, without the byte-level fast paths.

#include "FISFuzzSupport.h"
#include "ParserPaths.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/XML/InputSource.h"
#include "Tarvo/XML/XMLReader.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

using Tarvo::FastInfoset::DocumentVocabulary;
using Tarvo::FastInfoset::FastInfosetParser;
using Tarvo::XML::XMLReader;

namespace {

// Parses and returns the handler's checksum and event count, or "refused".
template <class Handler>
std::string parse(const char* data, std::size_t size, bool prefixes, bool fromStream, bool fastPaths = true)
{
    Handler handler;
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    Tarvo::FastInfoset::ParserPaths::setFastPaths(parser, fastPaths);
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, prefixes);
    parser.setContentHandler(&handler);
    parser.setDTDHandler(&handler);
    parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Tarvo::XML::LexicalHandler*>(&handler));
    // A small limit, so that inputs of fuzzing size reach it.
    parser.setMaxElementDepth(200);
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
        return "refused";
    }
    return std::to_string(handler.checksum) + "/" + std::to_string(handler.events);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* doc = reinterpret_cast<const char*>(data);
    for (bool prefixes : {true, false})
    {
        const std::string fromMemory = parse<Tarvo::Fuzz::TouchingFISHandler>(doc, size, prefixes, false);
        const std::string fromStream = parse<Tarvo::Fuzz::TouchingFISHandler>(doc, size, prefixes, true);
        if (fromMemory != fromStream)
        {
            std::cerr << "memory and stream parses differ: " << fromMemory << " vs " << fromStream << std::endl;
            std::abort();
        }
        const std::string general = parse<Tarvo::Fuzz::TouchingFISHandler>(doc, size, prefixes, false, false);
        if (fromMemory != general)
        {
            std::cerr << "fast paths and general readers differ: " << fromMemory << " vs " << general << std::endl;
            std::abort();
        }
        parse<Tarvo::Fuzz::TouchingHandler>(doc, size, prefixes, false);
    }
    return 0;
}
