/*
 * Turns the callbacks of a reader into lines of text, so that a test can compare a whole event
 * sequence with one string. Handlers format their arguments and hand them to line(), which appends
 * to the log and counts. Character data waits in a buffer instead, and flushText() makes one line
 * of it before the next event is logged or the log is read. Free functions beside the class find
 * the first differing line of two logs and load shared data files.
 */
#include "TestSupport.h"
#include "Tarvo/XML/Attributes.h"
#include "Tarvo/XML/Locator.h"
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Tarvo {
namespace XML {
namespace XMLTest {

namespace {

std::string quote(const std::string& s)
{
    std::string result("\"");
    for (char c : s)
    {
        switch (c)
        {
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        case '"': result += "\\\""; break;
        case '\\': result += "\\\\"; break;
        default: result += c;
        }
    }
    return result + "\"";
}

// A null pointer gives a bare hyphen and an empty string gives two quotes, so an absent identifier
// and an empty one stay apart in the log.
std::string optional(const XMLString* s)
{
    return s ? quote(*s) : std::string("-");
}

// The blank before qname is written even when qname is empty, so expected logs hold lines such as
// "start {}doc " with a blank at the end.
std::string name(const XMLString& uri, const XMLString& localName, const XMLString& qname)
{
    return "{" + uri + "}" + localName + " " + qname;
}

} // namespace

EventLog::EventLog(): _hasText(false), _count(0), _pLocator(nullptr)
{
}

void EventLog::attach(XMLReader& reader)
{
    reader.setContentHandler(this);
    reader.setDTDHandler(this);
    // EventLog has several handler bases, which may lie at different addresses. The cast picks the
    // base that the property stands for before the pointer is handed over.
    reader.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(this));
    reader.setProperty(XMLReader::PROPERTY_DECLARATION_HANDLER, static_cast<DeclHandler*>(this));
}

const std::string& EventLog::text()
{
    flushText();
    return _log;
}

// Pending text is discarded, not logged. The locator and the last position stay as they are.
void EventLog::clear()
{
    _log.clear();
    _text.clear();
    _hasText = false;
    _count   = 0;
}

std::size_t EventLog::count()
{
    flushText();
    return _count;
}

void EventLog::flushText()
{
    if (_hasText)
    {
        // The flag must fall before line() is called, because line() calls flushText() again and
        // would otherwise recurse without end. The buffer is emptied only after its text has been
        // quoted.
        _hasText = false;
        line("chars " + quote(_text));
        _text.clear();
    }
}

void EventLog::line(const std::string& text)
{
    // Text received earlier goes first: characters "a" and "b" followed by an end tag log one
    // chars line with "ab", then the end line.
    flushText();
    _log += text;
    _log += '\n';
    ++_count;
}

void EventLog::setDocumentLocator(const Locator* pLocator)
{
    // Kept without ownership. startElement() reads through it, so the locator must live as long as
    // events arrive.
    _pLocator = pLocator;
}

void EventLog::startDocument()
{
    line("startdoc");
}

void EventLog::endDocument()
{
    line("enddoc");
}

void EventLog::startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                            const Attributes& attributes)
{
    std::string text("start " + name(uri, localName, qname));
    for (int i = 0; i < attributes.getLength(); ++i)
    {
        text += " " + name(attributes.getURI(i), attributes.getLocalName(i), attributes.getQName(i)) + "=" +
                quote(attributes.getValue(i));
        // Only a type other than CDATA is shown, as a suffix after the value, for example ":ID".
        if (attributes.getType(i) != "CDATA")
            text += ":" + attributes.getType(i);
    }
    line(text);
    if (_pLocator)
        _lastPosition = std::to_string(_pLocator->getLineNumber()) + ":" + std::to_string(_pLocator->getColumnNumber());
}

void EventLog::endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname)
{
    line("end " + name(uri, localName, qname));
}

void EventLog::characters(const XMLChar ch[], int start, int length)
{
    // A call with length 0 still sets the flag and so logs an empty chars line, which is why the
    // flag exists beside the buffer.
    _text.append(ch + start, static_cast<std::size_t>(length));
    _hasText = true;
}

void EventLog::ignorableWhitespace(const XMLChar ch[], int start, int length)
{
    line("whitespace " + quote(std::string(ch + start, static_cast<std::size_t>(length))));
}

void EventLog::processingInstruction(const XMLString& target, const XMLString& data)
{
    line("pi " + target + " " + quote(data));
}

void EventLog::startPrefixMapping(const XMLString& prefix, const XMLString& uri)
{
    line("map " + prefix + "=" + uri);
}

void EventLog::endPrefixMapping(const XMLString& prefix)
{
    line("unmap " + prefix);
}

void EventLog::skippedEntity(const XMLString& name)
{
    line("skipped " + name);
}

void EventLog::startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId)
{
    line("dtd " + name + " " + quote(publicId) + " " + quote(systemId));
}

void EventLog::endDTD()
{
    line("enddtd");
}

void EventLog::startEntity(const XMLString& name)
{
    line("entity " + name);
}

void EventLog::endEntity(const XMLString& name)
{
    line("endentity " + name);
}

void EventLog::startCDATA()
{
    // Logging the boundary flushes the buffer, so text before the section and text inside it
    // become separate lines.
    line("cdata");
}

void EventLog::endCDATA()
{
    line("endcdata");
}

void EventLog::comment(const XMLChar ch[], int start, int length)
{
    line("comment " + quote(std::string(ch + start, static_cast<std::size_t>(length))));
}

void EventLog::notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId)
{
    line("notation " + name + " " + optional(publicId) + " " + optional(systemId));
}

void EventLog::unparsedEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId,
                                  const XMLString& notationName)
{
    line("unparsed " + name + " " + optional(publicId) + " " + quote(systemId) + " " + notationName);
}

void EventLog::internalEntityDecl(const XMLString& name, const XMLString& value)
{
    line("ientity " + name + " " + quote(value));
}

void EventLog::externalEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId)
{
    line("xentity " + name + " " + optional(publicId) + " " + quote(systemId));
}

std::string firstDifference(const std::string& expected, const std::string& actual)
{
    std::istringstream e(expected);
    std::istringstream a(actual);
    std::string        le;
    std::string        la;
    for (int n = 1;; ++n)
    {
        const bool he = static_cast<bool>(std::getline(e, le));
        const bool ha = static_cast<bool>(std::getline(a, la));
        // The two flags decide which log has ended, since a failed getline may leave the former
        // line in its string. As getline drops the newline, logs that differ only in a final
        // newline count as equal.
        if (!he && !ha)
            return "no difference";
        if (he != ha || le != la)
        {
            return "line " + std::to_string(n) + ":\n  expected: " + (he ? le.substr(0, 300) : "<end>") +
                   "\n  actual:   " + (ha ? la.substr(0, 300) : "<end>");
        }
    }
}

std::string sharedPath(const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(TARVO_SHARED_DIR) / name;
    return std::filesystem::exists(path) ? path.string() : std::string();
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps carriage returns as they are in the file. A file that cannot be opened
    // gives an empty string, just as an empty file does.
    std::ifstream istr(path, std::ios::binary);
    std::ostringstream ostr;
    ostr << istr.rdbuf();
    return ostr.str();
}

} } } // namespace Tarvo::XML::XMLTest
