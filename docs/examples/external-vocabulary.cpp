// An external vocabulary: tables that writer and reader agree on beforehand,
// named in the document by a URI, so that even the first occurrence of a name
// is a small index. Here the tables are those a writer built for a sample.
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/Exception.h"
#include "Tarvo/XML/XMLWriter.h"

#include <iostream>
#include <sstream>
#include <string>

namespace {

const std::string URI = "urn:sensor:1";

/// One reading, through writer.
void writeReading(Tarvo::FastInfoset::FastInfosetWriter& writer)
{
    writer.startDocument();
    writer.startElement("", "reading", "reading");
    writer.dataElement("", "sensor", "sensor", "kitchen");
    writer.dataElement("", "unit", "unit", "celsius");
    writer.endElement("", "reading", "reading");
    writer.endDocument();
}

/// One reading; with an external vocabulary, the document names it.
std::string reading(const Tarvo::FastInfoset::DocumentVocabulary* pExternal)
{
    std::ostringstream fi;
    Tarvo::FastInfoset::FastInfosetWriter writer(fi);
    if (pExternal) writer.setExternalVocabulary(URI, *pExternal);
    writeReading(writer);
    return fi.str();
}

std::string toXML(Tarvo::FastInfoset::FastInfosetParser& parser, const std::string& document)
{
    std::ostringstream xml;
    Tarvo::XML::XMLWriter writer(xml, 0);
    parser.initialize(&writer);
    parser.parseMemoryNP(document.data(), document.size());
    return xml.str();
}

} // namespace

int main()
{
    using namespace Tarvo::FastInfoset;

    // The vocabulary a writer built while writing a sample document.
    DocumentVocabulary vocabulary(DocumentVocabulary::DONT_INITIALIZE);
    {
        std::ostringstream sample;
        FastInfosetWriter writer(sample);
        writeReading(writer);
        vocabulary = writer.getDocumentVocabulary();
    }
    vocabulary.setURI(URI);

    const std::string plain = reading(nullptr);
    const std::string compact = reading(&vocabulary);
    std::cout << "without: " << plain.size() << " bytes, with the external vocabulary: " << compact.size()
              << " bytes\n";

    // A parser takes the vocabulary from its registrations only: the URI in a
    // document is never fetched unless the application allows it.
    FastInfosetParser stranger(DocumentVocabulary::VOC_VECTOR);
    try
    {
        toXML(stranger, compact);
        return 1;
    }
    catch (const Tarvo::Exception& exc)
    {
        std::cout << "unregistered: " << exc.displayText() << "\n";
    }

    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    parser.registerExternalVocabulary(URI, vocabulary);
    const std::string xml = toXML(parser, compact);
    std::cout << xml << "\n";
    return compact.size() < plain.size() && xml == toXML(parser, plain) ? 0 : 1;
}
