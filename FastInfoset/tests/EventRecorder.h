#ifndef Tarvo_FastInfoset_EventRecorder_INCLUDED
#define Tarvo_FastInfoset_EventRecorder_INCLUDED

#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/DTDHandler.h"
#include "Tarvo/XML/LexicalHandler.h"

#include <string>
#include <utility>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

class FastInfosetParser;

namespace Test {

/// Writes the event listing of ../shared/fi-vectors (see its README) from
/// SAX events: one line per event, text between two other events joined into
/// one T line, namespace declarations and attributes sorted under their
/// element, typed values as X lines. The DTD, CDATA boundaries, notations and
/// unparsed entities are not listed.
///
/// As a FISContentHandler it receives typed values as such; plain() is the
/// same recorder seen as a plain content handler, which gets their text.
class EventRecorder: public FISContentHandler,
                     public Tarvo::XML::LexicalHandler,
                     public Tarvo::XML::DTDHandler
{
public:
    EventRecorder();
    ~EventRecorder() override;

    /// The listing so far.
    const std::string& listing() const { return _listing; }
    void clear();

    /// Attributes the parser read with an encoding algorithm are listed with
    /// their values (ALG[n] ...), as in the typed vector. Null: as text.
    void setParser(const FastInfosetParser* pParser) { _pParser = pParser; }

    /// Comments reported inside the DTD are dropped (false, the vectors'
    /// choice) or listed after it (true, where our writer puts them).
    void setListDTDComments(bool list) { _listDTDComments = list; }

    /// This recorder as a handler without typed callbacks.
    Tarvo::XML::ContentHandler* plain();

    // ContentHandler
    void setDocumentLocator(const Tarvo::XML::Locator*) override {}
    void startDocument() override;
    void endDocument() override;
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override;
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override;
    void characters(const char ch[], int start, int length) override;
    void ignorableWhitespace(const char ch[], int start, int length) override;
    void processingInstruction(const std::string& target, const std::string& data) override;
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override;
    void endPrefixMapping(const std::string&) override {}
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
    void startDTD(const std::string&, const std::string&, const std::string&) override;
    void endDTD() override;
    void startEntity(const std::string&) override {}
    void endEntity(const std::string&) override {}
    void startCDATA() override {}
    void endCDATA() override {}
    void comment(const char ch[], int start, int length) override;

    // DTDHandler
    void notationDecl(const std::string&, const std::string*, const std::string*) override {}
    void unparsedEntityDecl(const std::string&, const std::string*, const std::string&, const std::string&) override {}

    /// A string quoted as in the listings.
    static std::string quote(const std::string& text);
    /// Java's text of a float or double value.
    static std::string javaNumber(double value, bool isFloat);

private:
    class Plain;

    void flush();
    void typed(const char* kind, const std::string& value);
    std::string typedAttribute(unsigned int algorithm, const std::string& text) const;
    static std::string expandedName(const std::string& uri, const std::string& localName);

    std::string _listing;
    std::string _text;
    std::string _typedKind;   // kind of the X line being collected; empty when none
    std::string _typedValues;
    std::vector<std::pair<std::string, std::string>> _prefixes;
    std::vector<std::string> _dtdComments;
    bool _inDTD;
    bool _listDTDComments;
    const FastInfosetParser* _pParser;
    Plain* _pPlain;
};

} } } // namespace Tarvo::FastInfoset::Test

#endif
