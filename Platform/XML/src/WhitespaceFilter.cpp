/*
 * Drops runs of character data that consist only of white space and passes other events on through
 * XMLFilterImpl. White space is held in _whitespace until the run shows what it is: the first
 * other character sends it on, while a tag, comment or similar boundary discards it through
 * endText(). _inText and _inCDATA mark the states in which characters pass straight through.
 */
#include "Tarvo/XML/WhitespaceFilter.h"

namespace Tarvo {
namespace XML {

namespace {

// An empty range counts as white space, so a zero-length chunk leaves the state unchanged.
bool isWhitespace(const XMLChar* p, const XMLChar* end)
{
    for (; p != end; ++p)
    {
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            return false;
    }
    return true;
}

} // namespace

WhitespaceFilter::WhitespaceFilter(): WhitespaceFilter(nullptr)
{
}

WhitespaceFilter::WhitespaceFilter(XMLReader* pParent): XMLFilterImpl(pParent), _inText(false), _inCDATA(false)
{
}

WhitespaceFilter::~WhitespaceFilter()
{
}

void WhitespaceFilter::setupParse()
{
    // Clears what a parse that stopped midway may have left, before the base class connects this
    // filter to its parent.
    _whitespace.clear();
    _inText  = false;
    _inCDATA = false;
    XMLFilterImpl::setupParse();
}

void WhitespaceFilter::endText()
{
    // Any white space still held here had no text after it, so it is lost.
    _whitespace.clear();
    _inText = false;
}

void WhitespaceFilter::characters(const XMLChar ch[], int start, int length)
{
    // Once a run has text, later white space in it is kept, even as a separate chunk.
    if (_inText || _inCDATA)
    {
        XMLFilterImpl::characters(ch, start, length);
        return;
    }
    const XMLChar* begin = ch + start;
    if (isWhitespace(begin, begin + length))
    {
        // Copied, because the run may span several calls and ch belongs to the caller.
        _whitespace.append(begin, static_cast<std::size_t>(length));
        return;
    }
    _inText = true;
    if (!_whitespace.empty())
    {
        // Held white space goes first to keep document order: chunks "\n", "  " and "a" arrive
        // downstream as "\n  " and then "a".
        XMLFilterImpl::characters(_whitespace.data(), 0, static_cast<int>(_whitespace.size()));
        _whitespace.clear();
    }
    XMLFilterImpl::characters(ch, start, length);
}

void WhitespaceFilter::ignorableWhitespace(const XMLChar[], int, int)
{
}

void WhitespaceFilter::startDocument()
{
    endText();
    XMLFilterImpl::startDocument();
}

void WhitespaceFilter::endDocument()
{
    endText();
    XMLFilterImpl::endDocument();
}

void WhitespaceFilter::startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                                    const Attributes& attributes)
{
    endText();
    XMLFilterImpl::startElement(uri, localName, qname, attributes);
}

void WhitespaceFilter::endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname)
{
    endText();
    XMLFilterImpl::endElement(uri, localName, qname);
}

void WhitespaceFilter::processingInstruction(const XMLString& target, const XMLString& data)
{
    endText();
    XMLFilterImpl::processingInstruction(target, data);
}

void WhitespaceFilter::startPrefixMapping(const XMLString& prefix, const XMLString& uri)
{
    endText();
    XMLFilterImpl::startPrefixMapping(prefix, uri);
}

void WhitespaceFilter::endPrefixMapping(const XMLString& prefix)
{
    endText();
    XMLFilterImpl::endPrefixMapping(prefix);
}

void WhitespaceFilter::skippedEntity(const XMLString& name)
{
    // An unexpanded reference stands for content: white space beside it is kept.
    if (!_inText && !_inCDATA)
    {
        if (!_whitespace.empty())
            XMLFilterImpl::characters(_whitespace.data(), 0, static_cast<int>(_whitespace.size()));
        _whitespace.clear();
        _inText = true;
    }
    XMLFilterImpl::skippedEntity(name);
}

void WhitespaceFilter::startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId)
{
    endText();
    XMLFilterImpl::startDTD(name, publicId, systemId);
}

void WhitespaceFilter::endDTD()
{
    endText();
    XMLFilterImpl::endDTD();
}

void WhitespaceFilter::startEntity(const XMLString& name)
{
    // No endText() here or in endEntity(): a text run continues across entity boundaries.
    XMLFilterImpl::startEntity(name);
}

void WhitespaceFilter::endEntity(const XMLString& name)
{
    XMLFilterImpl::endEntity(name);
}

void WhitespaceFilter::startCDATA()
{
    endText();
    // Set after endText(), so that white space inside the section is forwarded at once.
    _inCDATA = true;
    XMLFilterImpl::startCDATA();
}

void WhitespaceFilter::endCDATA()
{
    _inCDATA = false;
    XMLFilterImpl::endCDATA();
}

void WhitespaceFilter::comment(const XMLChar ch[], int start, int length)
{
    endText();
    XMLFilterImpl::comment(ch, start, length);
}

} } // namespace Tarvo::XML
