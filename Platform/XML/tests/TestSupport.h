#ifndef Tarvo_XML_TestSupport_INCLUDED
#define Tarvo_XML_TestSupport_INCLUDED

#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/DTDHandler.h"
#include "Tarvo/XML/DeclHandler.h"
#include "Tarvo/XML/LexicalHandler.h"
#include "Tarvo/XML/XMLReader.h"
#include "Foundation/tests/TestSupport.h"
#include <gtest/gtest.h>
#include <string>

namespace Tarvo {
namespace XML {
namespace XMLTest {

// Foundation's test helpers serve the tests of every platform library.
using ::Tarvo::Test::expectThrowWithMessage;
using ::Tarvo::Test::TemporaryDirectory;

/// Records every event it receives as one line of text, so that whole event
/// sequences compare as strings. Adjacent character data (inside or outside
/// CDATA) is coalesced into one line, since readers may split it anywhere.
///
///   start {uri}local qname [{uri}local qname="value" ...]    end {uri}local qname
///   chars "text"   map prefix=uri   unmap prefix   pi target "data"   comment "text"
///   dtd name pub sys   enddtd   cdata   endcdata   notation name pub sys
///   unparsed name pub sys notation   skipped name   ientity name "value"   xentity name pub sys
/// A null identifier is written "-".
class EventLog: public ContentHandler, public LexicalHandler, public DTDHandler, public DeclHandler
{
public:
    EventLog();

    /// Makes the log every handler of reader.
    void attach(XMLReader& reader);

    /// The lines so far, each ending in a newline.
    const std::string& text();
    void clear();
    /// Number of events (lines) so far.
    std::size_t count();

    void setDocumentLocator(const Locator* pLocator) override;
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

    void notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId) override;
    void unparsedEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId,
                            const XMLString& notationName) override;

    void internalEntityDecl(const XMLString& name, const XMLString& value) override;
    void externalEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId) override;

    const Locator* locator() const { return _pLocator; }
    /// Line and column of the locator at the last startElement ("line:column").
    const std::string& lastPosition() const { return _lastPosition; }

private:
    void line(const std::string& text);
    void flushText();

    std::string    _log;
    std::string    _text;
    bool           _hasText;
    std::size_t    _count;
    const Locator* _pLocator;
    std::string    _lastPosition;
};

/// The first line where two logs differ, with its number, for a readable failure.
std::string firstDifference(const std::string& expected, const std::string& actual);

/// The path of a file in the shared data, or empty when the shared data is missing.
std::string sharedPath(const std::string& name);

std::string readFile(const std::string& path);

} } } // namespace Tarvo::XML::XMLTest

#endif
