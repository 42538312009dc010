#ifndef Tarvo_Examples_Ignoring_INCLUDED
#define Tarvo_Examples_Ignoring_INCLUDED

// A SAX content handler (Handler: ContentHandler or FISContentHandler) that
// ignores every content event, so that the examples override only those
// they use.

#include "Tarvo/XML/ContentHandler.h"

#include <string>

template <class Handler>
class Ignoring: public Handler
{
public:
    void setDocumentLocator(const Tarvo::XML::Locator*) override {}
    void startDocument() override {}
    void endDocument() override {}
    void startElement(const std::string&, const std::string&, const std::string&,
                      const Tarvo::XML::Attributes&) override {}
    void endElement(const std::string&, const std::string&, const std::string&) override {}
    void characters(const char[], int, int) override {}
    void ignorableWhitespace(const char[], int, int) override {}
    void processingInstruction(const std::string&, const std::string&) override {}
    void startPrefixMapping(const std::string&, const std::string&) override {}
    void endPrefixMapping(const std::string&) override {}
    void skippedEntity(const std::string&) override {}
};

#endif
