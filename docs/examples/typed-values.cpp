// Typed values: numbers, booleans and octets stored in binary by the writer,
// received as what they are by a FISContentHandler, and as their text by any
// other handler (here through Converter to XML text).
#include "Tarvo/FastInfoset/Converter.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/UUID.h"
#include "Tarvo/XML/DefaultHandler.h"

#include <iostream>
#include <sstream>
#include <string>

/// Lists the typed values it receives, with their types.
class TypedValues: public Tarvo::XML::DefaultHandler<Tarvo::FastInfoset::FISContentHandler>
{
public:
    // Public because main reads the collected text after the parse and compares it, byte for byte,
    // with the expected lines.
    std::ostringstream out;

    // The overload that runs names the type in the output, so the 42 that main writes becomes "int
    // 42" only if it arrives as an int.
    void encodedData(int value) override { out << "int " << value << "\n"; }
    void encodedData(double value) override { out << "double " << value << "\n"; }
    void encodedData(bool value) override { out << "bool " << (value ? "true" : "false") << "\n"; }
    // Prints the count and not the octets, which need not be printable; the three that main writes
    // give "3 octets".
    void binaryData(const char*, unsigned long length) override { out << length << " octets\n"; }
    // The document built in main holds no short, long long, float or UUID, so a line from this
    // overload or the three after it would make the final comparison fail.
    void encodedData(short value) override { out << "short " << value << "\n"; }
    void encodedData(long long value) override { out << "long " << value << "\n"; }
    void encodedData(float value) override { out << "float " << value << "\n"; }
    void encodedData(const Tarvo::UUID& value) override { out << "uuid " << value.toString() << "\n"; }

    // The text is the length characters beginning at ch + start, so the string is built from both
    // numbers and does not rely on a terminating null.
    void characters(const char ch[], int start, int length) override
    {
        out << "text " << std::string(ch + start, static_cast<std::size_t>(length)) << "\n";
    }
};

int main()
{
    using namespace Tarvo::FastInfoset;

    // The writer gets a scope of its own, so it is already destroyed when fi.str() is taken.
    std::ostringstream fi;
    {
        FastInfosetWriter writer(fi);
        writer.startDocument();
        writer.startElement("", "reading", "reading");
        writer.startElement("", "count", "count");
        // The type of the literal matters: 42 is an int, 21.5 a double and true a bool, and the
        // check at the end expects those type names back.
        writer.encodedData(42);
        writer.endElement("", "count", "count");
        writer.startElement("", "celsius", "celsius");
        writer.encodedData(21.5);
        writer.endElement("", "celsius", "celsius");
        writer.startElement("", "valid", "valid");
        writer.encodedData(true);
        writer.endElement("", "valid", "valid");
        writer.startElement("", "raw", "raw");
        // The length is passed separately and leaves out the null that ends the literal. In base64
        // these three octets are AQID, the text that the check looks for in the XML.
        writer.binaryData("\x01\x02\x03", 3);
        writer.endElement("", "raw", "raw");
        writer.endElement("", "reading", "reading");
        writer.endDocument();
    }
    // One named copy serves both readers and keeps the memory behind data() alive during the
    // parse.
    const std::string document = fi.str();

    TypedValues typed;
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    parser.setContentHandler(&typed);
    parser.parseMemoryNP(document.data(), document.size());

    std::istringstream in(document);
    std::ostringstream xml;
    Converter::convertToXML(in, xml, 0);

    std::cout << typed.out.str() << xml.str() << "\n";
    return typed.out.str() == "int 42\ndouble 21.5\nbool true\n3 octets\n"
                   && xml.str().find("<count>42</count>") != std::string::npos
                   && xml.str().find("<raw>AQID</raw>") != std::string::npos
               ? 0
               : 1;
}
