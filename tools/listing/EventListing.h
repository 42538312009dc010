#ifndef Tarvo_Tools_EventListing_INCLUDED
#define Tarvo_Tools_EventListing_INCLUDED

#include "Tarvo/FastInfoset/DecodingAlgorithm.h"
#include "Tarvo/FastInfoset/EncodingAlgorithm.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/XML/DTDHandler.h"
#include "Tarvo/XML/LexicalHandler.h"

#include <ostream>
#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {
class FastInfosetParser;
}
namespace Tools {

/// Writes a document's SAX events as a listing, one line per event, so that
/// two documents can be compared with diff: the format of the peer vectors'
/// .events files. Text between two other events becomes one T line, the
/// namespace declarations and attributes of an element are sorted under it,
/// typed values become X lines (attributes with an algorithm: ALG[n] with the
/// values); the DTD and CDATA boundaries are not listed.
///
/// Lines go to the stream as the events arrive, so memory does not grow with
/// the document. The stream and the parser are not owned.
class EventListing: public Tarvo::FastInfoset::FISContentHandler,
                    public Tarvo::XML::LexicalHandler,
                    public Tarvo::XML::DTDHandler
{
public:
    /// pParser, when not null, tells which attributes were stored with an
    /// encoding algorithm; they are listed with their values.
    EventListing(std::ostream& ostr, const Tarvo::FastInfoset::FastInfosetParser* pParser);
    ~EventListing() override;

    /// Changes the parser asked about attribute algorithms; null: none.
    void setParser(const Tarvo::FastInfoset::FastInfosetParser* pParser) { _pParser = pParser; }

    // ContentHandler
    void setDocumentLocator(const Tarvo::XML::Locator* pLocator) override;
    void startDocument() override;
    void endDocument() override;
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override;
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override;
    void characters(const char ch[], int start, int length) override;
    void ignorableWhitespace(const char ch[], int start, int length) override;
    void processingInstruction(const std::string& target, const std::string& data) override;
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override;
    void endPrefixMapping(const std::string& prefix) override;
    void skippedEntity(const std::string& name) override;

    // FISContentHandler
    void binaryData(const char* data, unsigned long length) override;
    void encodedData(short value) override;
    void encodedData(int value) override;
    void encodedData(long long value) override;
    void encodedData(bool value) override;
    void encodedData(float value) override;
    void encodedData(double value) override;
    void encodedData(const Tarvo::UUID& value) override;

    // LexicalHandler
    void startDTD(const std::string& name, const std::string& publicId, const std::string& systemId) override;
    void endDTD() override;
    void startEntity(const std::string& name) override;
    void endEntity(const std::string& name) override;
    void startCDATA() override;
    void endCDATA() override;
    void comment(const char ch[], int start, int length) override;

    // DTDHandler
    void notationDecl(const std::string& name, const std::string* publicId, const std::string* systemId) override;
    void unparsedEntityDecl(const std::string& name, const std::string* publicId, const std::string& systemId,
                            const std::string& notationName) override;

    /// text between double quotes, with \\ \" \n \r \t and \u00XX escapes.
    static void appendQuoted(std::string& out, const std::string& text);
    /// The text Java gives a float or double value ("1.0", "1.4E-45", "NaN").
    static std::string javaNumber(double value, bool isFloat);
    /// {uri}localName, or localName without a namespace.
    static std::string expandedName(const std::string& uri, const std::string& localName);

private:
    EventListing(const EventListing&) = delete;
    EventListing& operator=(const EventListing&) = delete;

    /// Ends the pending T or X line.
    void flush();
    void typedValue(const char* kind, const std::string& value);
    /// The values of an attribute the parser read with an algorithm.
    std::string typedAttribute(unsigned int algorithm, const std::string& text) const;
    void write(const std::string& line);

    std::ostream&  _ostr;
    const Tarvo::FastInfoset::FastInfosetParser* _pParser;
    std::string    _text;        // character data since the last other event
    bool           _hasText;
    const char*    _typedKind;   // kind of the X line being collected; null: none
    std::string    _typedValues;
    std::vector<std::string> _namespaceLines; // declarations for the next element
    std::vector<std::string> _lines;          // reused for sorting
    std::string    _line;
    int            _dtdDepth;    // inside the DTD nothing is listed
    Tarvo::FastInfoset::EncodingAlgorithm _encodings;
    Tarvo::FastInfoset::DecodingAlgorithm _decodings;
};

} } // namespace Tarvo::Tools

#endif
