#ifndef Tarvo_XML_WhitespaceFilter_INCLUDED
#define Tarvo_XML_WhitespaceFilter_INCLUDED

#include "Tarvo/XML/XMLFilterImpl.h"

namespace Tarvo {
namespace XML {

/// A filter that drops character data made only of white space (space, tab,
/// CR, LF) between two pieces of markup, and ignorable white space. Text that
/// holds anything else passes whole, its white space included; so does the
/// content of CDATA sections. Every other event passes unchanged.
///
/// White space is held back only until the next event shows whether it stands
/// alone, so memory does not grow with the document.
class WhitespaceFilter: public XMLFilterImpl
{
public:
    WhitespaceFilter();
    explicit WhitespaceFilter(XMLReader* pParent);
    ~WhitespaceFilter() override;

    void startDocument() override;
    void endDocument() override;
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes) override;
    void endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname) override;
    void characters(const XMLChar ch[], int start, int length) override;
    void ignorableWhitespace(const XMLChar ch[], int start, int length) override;
    void processingInstruction(const XMLString& target, const XMLString& data) override;
    void startPrefixMapping(const XMLString& prefix, const XMLString& uri) override;
    void endPrefixMapping(const XMLString& prefix) override;
    void skippedEntity(const XMLString& name) override;
    void startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId) override;
    void endDTD() override;
    void startEntity(const XMLString& name) override;
    void endEntity(const XMLString& name) override;
    void startCDATA() override;
    void endCDATA() override;
    void comment(const XMLChar ch[], int start, int length) override;

protected:
    void setupParse() override;

private:
    /// Ends the current run of text at a piece of markup: white space alone is dropped.
    void endText();

    XMLString _whitespace; // white space of the current run, held back
    bool      _inText;     // the current run holds more than white space: pass it on directly
    bool      _inCDATA;
};

} } // namespace Tarvo::XML

#endif
