#ifndef Tarvo_Wrenlet_XmlContentHandler_INCLUDED
#define Tarvo_Wrenlet_XmlContentHandler_INCLUDED

#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/XML/ContentHandler.h"

#include <cstddef>
#include <stack>
#include <string>
#include <vector>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

/// Builds the in-memory tree of a document from SAX events, for the
/// deserializer to walk. Text made only of white space is kept in an element
/// without child elements (it is the value of a string) and dropped from an
/// element with child elements (it is indentation).
///
/// The tree is limited in depth (MAX_DEPTH) and in the bytes of text it holds
/// (setMaxTextSize): a namespace URI declared once is copied into every
/// element in its scope, so a small document could otherwise build a huge
/// tree. Past a limit the handler throws Tarvo::Remoting::DeserializerException.
/// One document at a time, one thread at a time.
class XmlContentHandler: public Tarvo::XML::ContentHandler
{
public:
    /// One parsed element.
    struct Entry
    {
        std::string                _name;         ///< local name, or the qualified name when there is no local name
        std::string                _value;        ///< character data directly inside, in document order
        Tarvo::XML::AttributesImpl _attributes;
        std::string                _namespaceURI; ///< stored, not consulted
        std::vector<Entry>         _children;
    };

    /// Element nesting the tree accepts; SOAP messages are far flatter.
    static const int MAX_DEPTH = 256;

    XmlContentHandler();

    void setDocumentLocator(const Tarvo::XML::Locator* pLocator) override;
    void startDocument() override;
    void endDocument() override;
    void startElement(const Tarvo::XML::XMLString& uri, const Tarvo::XML::XMLString& localName,
                      const Tarvo::XML::XMLString& qname, const Tarvo::XML::Attributes& attributes) override;
    void endElement(const Tarvo::XML::XMLString& uri, const Tarvo::XML::XMLString& localName,
                    const Tarvo::XML::XMLString& qname) override;
    void characters(const Tarvo::XML::XMLChar ch[], int start, int length) override;
    void ignorableWhitespace(const Tarvo::XML::XMLChar ch[], int start, int length) override;
    void processingInstruction(const Tarvo::XML::XMLString& target, const Tarvo::XML::XMLString& data) override;
    void startPrefixMapping(const Tarvo::XML::XMLString& prefix, const Tarvo::XML::XMLString& uri) override;
    void endPrefixMapping(const Tarvo::XML::XMLString& prefix) override;
    void skippedEntity(const Tarvo::XML::XMLString& name) override;
    ~XmlContentHandler() override;

    /// The document entry: its single child is the document element.
    Entry& getData();

    /// Bytes of names, values and namespace URIs (of elements and attributes)
    /// that one tree may hold; 0 means no limit.
    void setMaxTextSize(std::size_t maxTextSize);
    std::size_t getMaxTextSize() const;

private:
    void account(std::size_t bytes);
    void recycle(Entry& entry);

    Entry              _document;
    std::stack<Entry*, std::vector<Entry*>> _stack; // open entries; only the top one's children grow
    std::vector<Entry> _spares;   // the last tree's entries, emptied: their strings and vectors keep their memory
    std::size_t        _maxTextSize;
    std::size_t        _textSize;
};

} } } // namespace Tarvo::Remoting::Wrenlet

#endif
