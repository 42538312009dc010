/*
 * Collects SAX events as a text listing held in memory, with a forwarding handler that hides the
 * typed callbacks from a parser. Lexical and DTD events go to the recorder itself; content events
 * reach it directly or through the object plain() returns, and both ways end in the same stream.
 * Comments between startDTD and endDTD are held back or dropped, as _listDTDComments says.
 */
#include "EventRecorder.h"

namespace Tarvo {
namespace FastInfoset {
namespace Test {

/// Forwards the content events of a plain handler to the recorder.
class EventRecorder::Plain: public Tarvo::XML::ContentHandler
{
public:
    explicit Plain(EventRecorder& r): _r(r) {}
    void setDocumentLocator(const Tarvo::XML::Locator*) override {}
    void startDocument() override { _r.startDocument(); }
    void endDocument() override { _r.endDocument(); }
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override
    {
        _r.startElement(uri, localName, qname, attributes);
    }
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override
    {
        _r.endElement(uri, localName, qname);
    }
    void characters(const char ch[], int start, int length) override { _r.characters(ch, start, length); }
    void ignorableWhitespace(const char ch[], int start, int length) override { _r.characters(ch, start, length); }
    void processingInstruction(const std::string& target, const std::string& data) override
    {
        _r.processingInstruction(target, data);
    }
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override
    {
        _r.startPrefixMapping(prefix, uri);
    }
    void endPrefixMapping(const std::string& prefix) override { _r.endPrefixMapping(prefix); }
    void skippedEntity(const std::string& name) override { _r.skippedEntity(name); }

private:
    EventRecorder& _r;
};


// Plain only stores the reference, so it may be given a recorder still under construction.
EventRecorder::EventRecorder():
    Tarvo::Tools::EventListing(stream, nullptr),
    _dtdDepth(0),
    _listDTDComments(false),
    _pPlain(new Plain(*this))
{
}


// Plain is complete here, as the unique_ptr needs in order to delete it; the header only declares
// the class.
EventRecorder::~EventRecorder()
{
}


// The recorder keeps ownership, so the pointer is good only while the recorder lives.
Tarvo::XML::ContentHandler* EventRecorder::plain()
{
    return _pPlain.get();
}


void EventRecorder::startDTD(const std::string& name, const std::string& publicId, const std::string& systemId)
{
    ++_dtdDepth;
    EventListing::startDTD(name, publicId, systemId);
}


void EventRecorder::endDTD()
{
    EventListing::endDTD();
    if (_dtdDepth > 0) --_dtdDepth;
    if (_dtdDepth > 0) return;
    // Listed once the DTD is over, where our writer puts them.
    for (const std::string& text: _dtdComments)
        EventListing::comment(text.data(), 0, static_cast<int>(text.size()));
    _dtdComments.clear();
}


void EventRecorder::comment(const char ch[], int start, int length)
{
    if (_dtdDepth > 0)
    {
        // Copied, because ch belongs to the caller and the text is listed only in endDTD.
        if (_listDTDComments) _dtdComments.emplace_back(ch + start, static_cast<std::size_t>(length));
        return;
    }
    EventListing::comment(ch, start, length);
}

} } } // namespace Tarvo::FastInfoset::Test
