/*
 * Builds a tree of Entry objects from SAX events, within limits on depth and text size.
 * startDocument() must come first: it empties the previous tree and puts the document entry on the
 * stack. startElement() then adds a child to the top entry and pushes it, characters() appends to
 * the top entry's value, and endElement() pops it. The finished tree is read through getData(),
 * and entries of old trees are reused through _spares.
 */
#include "Tarvo/Remoting/Wrenlet/XmlContentHandler.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/NumberFormatter.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/XML/Attributes.h"

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

namespace {

bool isWhitespace(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// A spare keeps the memory of small documents' entries; a long text's
// memory is given back rather than kept for every later document.
const std::size_t MAX_SPARES     = 1024;
const std::size_t MAX_KEPT_VALUE = 4096;

} // namespace

XmlContentHandler::XmlContentHandler(): _maxTextSize(0), _textSize(0)
{
}

XmlContentHandler::~XmlContentHandler()
{
}

XmlContentHandler::Entry& XmlContentHandler::getData()
{
    // This refers to the handler's own tree, which the next startDocument() empties.
    return _document;
}

void XmlContentHandler::setMaxTextSize(std::size_t maxTextSize)
{
    _maxTextSize = maxTextSize;
}

std::size_t XmlContentHandler::getMaxTextSize() const
{
    return _maxTextSize;
}

void XmlContentHandler::account(std::size_t bytes)
{
    _textSize += bytes;
    // A limit of 0 means none, and a total equal to the limit still passes: with 100, the 101st
    // byte throws. The total runs over the whole document until startDocument() sets it back to 0.
    if (_maxTextSize != 0 && _textSize > _maxTextSize)
        throw Tarvo::Remoting::DeserializerException("Document too large: its tree exceeds "
                                                     + Tarvo::NumberFormatter::format(_maxTextSize)
                                                     + " bytes of text");
}

void XmlContentHandler::setDocumentLocator(const Tarvo::XML::Locator*)
{
}

// Turns an entry and its subtree into spares, children first. Name, attributes and namespace may
// stay because startElement() overwrites them, but it does not reset children and value, so these
// must be emptied here. Once the spares are full, an entry stays in its list and is destroyed when
// the caller clears that list.
void XmlContentHandler::recycle(Entry& entry)
{
    if (_spares.size() >= MAX_SPARES)
        return;
    for (Entry& child : entry._children)
        recycle(child);
    entry._children.clear();
    if (entry._value.capacity() > MAX_KEPT_VALUE)
        std::string().swap(entry._value);
    else
        entry._value.clear();
    _spares.push_back(std::move(entry));
}

void XmlContentHandler::startDocument()
{
    // Making the entries of every document anew costs more than a small call.
    for (Entry& child : _document._children)
        recycle(child);
    // The document entry keeps its list's memory too.
    _document._children.clear();
    _document._name.clear();
    if (_document._value.capacity() > MAX_KEPT_VALUE)
        std::string().swap(_document._value);
    else
        _document._value.clear();
    _document._attributes.clear();
    _document._namespaceURI.clear();
    // A parse broken off by an exception leaves its open elements on the stack.
    while (!_stack.empty())
        _stack.pop();
    _textSize = 0;
    _stack.push(&_document);
}

void XmlContentHandler::endDocument()
{
    if (!_stack.empty())
        _stack.pop();
}

void XmlContentHandler::startElement(const Tarvo::XML::XMLString& uri, const Tarvo::XML::XMLString& localName,
                                     const Tarvo::XML::XMLString& qname, const Tarvo::XML::Attributes& attributes)
{
    // With MAX_DEPTH elements open the stack holds MAX_DEPTH + 1 entries, so the next element is
    // refused.
    tarvo_assert(!_stack.empty());
    // The stack holds the document entry besides the open elements.
    if (static_cast<int>(_stack.size()) > MAX_DEPTH)
        throw Tarvo::Remoting::DeserializerException("Document too deeply nested: more than "
                                                     + Tarvo::NumberFormatter::format(MAX_DEPTH) + " levels");
    std::size_t bytes = uri.size() + (localName.empty() ? qname.size() : localName.size());
    for (int i = 0; i < attributes.getLength(); ++i)
    {
        bytes += attributes.getURI(i).size() + attributes.getLocalName(i).size() + attributes.getQName(i).size()
               + attributes.getValue(i).size();
    }
    account(bytes);

    Entry* pParent = _stack.top();
    if (_spares.empty())
        pParent->_children.emplace_back();
    else
    {
        pParent->_children.push_back(std::move(_spares.back()));
        _spares.pop_back();
    }
    // The pointer stays good while the element is open: the parent's list grows only when the
    // parent is on top of the stack, and by then this element has been popped.
    Entry* pEntry = &pParent->_children.back();
    pEntry->_name = localName.empty() ? qname : localName;
    tarvo_assert_dbg(!pEntry->_name.empty());
    pEntry->_attributes = attributes;
    pEntry->_namespaceURI = uri;
    _stack.push(pEntry);
}

void XmlContentHandler::endElement(const Tarvo::XML::XMLString&, const Tarvo::XML::XMLString&,
                                   const Tarvo::XML::XMLString&)
{
    tarvo_assert(_stack.size() > 1);
    // A leaf keeps its white space, so an element holding one blank has that blank as its value.
    Entry* pEntry = _stack.top();
    // White space beside child elements is indentation, not a value.
    if (!pEntry->_children.empty() && isWhitespace(pEntry->_value))
        pEntry->_value.clear();
    _stack.pop();
}

void XmlContentHandler::characters(const Tarvo::XML::XMLChar ch[], int start, int length)
{
    tarvo_assert(!_stack.empty());
    if (length <= 0)
        return;
    // Counted before it is stored, so text beyond the limit is not appended. Text around a child
    // joins into one value: a<b/>c gives ac.
    account(static_cast<std::size_t>(length));
    _stack.top()->_value.append(ch + start, static_cast<std::size_t>(length));
}

void XmlContentHandler::ignorableWhitespace(const Tarvo::XML::XMLChar[], int, int)
{
}

void XmlContentHandler::processingInstruction(const Tarvo::XML::XMLString&, const Tarvo::XML::XMLString&)
{
}

void XmlContentHandler::startPrefixMapping(const Tarvo::XML::XMLString&, const Tarvo::XML::XMLString&)
{
}

void XmlContentHandler::endPrefixMapping(const Tarvo::XML::XMLString&)
{
}

void XmlContentHandler::skippedEntity(const Tarvo::XML::XMLString&)
{
}

} } } // namespace Tarvo::Remoting::Wrenlet
