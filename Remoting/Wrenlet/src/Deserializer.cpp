#include "Tarvo/Remoting/Wrenlet/Deserializer.h"

#include "InPlaceStreamBuf.h"

#include "Tarvo/Base64Decoder.h"
#include "Tarvo/Bugcheck.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/NumberFormatter.h"
#include "Tarvo/NumberParser.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/Serializer.h"
#include "Tarvo/Remoting/Wrenlet/Serializer.h"
#include "Tarvo/Remoting/Wrenlet/Transport.h"
#include "Tarvo/XML/XMLReader.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>
#include <type_traits>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

namespace {

// Beyond the bytes of the document, text in the tree can only come from
// namespace URIs copied into every element in their scope and from internal
// entities; this bounds both.
std::size_t maxTextSizeFor(std::size_t documentSize)
{
    // A document of 1000 bytes may hold 4 * 1000 + 65536 = 69536 bytes of text; the constant part
    // keeps very small documents from hitting the limit.
    return 4 * documentSize + 64 * 1024;
}

// A document's memory is kept for the next one up to this size.
const std::size_t MAX_KEPT_DOCUMENT = 64 * 1024;

// The value of each base64 character, 0xFF for every other byte.
struct Base64Values
{
    unsigned char value[256];

    Base64Values()
    {
        const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (unsigned char& v : value)
            v = 0xFF;
        for (unsigned char i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(alphabet[i])] = i;
    }
};

const Base64Values BASE64_VALUES;

// Decodes the leading groups of four alphabet characters of text into out,
// three octets each, with the white space between groups (line breaks),
// and returns how many characters it took. Base64 as writers send it (and
// as the Fast Infoset parser hands the octets of the base64 algorithm on)
// is such groups up to its last one; the decoding stream, at a group's end
// in the same state as at the start, reads the rest, and so sees padding,
// white space within a group and faults as in the whole text.
std::size_t decodeWholeGroups(const std::string& text, std::vector<char>& out)
{
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    const unsigned char* p = begin;
    out.resize(text.size() / 4 * 3);
    char* const first = out.data();
    char* q = first;
    const unsigned char* const v = BASE64_VALUES.value;
    for (;;)
    {
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
        if (end - p < 4)
            break;
        const unsigned a = v[p[0]], b = v[p[1]], c = v[p[2]], d = v[p[3]];
        if ((a | b | c | d) & 0x80)
            break;
        const unsigned bits = (a << 18) | (b << 12) | (c << 6) | d;
        q[0] = static_cast<char>(bits >> 16);
        q[1] = static_cast<char>(bits >> 8);
        q[2] = static_cast<char>(bits);
        q += 3;
        p += 4;
    }
    out.resize(static_cast<std::size_t>(q - first));
    return static_cast<std::size_t>(p - begin);
}

} // namespace

Deserializer::Deserializer(bool soapMode, std::size_t maxDocumentSize):
    _soapMode(soapMode),
    _maxDocumentSize(maxDocumentSize),
    _pRoot(nullptr),
    _fastInfoset(false),
    _pAttrOwner(nullptr),
    _pHeaderLevel(nullptr)
{
    // White space is judged per element by the handler: a run of spaces is
    // the value of a string element, but indentation beside child elements.
    _parser.setContentHandler(&_handler);
    if (!_soapMode)
    {
        _parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACES, false);
        _parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, false);
    }
}

Deserializer::~Deserializer()
{
}

void Deserializer::setMaxDocumentSize(std::size_t maxDocumentSize)
{
    _maxDocumentSize = maxDocumentSize;
}

std::size_t Deserializer::getMaxDocumentSize() const
{
    return _maxDocumentSize;
}

void Deserializer::setFastInfoset(bool fastInfoset)
{
    _fastInfoset = fastInfoset;
}

// Drops the reading position and all pending declarations, but leaves the parsed tree and the
// document text in place. The pointers are nulled together with the sets they belong to, so no
// owner or header level carries over into the next message.
void Deserializer::resetImpl()
{
    _attr.clear();
    _pAttrOwner = nullptr;
    _headers.clear();
    _pHeaderLevel = nullptr;
    // Emptied, not replaced: the stack keeps its memory for the next message.
    while (!_entries.empty())
        _entries.pop();
}

void Deserializer::setInputStreamImpl(std::istream& istr)
{
    tarvo_assert_dbg(_entries.empty());
    // The whole document is read before parsing so that an oversized one is
    // refused before any of its tree is built. The stream is then at its end,
    // so whatever follows the document element has been read and discarded.
    std::string& document = _document;
    document.clear();
    if (document.capacity() > MAX_KEPT_DOCUMENT)
        std::string().swap(document);
    const char* data = nullptr;
    std::size_t size = 0;
    if (InPlaceStreamBuf* pInPlace = dynamic_cast<InPlaceStreamBuf*>(istr.rdbuf()))
    {
        // A request body already read whole is parsed where it is.
        data = pInPlace->take(size);
        istr.setstate(std::ios::eofbit | std::ios::failbit); // as the reads below leave it
        if (size > _maxDocumentSize)
            throw Tarvo::Remoting::DeserializerException("Document exceeds the maximum size of "
                                                         + Tarvo::NumberFormatter::format(_maxDocumentSize)
                                                         + " bytes");
    }
    else
    {
        char buffer[16 * 1024];
        while (istr.read(buffer, sizeof(buffer)), istr.gcount() > 0)
        {
            std::size_t count = static_cast<std::size_t>(istr.gcount());
            if (count > _maxDocumentSize - document.size())
                throw Tarvo::Remoting::DeserializerException("Document exceeds the maximum size of "
                                                             + Tarvo::NumberFormatter::format(_maxDocumentSize)
                                                             + " bytes");
            document.append(buffer, count);
        }
        data = document.data();
        size = document.size();
    }
    _pRoot = nullptr;
    _handler.setMaxTextSize(maxTextSizeFor(size));
    if (_fastInfoset)
    {
        if (!_ptrFIParser)
        {
            // The handler is a plain SAX handler: binary values reach it as
            // base64 text, which the typed readers below decode.
            _ptrFIParser.reset(new Tarvo::FastInfoset::FastInfosetParser(
                Tarvo::FastInfoset::DocumentVocabulary::VOC_VECTOR));
            _ptrFIParser->setContentHandler(&_handler);
            _ptrFIParser->setLoadExternalVocabularies(false);
            _ptrFIParser->setMaxElementDepth(XmlContentHandler::MAX_DEPTH);
        }
        _ptrFIParser->parseMemoryNP(data, size);
    }
    else
        _parser.parseMemoryNP(data, size);
    _pRoot = &_handler.getData();
    _entries.push(Cursor(_pRoot, 0));
}

// Declares an attribute before the element that carries it is read. The declaration is bound when
// that element is found, and its value is then fetched by an ordinary deserialize() call with the
// attribute's name.
void Deserializer::pushAttribute(const std::string& namespaceURI, const std::string& name, bool mandatory)
{
    // Declarations already bound to an element that has been read belong to
    // it; a new declaration starts the set of the next element.
    if (_pAttrOwner)
    {
        _attr.clear();
        _pAttrOwner = nullptr;
    }
    // insert() keeps the first declaration when a name is declared twice for the same element.
    _attr.insert(std::make_pair(name, std::make_pair(namespaceURI, mandatory)));
}

void Deserializer::deserializeRequestStart(const std::string& name)
{
    deserializeMethodStart(name);
}

const std::string& Deserializer::detectRequestName()
{
    return detectMethodName();
}

void Deserializer::deserializeReplyStart(const std::string& name)
{
    deserializeMethodStart(name);
}

const std::string& Deserializer::detectReplyName()
{
    return detectMethodName();
}

void Deserializer::deserializeRequestEnd(const std::string& name)
{
    deserializeMethodEnd(name);
}

void Deserializer::deserializeReplyEnd(const std::string& name)
{
    deserializeMethodEnd(name);
}

// Returns the document element whatever its name is; detectMethodName() is the one that checks
// that it is an Envelope.
Deserializer::Entry* Deserializer::envelope() const
{
    tarvo_check_ptr(_pRoot);
    tarvo_assert_dbg(!_pRoot->_children.empty());
    return &_pRoot->_children.front();
}

Deserializer::Entry* Deserializer::faultElement(Entry* pEnvelope) const
{
    // Our own serializer writes the fault as the first child of Envelope by
    // default; SOAP 1.1, and every other stack, put it first inside Body.
    if (pEnvelope->_children.empty())
        return nullptr;
    Entry& first = pEnvelope->_children.front();
    if (first._name == Serializer::FAULT)
        return &first;
    // Body is the last child of the Envelope, after an optional Header. Without a Header this is
    // the same element as the first child, which is harmless because only its own children are
    // looked at here.
    Entry& last = pEnvelope->_children.back();
    if (!last._children.empty() && last._children.front()._name == Serializer::FAULT)
        return &last._children.front();
    return nullptr;
}

const std::string& Deserializer::detectMethodName()
{
    tarvo_assert_dbg(_entries.size() == 1);
    tarvo_check_ptr(_pRoot);
    // XML has a document element or does not parse; a Fast Infoset document
    // may end without one.
    if (_pRoot->_children.empty())
        throw Tarvo::Remoting::RemotingException("Invalid format: the document has no element");
    if (_soapMode)
    {
        Entry* pEnvelope = envelope();
        if (pEnvelope->_name != Serializer::ENVELOPE)
            throw Tarvo::Remoting::RemotingException("Invalid format: expected Envelope");
        if (pEnvelope->_children.empty())
            throw Tarvo::Remoting::RemotingException(
                "Invalid format: invalid format: Envelope is empty (no body/fault element)");
        Entry* pFault = faultElement(pEnvelope);
        if (!pFault)
        {
            Entry& body = pEnvelope->_children.back();
            if (body._children.empty())
                throw Tarvo::Remoting::RemotingException("Invalid format: Body is empty (no call element)");
            _methodName = body._children.front()._name;
            return _methodName;
        }
        if (pFault->_children.size() < 2)
            throw Tarvo::Remoting::RemotingException("Invalid Exception format");
        if (pFault->_children[0]._name != Serializer::FAULTCODE)
            throw Tarvo::Remoting::RemotingException("Invalid Exception format missing Fault child faultcode");
        if (pFault->_children[1]._name != Serializer::FAULTSTRING)
            throw Tarvo::Remoting::RemotingException("Invalid Exception format missing Fault child faultstring");
        _methodName = Serializer::FAULT;
        return _methodName;
    }
    Entry* pCur = _pRoot;
    tarvo_assert_dbg(!pCur->_children.empty());
    _methodName = pCur->_children.front()._name;
    return _methodName;
}

// The framework announces header parameters as properties of one name. Each pop removes the one
// just copied, so the loop ends when none is left, and a name announced twice is kept once.
void Deserializer::drainHeaders()
{
    while (hasProperty(Tarvo::Remoting::Serializer::PROP_HEADER))
    {
        _headers.insert(getProperty(Tarvo::Remoting::Serializer::PROP_HEADER));
        popProperty(Tarvo::Remoting::Serializer::PROP_HEADER);
    }
}

// Opens the levels of a message: document, Envelope, Body and call element in SOAP mode (4
// cursors), document and call element in plain mode (2). An error document is turned into a
// RemoteException here, so callers never see it as a reply.
void Deserializer::deserializeMethodStart(const std::string& name)
{
    // Runs before anything is pushed, because the detection asserts that only the document level
    // is open. It also guarantees that a Body accepted here has a first child.
    std::string found = detectMethodName();
    Entry* pEnvelope = nullptr;
    if (_soapMode)
    {
        pEnvelope = envelope();
        _entries.push(Cursor(pEnvelope, 0));
        drainHeaders();
    }
    if (found != name)
    {
        if (!_soapMode && found == Transport::EXCEPTION_TAG)
        {
            // The exception element gets its own cursor so that the normal string reads can be
            // used; type must come before message, since a read only matches the next child.
            _entries.push(Cursor(&_pRoot->_children.front(), 0));
            std::string type;
            std::string message;
            deserialize(Transport::TYPE_TAG, true, type);
            deserialize(Transport::MESSAGE_TAG, true, message);
            _entries.pop();
            _entries.pop();
            tarvo_assert_dbg(_entries.empty());
            throw Tarvo::Remoting::RemoteException(name + " threw exception of type " + type + ": " + message);
        }
        if (_soapMode && found == Serializer::FAULT)
        {
            Entry* pCur = faultElement(pEnvelope);
            tarvo_check_ptr(pCur);
            _entries.push(Cursor(pCur, 0));
            tarvo_assert_dbg(pCur->_children.size() >= 2);
            tarvo_assert_dbg(pCur->_children[1]._name == Serializer::FAULTSTRING);
            tarvo_assert_dbg(pCur->_children[0]._name == Serializer::FAULTCODE);
            throw Tarvo::Remoting::RemoteException(pCur->_children[1]._value);
        }
        reset();
        throw Tarvo::Remoting::WrongReplyException(found);
    }
    if (_soapMode)
        _entries.push(Cursor(&pEnvelope->_children.back(), 0));
    // The top cursor is now Body in SOAP mode and the document entry in plain mode; in both cases
    // the call is its first child.
    Entry* pCall = &_entries.top().first->_children.front();
    _entries.push(Cursor(pCall, 0));
    // Attributes declared before the message start belong to the call element.
    checkAttributes(pCall);
}

void Deserializer::deserializeMethodEnd(const std::string& mi)
{
    // A header that was declared but never read leaves the Header level open.
    if (_pHeaderLevel && !_entries.empty() && _entries.top().first == _pHeaderLevel)
    {
        _entries.pop();
        _pHeaderLevel = nullptr;
        _headers.clear();
    }
    tarvo_assert(_entries.size() == (_soapMode ? 4u : 2u));
    tarvo_assert_dbg(_entries.top().first->_name == mi);
    (void) mi;
    _entries.pop();
    if (_soapMode)
    {
        _entries.pop();
        _entries.pop();
    }
    _entries.pop();
    tarvo_assert_dbg(_entries.empty());
    tarvo_assert_dbg(_attr.empty());
}

// Decides what an absent value means: an optional one simply returns, and the caller reports
// false; a mandatory one throws. The declarations are dropped first so that they cannot attach to
// an element of a later read.
void Deserializer::handleConditionalError(const std::string& name, bool mandatory)
{
    if (mandatory)
    {
        _attr.clear();
        _pAttrOwner = nullptr;
        throw Tarvo::Remoting::MissingParamException(name);
    }
}

// Binds the pending declarations to the element just found and checks the mandatory ones at once,
// before any of its values is handed out. An attribute counts as present under no namespace, under
// the declared namespace or by its qualified name, matching the lookups in getData().
void Deserializer::checkAttributes(Entry* pOwner)
{
    for (const auto& decl : _attr)
    {
        const Tarvo::XML::AttributesImpl& attributes = pOwner->_attributes;
        if (attributes.getIndex(std::string(), decl.first) < 0
            && attributes.getIndex(decl.second.first, decl.first) < 0
            && attributes.getIndex(decl.first) < 0
            && decl.second.second)
        {
            throw Tarvo::Remoting::MissingParamException("missing mandatory attribute");
        }
    }
    _pAttrOwner = _attr.empty() ? nullptr : pOwner;
}

// Source of the text for every simple value: the current element itself for an empty name, an
// attribute if the name is declared, otherwise the next child. Children are matched strictly in
// order, and a miss does not move the cursor: with children a and c, reading a, an optional b and
// then c gives found, absent, found. The result refers to the tree or to _attrValue, so it must be
// used before the next read.
const std::string& Deserializer::getData(const std::string& name, bool mandatory, bool& found)
{
    static const std::string EMPTY;
    found = false;
    tarvo_assert(!_entries.empty());
    Cursor& top = _entries.top();
    Entry* pElem = top.first;
    if (name.empty())
    {
        found = true;
        return pElem->_value;
    }
    auto decl = _attr.find(name);
    if (decl != _attr.end())
    {
        // A simple element is already behind the cursor when its attributes are read, so the
        // remembered owner is needed to find them; without one, the attribute is looked up on the
        // current element.
        const Entry* pOwner = _pAttrOwner ? _pAttrOwner : pElem;
        const Tarvo::XML::AttributesImpl& attributes = pOwner->_attributes;
        int index = attributes.getIndex(name);
        if (index < 0)
            index = attributes.getIndex(decl->second.first, name);
        if (index < 0)
            index = attributes.getIndex(std::string(), name);
        // Each declaration serves one read. Once the last is consumed the owner is forgotten, so
        // the next pushAttribute() starts a new set without clearing anything.
        _attr.erase(decl);
        if (_attr.empty())
            _pAttrOwner = nullptr;
        if (index >= 0)
        {
            found = true;
            _attrValue = attributes.getValue(index);
            return _attrValue;
        }
        handleConditionalError(name, mandatory);
        return EMPTY;
    }
    // Declarations bound to an element already read are dropped; fresh ones
    // belong to the simple element read now.
    if (_pAttrOwner)
    {
        _attr.clear();
        _pAttrOwner = nullptr;
    }
    if (top.second < static_cast<int>(pElem->_children.size()) && pElem->_children[top.second]._name == name)
    {
        Entry* pChild = &pElem->_children[top.second];
        ++top.second;
        found = true;
        if (!_attr.empty())
            checkAttributes(pChild);
        return pChild->_value;
    }
    // The element that was to carry these attributes is absent, so its declarations must not pass
    // to the next one.
    _attr.clear();
    handleConditionalError(name, mandatory);
    return EMPTY;
}

// Redirects reading to the Header when a declared header parameter is due, and tells whether the
// Header level is on top.
bool Deserializer::checkHeaderStart(const std::string& name)
{
    if (!_soapMode || _headers.empty() || _headers.find(name) == _headers.end())
        return false;
    // Four cursors mean that reading stands directly in the call element, the only place where a
    // parameter can be a header; a nested member that shares a header's name is left alone.
    if (_entries.size() == 4)
    {
        Entry* pEnvelope = envelope();
        // Without a Header in the document the level is opened on _noHeader, so the parameter is
        // looked up there and not among the children of the call.
        Entry* pHeader = &_noHeader;
        if (!pEnvelope->_children.empty() && pEnvelope->_children.front()._name == Serializer::SOAPHEADER)
            pHeader = &pEnvelope->_children.front();
        _entries.push(Cursor(pHeader, 0));
        _pHeaderLevel = pHeader;
    }
    return _pHeaderLevel && _entries.top().first == _pHeaderLevel;
}

// Ticks off one header parameter, but only when the Header itself is on top, not while something
// nested in a parameter is closing. The last one closes the level, and reading continues in the
// call element where its cursor was left.
void Deserializer::checkHeaderEnd(const std::string& name)
{
    if (_headers.empty() || !_pHeaderLevel || _entries.empty() || _entries.top().first != _pHeaderLevel)
        return;
    _headers.erase(name);
    if (_headers.empty())
    {
        _entries.pop();
        _pHeaderLevel = nullptr;
    }
}

bool Deserializer::deserializeComplexTypeStart(const std::string& name, bool mandatory)
{
    tarvo_assert(!_entries.empty());
    // Comes before the cursor is taken, because it may push the Header level and thereby change
    // which element is searched.
    bool headerLevel = checkHeaderStart(name);
    Cursor& top = _entries.top();
    Entry* pElem = top.first;
    if (top.second < static_cast<int>(pElem->_children.size()) && pElem->_children[top.second]._name == name)
    {
        Entry* pChild = &pElem->_children[top.second];
        // The parent moves on before the child is opened, so that after the matching end reading
        // resumes at the next sibling.
        ++top.second;
        _entries.push(Cursor(pChild, 0));
        // An owner at this point means that the declarations were left unread by an earlier
        // element; only unbound ones belong to this child.
        if (_pAttrOwner)
        {
            _attr.clear();
            _pAttrOwner = nullptr;
        }
        checkAttributes(pChild);
        return true;
    }
    _attr.clear();
    _pAttrOwner = nullptr;
    // An absent header is done with: the parameters after it are read from
    // the call element again once no header is pending.
    if (headerLevel)
        checkHeaderEnd(name);
    handleConditionalError(name, mandatory);
    return false;
}

void Deserializer::deserializeComplexTypeEnd(const std::string& name)
{
    tarvo_assert(!_entries.empty());
    // Only an open element of this name is popped, so the levels stay intact when the names
    // differ.
    if (_entries.top().first->_name == name)
        _entries.pop();
    // Has to follow the pop: it recognises a finished header parameter by the Header being on top
    // again.
    checkHeaderEnd(name);
    tarvo_assert_dbg(_attr.empty());
    if (_attr.empty())
        _pAttrOwner = nullptr;
}

void Deserializer::illegalValue(const char* type, const std::string& text)
{
    // The message is composed before reset(), so it does not depend on the state that text refers
    // to. This method always throws, which is why the callers go on without a return after it.
    std::string message = std::string("Illegal ") + type + " value " + text;
    reset();
    throw Tarvo::Remoting::DeserializerException(message);
}

template <class T>
bool Deserializer::readSigned(const std::string& name, bool mandatory, T& value, const char* type)
{
    bool found;
    const std::string& text = getData(name, mandatory, found);
    if (!found)
        return false;
    // Parsed at full width and checked, so that a value beyond the type is
    // refused rather than silently cut to its low bits.
    long long number = Tarvo::NumberParser::parse64(text);
    // For signed char, "300" is above 127 and is refused; a plain cast would have given 44. For
    // long long the comparison can never fail, and the parser's own range is what counts.
    if (number < static_cast<long long>(std::numeric_limits<T>::min())
        || number > static_cast<long long>(std::numeric_limits<T>::max()))
        illegalValue(type, text);
    value = static_cast<T>(number);
    return true;
}

template <class T>
bool Deserializer::readUnsigned(const std::string& name, bool mandatory, T& value, const char* type)
{
    bool found;
    const std::string& text = getData(name, mandatory, found);
    if (!found)
        return false;
    unsigned long long number = Tarvo::NumberParser::parseUnsigned64(text);
    // "70000" for an unsigned short exceeds 65535 and is refused, where a cast would have yielded
    // 4464.
    if (number > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
        illegalValue(type, text);
    value = static_cast<T>(number);
    return true;
}

template <class T>
bool Deserializer::readFloat(const std::string& name, bool mandatory, T& value, const char* type)
{
    bool found;
    const std::string& text = getData(name, mandatory, found);
    if (!found)
        return false;
    // The XML Schema forms of the special values, and those of the number
    // formatter, which earlier writers used.
    if (text == "INF" || text == "inf")
        value = std::numeric_limits<T>::infinity();
    else if (text == "-INF" || text == "-inf")
        value = -std::numeric_limits<T>::infinity();
    else if (text == "NaN" || text == "nan" || text == "-nan")
        value = std::numeric_limits<T>::quiet_NaN();
    else
    {
        double number = Tarvo::NumberParser::parseFloat(text);
        if constexpr (std::is_same<T, float>::value)
        {
            // Up to half a unit in the last place above the largest float,
            // a text still rounds to it ("3.4028235e+38"); beyond, it has no float.
            const double limit = static_cast<double>(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);
            // Equality is refused too: a value exactly halfway between the largest float and 2^128
            // rounds to infinity. "3.4028235e+38" lies below the limit and passes, "3.4028236e+38"
            // lies above it.
            if (std::fabs(number) >= limit)
                illegalValue(type, text);
        }
        value = static_cast<T>(number);
    }
    return true;
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, signed char& value)
{
    return readSigned(name, mandatory, value, "signed char");
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, unsigned char& value)
{
    return readUnsigned(name, mandatory, value, "unsigned char");
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, short& value)
{
    return readSigned(name, mandatory, value, "short");
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, unsigned short& value)
{
    return readUnsigned(name, mandatory, value, "unsigned short");
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, int& value)
{
    return readSigned(name, mandatory, value, "int");
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, unsigned int& value)
{
    return readUnsigned(name, mandatory, value, "unsigned int");
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, long& value)
{
    return readSigned(name, mandatory, value, "long");
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, unsigned long& value)
{
    return readUnsigned(name, mandatory, value, "unsigned long");
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, long long& value)
{
    return readSigned(name, mandatory, value, "long long");
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, unsigned long long& value)
{
    return readUnsigned(name, mandatory, value, "unsigned long long");
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, float& value)
{
    return readFloat(name, mandatory, value, "float");
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, double& value)
{
    return readFloat(name, mandatory, value, "double");
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, bool& value)
{
    bool found;
    const std::string& text = getData(name, mandatory, found);
    if (!found)
        return false;
    // Only the two words the serializer writes are accepted, so "1", "0" or an empty element is an
    // illegal value.
    if (text == Serializer::VAL_FALSE)
        value = false;
    else if (text == Serializer::VAL_TRUE)
        value = true;
    else
        illegalValue("bool", text);
    return true;
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, char& value)
{
    bool found;
    const std::string& text = getData(name, mandatory, found);
    if (!found)
        return false;
    // The count is in bytes: an empty element and a character encoded in several bytes are both
    // refused.
    if (text.size() != 1)
        illegalValue("char", text);
    value = text[0];
    return true;
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, std::string& value)
{
    bool found;
    const std::string& text = getData(name, mandatory, found);
    // An absent optional string leaves the caller's value as it was, as the other reads do.
    if (found)
        value = text;
    return found;
}

bool Deserializer::deserialize(const std::string& name, bool mandatory, std::vector<char>& value)
{
    bool found;
    const std::string& text = getData(name, mandatory, found);
    if (!found)
        return false;
    const std::size_t done = decodeWholeGroups(text, value);
    if (done == text.size())
        return true;
    std::istringstream source(text.substr(done));
    Tarvo::Base64Decoder decoder(source);
    char buffer[4096];
    while (decoder.read(buffer, sizeof(buffer)), decoder.gcount() > 0)
        value.insert(value.end(), buffer, buffer + decoder.gcount());
    // Malformed text stops the decoder with badbit: refuse it rather than
    // hand out the bytes decoded before the fault as the whole value.
    if (decoder.bad())
    {
        reset();
        throw Tarvo::Remoting::DeserializerException("Illegal base64Binary value");
    }
    return true;
}

// Looks ahead without moving the cursor, so the first item is still there for the read that
// follows. True means that at least one element of this name is next; size remains 0, because the
// items are not counted.
bool Deserializer::deserializeVectorBegin(const std::string& name, bool mandatory, unsigned& size)
{
    size = 0;
    tarvo_assert(!_entries.empty());
    const Cursor& top = _entries.top();
    const Entry* pElem = top.first;
    if (top.second < static_cast<int>(pElem->_children.size()) && pElem->_children[top.second]._name == name)
        return true;
    handleConditionalError(name, mandatory);
    return false;
}

// Nothing to close, since deserializeVectorBegin() pushes no level: the items are ordinary
// children of the current element.
void Deserializer::deserializeVectorEnd(const std::string&)
{
}

// A null is written as a missing element, so there is nothing in the document to step over.
void Deserializer::deserializeNullElement(const std::string&)
{
}

} } } // namespace Tarvo::Remoting::Wrenlet
