// FastInfosetParser's features and limits: namespace declarations as xmlns
// attributes on request, a limit on element nesting, and external
// vocabularies that are never fetched unless the application says so.
#include "Tarvo/FastInfoset/Converter.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/Exception.h"
#include "Tarvo/XML/SAXException.h"
#include "Tarvo/XML/XMLReader.h"
#include "Tarvo/XML/XMLWriter.h"

#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string fastInfoset(const std::string& xml)
{
    std::istringstream in(xml);
    std::ostringstream fi;
    Tarvo::FastInfoset::Converter::convertToFIS(in, fi, 16, 0);
    return fi.str();
}

} // namespace

int main()
{
    using namespace Tarvo::FastInfoset;
    using Tarvo::XML::XMLReader;

    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    // Namespace processing is always on; asking to turn it off says so.
    try
    {
        parser.setFeature(XMLReader::FEATURE_NAMESPACES, false);
        return 1;
    }
    catch (const Tarvo::XML::SAXNotSupportedException& exc)
    {
        std::cout << "namespaces: " << exc.displayText() << "\n";
    }
    // Namespace declarations also as xmlns attributes of their elements.
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);

    // Nesting deeper than the limit (DEFAULT_MAX_ELEMENT_DEPTH by default)
    // fails at once, whatever memory is left.
    parser.setMaxElementDepth(3);
    std::cout << "load external vocabularies: " << std::boolalpha << parser.getLoadExternalVocabularies() << "\n";

    const std::string shallow = fastInfoset("<a xmlns='urn:x'><b><c/></b></a>");
    const std::string deep = fastInfoset("<a><b><c><d/></c></b></a>");

    std::ostringstream xml;
    Tarvo::XML::XMLWriter writer(xml, 0);
    parser.initialize(&writer);
    parser.parseMemoryNP(shallow.data(), shallow.size());
    std::cout << xml.str() << "\n";
    try
    {
        parser.parseMemoryNP(deep.data(), deep.size());
        return 1;
    }
    catch (const Tarvo::Exception& exc)
    {
        std::cout << "too deep: " << exc.displayText() << "\n";
    }
    return 0;
}
