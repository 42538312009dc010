// Writing Fast Infoset from SAX calls with FastInfosetWriter, and reading it
// with FastInfosetParser into a handler of our own.
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/XML/Attributes.h"
#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/DefaultHandler.h"

#include <iostream>
#include <sstream>
#include <string>

/// Prints each element with its attributes and text.
class Printer: public Tarvo::XML::DefaultHandler<>
{
public:
    std::ostringstream out;

    // Gathers the element and its attributes on one line, such as "start {urn:example:notes}note
    // lang=en". The third parameter, the qualified name, is unnamed because the output uses only
    // the URI and the local name.
    void startElement(const std::string& uri, const std::string& localName, const std::string&,
                      const Tarvo::XML::Attributes& attributes) override
    {
        out << "start {" << uri << "}" << localName;
        for (int i = 0; i < attributes.getLength(); ++i)
            out << " " << attributes.getLocalName(i) << "=" << attributes.getValue(i);
        out << "\n";
    }
    void endElement(const std::string&, const std::string& localName, const std::string&) override
    {
        out << "end " << localName << "\n";
    }
    void characters(const char ch[], int start, int length) override
    {
        out << "text " << std::string(ch + start, static_cast<std::size_t>(length)) << "\n";
    }
};

int main()
{
    using namespace Tarvo::FastInfoset;
    const std::string NS = "urn:example:notes";

    std::ostringstream fi;
    {
        FastInfosetWriter writer(fi);
        writer.startDocument();
        // The mapping comes before the element it applies to, as SAX orders these events. The
        // empty prefix makes NS the default namespace, which is why the qualified names below
        // carry no prefix.
        writer.startPrefixMapping("", NS);
        writer.startElement(NS, "notes", "notes");
        for (const char* text: {"first", "second"})
        {
            // Created anew on each pass so that each note has one lang attribute; a list kept
            // across passes would gain another with every addAttribute.
            Tarvo::XML::AttributesImpl attributes;
            // The URI is empty because a default namespace does not apply to attributes without a
            // prefix.
            attributes.addAttribute("", "lang", "lang", "CDATA", "en");
            writer.startElement(NS, "note", "note", attributes);
            writer.characters(text);
            writer.endElement(NS, "note", "note");
        }
        writer.endElement(NS, "notes", "notes");
        // Closes the mapping after the end of the element it was opened for, the reverse of the
        // order above.
        writer.endPrefixMapping("");
        writer.endDocument();
    }

    Printer printer;
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    parser.setContentHandler(&printer);
    const std::string document = fi.str();
    // The size goes along with the pointer because the document is binary and a zero byte may not
    // be taken for its end.
    parser.parseMemoryNP(document.data(), document.size());

    std::cout << document.size() << " bytes\n" << printer.out.str();
    // The expected text fixes the order of events too: each note must start, deliver its text in a
    // single piece and end before the next one starts.
    return printer.out.str() == "start {urn:example:notes}notes\n"
                                "start {urn:example:notes}note lang=en\ntext first\nend note\n"
                                "start {urn:example:notes}note lang=en\ntext second\nend note\n"
                                "end notes\n"
               ? 0
               : 1;
}
