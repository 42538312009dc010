#include "Tarvo/Remoting/Wrenlet/Serializer.h"

#include "Tarvo/Base64Encoder.h"
#include "Tarvo/Bugcheck.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/NumberFormatter.h"
#include "Tarvo/Remoting/Wrenlet/Transport.h"
#include "Tarvo/XML/XMLWriter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

const std::string Serializer::SOAPNAMESPACE("http://schemas.xmlsoap.org/soap/envelope/");
const std::string Serializer::SOAPENCODINGNAMESPACE("http://schemas.xmlsoap.org/soap/encoding/");
const std::string Serializer::SOAPPREFIX("soap");
const std::string Serializer::SOAPBODY("Body");
const std::string Serializer::SOAPHEADER("Header");
const std::string Serializer::EMPTYSTRING;
const Tarvo::XML::AttributesImpl Serializer::EMPTYATTRIBUTES;
const std::string Serializer::VAL_TRUE("true");
const std::string Serializer::VAL_FALSE("false");
const std::string Serializer::ENVELOPE("Envelope");
const std::string Serializer::FAULT("Fault");
const std::string Serializer::ENCODINGSTYLE("encodingStyle");
const std::string Serializer::FAULTCODE("faultcode");
const std::string Serializer::FAULTCODESERVER("soap:Server");
const std::string Serializer::FAULTCODECLIENT("soap:Client");
const std::string Serializer::FAULTSTRING("faultstring");
const std::string Serializer::REPLY("Response");

namespace {

// Pretty printing indents the output; neither form writes an XML declaration.
const int PRETTY_OPTIONS = Tarvo::XML::XMLWriter::PRETTY_PRINT;
const int PLAIN_OPTIONS = 0;

void writeText(Tarvo::XML::ContentHandler& writer, const std::string& text)
{
    writer.characters(text.data(), 0, static_cast<int>(text.size()));
}

// An exception's text may hold anything (a file name in another encoding, a
// terminal escape); the fault must still be written, so what XML cannot hold
// becomes U+FFFD instead of failing the reply after its header has gone out.
std::string faultText(const std::string& text)
{
    return Tarvo::XML::XMLWriter::replaceNonXMLCharacters(text);
}

bool plainByte(unsigned char c)
{
    return c < 0x80 && (c >= 0x20 || c == '\t' || c == '\n' || c == '\r');
}

// Whether text is ASCII that XML holds as it is; anything else is checked
// and, where XML cannot hold it, replaced by faultText(). The writer would
// refuse such text in the middle of a message, after its start has gone out.
bool plainText(const std::string& text)
{
    // Eight bytes at a time, for the long texts: a word without a byte at
    // or above 0x80, nor one below 0x20, is plain as it stands; a word that
    // has one is judged byte by byte (white space is plain, too).
    const std::uint64_t highBits = 0x8080808080808080ull;
    const std::uint64_t spaces = 0x2020202020202020ull;
    const char* p = text.data();
    const char* const end = p + text.size();
    for (; end - p >= 8; p += 8)
    {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        // With no high bit set, a borrow marks exactly the bytes below 0x20.
        if (((word | (word - spaces)) & highBits) == 0)
            continue;
        for (int i = 0; i < 8; ++i)
        {
            if (!plainByte(static_cast<unsigned char>(p[i])))
                return false;
        }
    }
    for (; p != end; ++p)
    {
        if (!plainByte(static_cast<unsigned char>(*p)))
            return false;
    }
    return true;
}

// The number formatter writes "inf" and "nan", which no reader of XML Schema
// numbers (ours included) accepts; these are the forms that every one reads.
template <class F>
std::string formatFloat(F value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    return Tarvo::NumberFormatter::format(value);
}

std::string base64Text(const char* data, std::size_t size)
{
    std::ostringstream text;
    {
        Tarvo::Base64Encoder encoder(text);
        if (size > 0)
            encoder.write(data, static_cast<std::streamsize>(size));
        encoder.close();
    }
    return text.str();
}

/// What a Fast Infoset writer writes to: passes its blocks on to the
/// message's stream until detach(). A writer given up in the middle of a
/// message (its call threw) writes its last block when it is destroyed, and
/// by then the message's stream may be gone; detached, that block is dropped.
class ForwardingStream: public std::ostream
{
public:
    ForwardingStream(): std::ostream(&_buf) {}

    void attach(std::ostream& ostr) { _buf.pTarget = &ostr; }
    void detach() { _buf.pTarget = nullptr; }

private:
    struct Buf: public std::streambuf
    {
        std::ostream* pTarget = nullptr; // not owned

        int_type overflow(int_type c) override
        {
            if (pTarget && !traits_type::eq_int_type(c, traits_type::eof()))
                pTarget->put(traits_type::to_char_type(c));
            return traits_type::not_eof(c);
        }

        std::streamsize xsputn(const char* s, std::streamsize n) override
        {
            if (pTarget)
                pTarget->write(s, n);
            return n;
        }

        // The serializer flushes the message's stream itself, once, at its end.
        int sync() override { return 0; }
    };

    Buf _buf;
};

} // namespace

Serializer::DelayedElement::DelayedElement(const std::string& aName, const std::string& aNamespaceURI,
                                           const std::string& aValue, bool aSimple):
    name(aName), namespaceURI(aNamespaceURI), value(aValue), simple(aSimple), childIndex(-1)
{
}

Serializer::DelayedElement::DelayedElement(const std::string& aName, const std::string& aNamespaceURI,
                                           const std::string& aValue, bool aSimple,
                                           const std::map<std::string, std::string>& anAttributeNames):
    name(aName), namespaceURI(aNamespaceURI), value(aValue), simple(aSimple), attributeNames(anAttributeNames),
    childIndex(-1)
{
}

Serializer::Serializer(bool soapMode, bool prettyPrint, bool faultInBody):
    _soapMode(soapMode), _prettyPrint(prettyPrint), _faultInBody(faultInBody), _pHandler(nullptr),
    _fastInfoset(false), _binaryValue(false)
{
    initialState();
}

Serializer::~Serializer()
{
    // The Fast Infoset writer completes its last byte on the way out, into
    // the stream it writes to: it goes first.
    _ptrFIWriter.reset();
}

void Serializer::setFaultInBody(bool faultInBody)
{
    _faultInBody = faultInBody;
}

bool Serializer::getFaultInBody() const
{
    return _faultInBody;
}

void Serializer::setFastInfoset(bool fastInfoset)
{
    _fastInfoset = fastInfoset;
}

void Serializer::initialState()
{
    releaseWriter();
    _attr.clear();
    _headers.clear();
    if (_ptrRoot)
        _ptrSpareRoot = _ptrRoot;
    _ptrRoot.reset();
    while (!_elemStack.empty())
        _elemStack.pop();
    _depth = 0;
    _ptrDummy.reset();
    _pStartElement = &Serializer::handleStartElementImpl;
    _pStartComplex = &Serializer::handleStartElementComplexImpl;
    _pEndComplex = &Serializer::handleEndElementComplexImpl;
    _rootWritten = false;
    _faultWritten = false;
    _pOstr = nullptr;
}

void Serializer::resetImpl()
{
    initialState();
}

void Serializer::setOutputStreamImpl(std::ostream& ostr)
{
    _pOstr = &ostr;
    if (_fastInfoset)
    {
        releaseWriter();
        if (!_ptrFIStream)
            _ptrFIStream.reset(new ForwardingStream);
        ForwardingStream& forward = static_cast<ForwardingStream&>(*_ptrFIStream);
        forward.attach(ostr);
        // The writer is kept from message to message: it starts each document
        // with the tables it started the first one with, as a new one would,
        // and drops what a message cut short left behind.
        if (_ptrFIWriter)
            _ptrFIWriter->reset();
        else
            _ptrFIWriter.reset(new Tarvo::FastInfoset::FastInfosetWriter(forward));
        _pHandler = _ptrFIWriter.get();
        return;
    }
    // A writer starting over keeps its memory: making one per message costs
    // more than a small message.
    if (!_ptrWriter)
        _ptrWriter = std::move(_ptrSpareWriter);
    if (_ptrWriter)
        _ptrWriter->setOutputStream(ostr);
    else
        _ptrWriter.reset(new Tarvo::XML::XMLWriter(ostr, _prettyPrint ? PRETTY_OPTIONS : PLAIN_OPTIONS));
    _pHandler = _ptrWriter.get();
}

void Serializer::releaseWriter()
{
    if (_ptrWriter)
        _ptrSpareWriter = std::move(_ptrWriter);
    if (_ptrFIStream)
        static_cast<ForwardingStream&>(*_ptrFIStream).detach();
    _pHandler = nullptr;
}

std::string Serializer::attributeText(const std::string& value) const
{
    // An attribute holds text only: binary octets go in as base64.
    return _binaryValue ? base64Text(value.data(), value.size()) : value;
}

void Serializer::writeValue(const std::string& value, bool binary)
{
    if (value.empty())
        return;
    if (binary)
        _ptrFIWriter->binaryData(value.data(), static_cast<unsigned long>(value.size()));
    else
        writeText(*_pHandler, value);
}

// Announces an attribute of the element about to start. The value comes later, through an ordinary
// serialize call with the same name. For example, pushing "id", starting "item" and serializing
// "id" as 7 in direct mode gives an item element with id="7", not an id child.
void Serializer::pushAttribute(const std::string& namespaceURI, const std::string& name)
{
    // Plain documents carry no namespaces, and their reader matches attributes
    // by name alone: a prefixed attribute would never be found again.
    _attr[name] = _soapMode ? namespaceURI : EMPTYSTRING;
}

void Serializer::serializeRequestStart(const std::string& name)
{
    serializeMethodStart(name);
}

void Serializer::serializeRequestEnd(const std::string& name)
{
    serializeMethodEnd(name);
}

void Serializer::serializeReplyStart(const std::string& name)
{
    serializeMethodStart(name);
}

void Serializer::serializeReplyEnd(const std::string& name)
{
    serializeMethodEnd(name);
}

void Serializer::serializeComplexTypeStart(const std::string& name)
{
    (this->*_pStartComplex)(name);
}

void Serializer::serializeComplexTypeEnd(const std::string& name)
{
    (this->*_pEndComplex)(name);
}

// The cast makes this a number: the value 65 is written as "65", whereas the char overload writes
// "A".
void Serializer::serialize(const std::string& name, signed char value)
{
    serializeData(name, Tarvo::NumberFormatter::format(static_cast<int>(value)));
}

void Serializer::serialize(const std::string& name, unsigned char value)
{
    serializeData(name, Tarvo::NumberFormatter::format(static_cast<int>(value)));
}

void Serializer::serialize(const std::string& name, short value)
{
    serializeData(name, Tarvo::NumberFormatter::format(static_cast<int>(value)));
}

void Serializer::serialize(const std::string& name, unsigned short value)
{
    serializeData(name, Tarvo::NumberFormatter::format(static_cast<int>(value)));
}

void Serializer::serialize(const std::string& name, int value)
{
    serializeData(name, Tarvo::NumberFormatter::format(value));
}

void Serializer::serialize(const std::string& name, unsigned int value)
{
    serializeData(name, Tarvo::NumberFormatter::format(value));
}

void Serializer::serialize(const std::string& name, long value)
{
    serializeData(name, Tarvo::NumberFormatter::format(value));
}

void Serializer::serialize(const std::string& name, unsigned long value)
{
    serializeData(name, Tarvo::NumberFormatter::format(value));
}

void Serializer::serialize(const std::string& name, long long value)
{
    serializeData(name, Tarvo::NumberFormatter::format(value));
}

void Serializer::serialize(const std::string& name, unsigned long long value)
{
    serializeData(name, Tarvo::NumberFormatter::format(value));
}

void Serializer::serialize(const std::string& name, bool value)
{
    serializeData(name, value ? VAL_TRUE : VAL_FALSE);
}

void Serializer::serialize(const std::string& name, float value)
{
    serializeData(name, formatFloat(value));
}

void Serializer::serialize(const std::string& name, double value)
{
    serializeData(name, formatFloat(value));
}

void Serializer::serialize(const std::string& name, char value)
{
    serializeText(name, std::string(1, value));
}

void Serializer::serialize(const std::string& name, const char* value)
{
    tarvo_check_ptr(value);
    serializeText(name, std::string(value));
}

void Serializer::serialize(const std::string& name, const std::string& value)
{
    serializeText(name, value);
}

void Serializer::serializeText(const std::string& name, const std::string& value)
{
    if (plainText(value))
        serializeData(name, value);
    else
        serializeData(name, faultText(value));
}

void Serializer::serialize(const std::string& name, const std::vector<char>& value)
{
    if (_fastInfoset)
    {
        // Raw octets with the base64 algorithm, never base64 text.
        struct Binary
        {
            bool& flag;
            explicit Binary(bool& f): flag(f) { flag = true; }
            ~Binary() { flag = false; }
        } binary(_binaryValue);
        serializeData(name, std::string(value.begin(), value.end()));
        return;
    }
    serializeData(name, base64Text(value.data(), value.size()));
}

// A vector has no wrapping element and no written length: its elements just follow one another
// under the names they are serialized with.
void Serializer::serializeVectorBegin(const std::string&, unsigned)
{
}

void Serializer::serializeVectorEnd(const std::string&)
{
}

// A null value is expressed by leaving the element out.
void Serializer::serializeNullElement(const std::string&)
{
}

void Serializer::serializeData(const std::string& name, const std::string& text)
{
    (this->*_pStartElement)(name, text);
}

// Returns a reference to the property's own string, or to the shared empty one outside SOAP mode
// or when no namespace is set.
const std::string& Serializer::elementNamespace() const
{
    if (_soapMode)
    {
        if (const std::string* pNamespace = findProperty(PROP_NAMESPACE))
            return *pNamespace;
    }
    return EMPTYSTRING;
}

void Serializer::createSoapEnvelope()
{
    // The last message's envelope, emptied, keeps its memory for this one.
    if (_ptrSpareRoot)
    {
        _ptrRoot = _ptrSpareRoot;
        _ptrSpareRoot.reset();
        // Each field is set again, since anything left from the last message would be written into
        // this one.
        DelayedElement& root = *_ptrRoot;
        root.name = ENVELOPE;
        root.namespaceURI = SOAPNAMESPACE;
        root.value.clear();
        root.simple = false;
        root.attributes.clear();
        root.attributeNames.clear();
        root.children.clear();
        root.childIndex = -1;
    }
    else
        _ptrRoot = new DelayedElement(ENVELOPE, SOAPNAMESPACE, EMPTYSTRING, false);
    _ptrRoot->attributes.addAttribute(SOAPNAMESPACE, EMPTYSTRING, ENCODINGSTYLE, EMPTYSTRING, SOAPENCODINGNAMESPACE);
    _elemStack.push(_ptrRoot.get());
    // Moves the header names out of the property stack into _headers, so that they apply to this
    // message only. Parameters with these names go into the SOAP Header instead of the Body.
    while (hasProperty(PROP_HEADER))
    {
        _headers.insert(getProperty(PROP_HEADER));
        popProperty(PROP_HEADER);
    }
}

void Serializer::serializeMethodStart(const std::string& name)
{
    tarvo_assert_dbg(_pHandler);
    if (_soapMode)
    {
        createSoapEnvelope();
        // The root's children vector is complete before Body is pushed, so the
        // pointer to Body stays valid.
        if (!_headers.empty())
            _ptrRoot->children.push_back(DelayedElement(SOAPHEADER, SOAPNAMESPACE, EMPTYSTRING, false));
        _ptrRoot->children.push_back(DelayedElement(SOAPBODY, SOAPNAMESPACE, EMPTYSTRING, false));
        _ptrRoot->childIndex = static_cast<int>(_ptrRoot->children.size()) - 1;
        _elemStack.push(&_ptrRoot->children.back());
        if (_headers.empty())
            writeRoot();
    }
    else
    {
        writeRoot();
    }
    serializeComplexTypeStart(name);
}

// Finishes the message in a fixed order: the root if it is still in memory, then the method
// element, the enclosing elements, the flush, and last the release of writer and stream.
void Serializer::serializeMethodEnd(const std::string& name)
{
    // Still unwritten when no body parameter followed the headers. Writing it also switches the
    // handlers, so the method element is then closed by the direct one.
    if (!_rootWritten)
        writeRoot();
    serializeComplexTypeEnd(name);
    closeXML();
    if (_pOstr)
        _pOstr->flush();
    _pOstr = nullptr;
    releaseWriter();
}

void Serializer::closeXML()
{
    tarvo_assert_dbg(_pHandler);
    if (_soapMode)
    {
        _pHandler->endElement(SOAPNAMESPACE, SOAPBODY, SOAPBODY);
        _pHandler->endElement(SOAPNAMESPACE, ENVELOPE, ENVELOPE);
        _pHandler->endPrefixMapping(SOAPPREFIX);
    }
    _pHandler->endDocument();
}

// Delayed mode

void Serializer::handleStartElementImpl(const std::string& name, const std::string& value)
{
    tarvo_assert_dbg(_pHandler);
    tarvo_assert(!_elemStack.empty());
    DelayedElement* pElem = _elemStack.top();
    auto it = pElem->attributeNames.find(name);
    if (it != pElem->attributeNames.end())
    {
        pElem->attributes.addAttribute(it->second, name, EMPTYSTRING, EMPTYSTRING, attributeText(value));
        pElem->attributeNames.erase(it);
        return;
    }
    if (checkHeadersStart(name))
    {
        handleStartElementXml(name, value);
        return;
    }
    pElem = _elemStack.top();
    pElem->children.push_back(DelayedElement(name, elementNamespace(), value, true));
    pElem->children.back().binary = _binaryValue;
    pElem->childIndex = static_cast<int>(pElem->children.size()) - 1;
}

// Adds a nested element to the tree and makes it the target of what follows. It takes over the
// announced attributes, so _attr is empty for the next element.
void Serializer::handleStartElementComplexImpl(const std::string& name)
{
    if (checkHeadersStart(name))
    {
        handleStartElementComplexXml(name);
        return;
    }
    tarvo_assert(!_elemStack.empty());
    ++_depth;
    DelayedElement* pElem = _elemStack.top();
    pElem->children.push_back(DelayedElement(name, elementNamespace(), EMPTYSTRING, false, _attr));
    _attr.clear();
    pElem->childIndex = static_cast<int>(pElem->children.size()) - 1;
    // The pointer stays valid because children are added only to the element on top of the stack,
    // and this one's siblings can follow only after it has been popped.
    _elemStack.push(&pElem->children.back());
}

void Serializer::handleEndElementComplexImpl(const std::string& name)
{
    tarvo_assert(!_elemStack.empty());
    DelayedElement* pElem = _elemStack.top();
    tarvo_assert_dbg(name == pElem->name);
    (void) pElem;
    _elemStack.pop();
    --_depth;
    checkHeadersEnd(name);
}

// Decides, before an element is added, whether it belongs to the Header. Returns true when it
// wrote the root, in which case the caller must pass the element to the direct handler. Headers
// must therefore come before the body parameters: one that arrives later is written into the body
// like any other element.
bool Serializer::checkHeadersStart(const std::string& name)
{
    // Depth 1 means directly inside the method element. A nested field that shares a header's name
    // is deeper and stays where it is.
    if (_depth != 1 || !_soapMode || _headers.empty())
        return false;
    if (_headers.find(name) == _headers.end())
    {
        // The first parameter of the body: the head is complete.
        _elemStack.pop();
        writeRoot();
        return true;
    }
    // Three entries are Envelope, Body and method element, so this is the first header and the
    // Header element goes on top. For later headers it is already there, making four.
    if (_elemStack.size() == 3)
        _elemStack.push(&_ptrRoot->children.front());
    return false;
}

// Runs after a complex element has been popped, and writes the root as soon as the last header is
// complete.
void Serializer::checkHeadersEnd(const std::string& name)
{
    if (_depth != 1 || !_soapMode)
        return;
    bool wasEmpty = _headers.empty();
    _headers.erase(name);
    // Only complex headers get here. A simple one has no end call and keeps its name in the set,
    // so the root then waits for the first body parameter or for serializeMethodEnd.
    if (!wasEmpty && _headers.empty())
    {
        _elemStack.pop();
        writeRoot();
    }
}

void Serializer::writeRoot()
{
    tarvo_assert_dbg(_pHandler);
    _pHandler->startDocument();
    if (_soapMode)
        _pHandler->startPrefixMapping(SOAPPREFIX, SOAPNAMESPACE);
    if (_ptrRoot)
    {
        const DelayedElement& root = *_ptrRoot;
        _pHandler->startElement(root.namespaceURI, root.name, root.name, root.attributes);
        for (std::size_t i = 0; i < root.children.size(); ++i)
            write(root.children[i], i + 1 < root.children.size());
    }
    _pStartElement = &Serializer::handleStartElementXml;
    _pStartComplex = &Serializer::handleStartElementComplexXml;
    _pEndComplex = &Serializer::handleEndElementComplexXml;
    _rootWritten = true;
}

void Serializer::write(const DelayedElement& element, bool close)
{
    _pHandler->startElement(element.namespaceURI, element.name, EMPTYSTRING, element.attributes);
    writeValue(element.value, element.binary);
    for (const DelayedElement& child : element.children)
        write(child, close);
    if (close)
        _pHandler->endElement(element.namespaceURI, element.name, EMPTYSTRING);
}

// Direct mode

void Serializer::releaseHeld()
{
    if (!_ptrDummy)
        return;
    const DelayedElement& held = *_ptrDummy;
    if (!held.name.empty())
        _pHandler->startElement(held.namespaceURI, held.name, EMPTYSTRING, held.attributes);
    writeValue(held.value, held.binary);
    if (held.simple && !held.name.empty())
        _pHandler->endElement(held.namespaceURI, held.name, EMPTYSTRING);
    _ptrDummy.reset();
}

void Serializer::handleStartElementXml(const std::string& name, const std::string& value)
{
    tarvo_assert_dbg(_pHandler);
    if (_ptrDummy)
    {
        auto it = _ptrDummy->attributeNames.find(name);
        if (it != _ptrDummy->attributeNames.end())
        {
            _ptrDummy->attributes.addAttribute(it->second, name, EMPTYSTRING, EMPTYSTRING, attributeText(value));
            _ptrDummy->attributeNames.erase(it);
            if (_ptrDummy->attributeNames.empty())
                releaseHeld();
            return;
        }
        releaseHeld();
    }
    const std::string& ns = elementNamespace();
    if (_attr.empty())
    {
        if (!name.empty())
            _pHandler->startElement(ns, name, EMPTYSTRING, EMPTYATTRIBUTES);
        writeValue(value, _binaryValue);
        if (!name.empty())
            _pHandler->endElement(ns, name, EMPTYSTRING);
    }
    else
    {
        _ptrDummy = new DelayedElement(name, ns, value, true, _attr);
        _ptrDummy->binary = _binaryValue;
        _attr.clear();
    }
}

void Serializer::handleStartElementComplexXml(const std::string& name)
{
    tarvo_assert_dbg(_pHandler);
    releaseHeld();
    const std::string& ns = elementNamespace();
    if (_attr.empty())
    {
        _pHandler->startElement(ns, name, EMPTYSTRING, EMPTYATTRIBUTES);
    }
    else
    {
        _ptrDummy = new DelayedElement(name, ns, EMPTYSTRING, false, _attr);
        _attr.clear();
    }
}

void Serializer::handleEndElementComplexXml(const std::string& name)
{
    tarvo_assert_dbg(_attr.empty());
    tarvo_assert_dbg(_pHandler);
    releaseHeld();
    _pHandler->endElement(elementNamespace(), name, EMPTYSTRING);
}

// Error documents

void Serializer::serializeError(std::ostream& ostr, const std::string&, Tarvo::Exception& exc)
{
    setOutputStream(ostr);
    Tarvo::XML::ContentHandler& writer = *_pHandler;
    // Readers of Fast Infoset all look for the fault inside Body.
    const bool faultInBody = _faultInBody || _fastInfoset;
    writer.startDocument();
    if (_soapMode)
    {
        Tarvo::XML::AttributesImpl attributes;
        attributes.addAttribute(SOAPNAMESPACE, EMPTYSTRING, ENCODINGSTYLE, EMPTYSTRING, SOAPENCODINGNAMESPACE);
        writer.startPrefixMapping(SOAPPREFIX, SOAPNAMESPACE);
        writer.startElement(SOAPNAMESPACE, ENVELOPE, ENVELOPE, attributes);
        if (faultInBody)
            writer.startElement(SOAPNAMESPACE, SOAPBODY, EMPTYSTRING, EMPTYATTRIBUTES);
        writer.startElement(SOAPNAMESPACE, FAULT, EMPTYSTRING, EMPTYATTRIBUTES);
        writer.startElement(EMPTYSTRING, EMPTYSTRING, FAULTCODE, EMPTYATTRIBUTES);
        // The default form always says Server, as its peers expect.
        writeText(writer, faultInBody && hasProperty(PROP_REQUEST_FAULT) ? FAULTCODECLIENT : FAULTCODESERVER);
        writer.endElement(EMPTYSTRING, EMPTYSTRING, FAULTCODE);
        writer.startElement(EMPTYSTRING, EMPTYSTRING, FAULTSTRING, EMPTYATTRIBUTES);
        writeText(writer, faultText(exc.displayText()));
        writer.endElement(EMPTYSTRING, EMPTYSTRING, FAULTSTRING);
        writer.endElement(SOAPNAMESPACE, FAULT, EMPTYSTRING);
        if (faultInBody)
            writer.endElement(SOAPNAMESPACE, SOAPBODY, EMPTYSTRING);
        writer.endElement(SOAPNAMESPACE, ENVELOPE, ENVELOPE);
        writer.endPrefixMapping(SOAPPREFIX);
    }
    else
    {
        writer.startElement(EMPTYSTRING, EMPTYSTRING, Transport::EXCEPTION_TAG, EMPTYATTRIBUTES);
        writer.startElement(EMPTYSTRING, EMPTYSTRING, Transport::TYPE_TAG, EMPTYATTRIBUTES);
        writeText(writer, faultText(exc.className()));
        writer.endElement(EMPTYSTRING, EMPTYSTRING, Transport::TYPE_TAG);
        writer.startElement(EMPTYSTRING, EMPTYSTRING, Transport::MESSAGE_TAG, EMPTYATTRIBUTES);
        writeText(writer, faultText(exc.displayText()));
        writer.endElement(EMPTYSTRING, EMPTYSTRING, Transport::MESSAGE_TAG);
        writer.endElement(EMPTYSTRING, EMPTYSTRING, Transport::EXCEPTION_TAG);
    }
    writer.endDocument();
    releaseWriter();
    _pOstr = nullptr;
    _faultWritten = true;
}

} } } // namespace Tarvo::Remoting::Wrenlet
