/*
 * Implements the SAX exceptions; the parse exception adds the document's identifiers and a
 * position. The position is kept twice, as fields for code and as text appended to the message
 * when the exception is made, so copying and assigning take the finished message over and do not
 * build it again.
 */
#include "Tarvo/XML/SAXException.h"
#include "Tarvo/XML/Locator.h"
#include <typeinfo>

namespace Tarvo {
namespace XML {

TARVO_IMPLEMENT_EXCEPTION(SAXException, XMLException, "SAX Exception")
TARVO_IMPLEMENT_EXCEPTION(SAXNotRecognizedException, SAXException, "Unrecognized SAX feature or property")
TARVO_IMPLEMENT_EXCEPTION(SAXNotSupportedException, SAXException, "Unsupported SAX feature or property")

SAXParseException::SAXParseException(const std::string& msg):
    SAXException(msg), _lineNumber(0), _columnNumber(0)
{
}

// No position is known here: line and column stay 0, and the message gets no position text.
SAXParseException::SAXParseException(const std::string& msg, const std::string& arg):
    SAXException(msg, arg), _lineNumber(0), _columnNumber(0)
{
}

SAXParseException::SAXParseException(const std::string& msg, const Tarvo::Exception& exc):
    SAXException(msg, exc), _lineNumber(0), _columnNumber(0)
{
}

// buildMessage runs before the base class and the fields are initialized, so it works from its
// arguments alone.
SAXParseException::SAXParseException(const std::string& msg, const XMLString& publicId, const XMLString& systemId,
                                     int lineNumber, int columnNumber):
    SAXException(buildMessage(msg, systemId, lineNumber, columnNumber)),
    _publicId(publicId),
    _systemId(systemId),
    _lineNumber(lineNumber),
    _columnNumber(columnNumber)
{
}

// Reads the locator once, so the exception keeps the position after the parser has moved on.
SAXParseException::SAXParseException(const std::string& msg, const Locator& locator):
    SAXParseException(msg, locator.getPublicId(), locator.getSystemId(), locator.getLineNumber(),
                      locator.getColumnNumber())
{
}

SAXParseException::SAXParseException(const SAXParseException& exc):
    SAXException(exc),
    _publicId(exc._publicId),
    _systemId(exc._systemId),
    _lineNumber(exc._lineNumber),
    _columnNumber(exc._columnNumber)
{
}

SAXParseException::~SAXParseException() noexcept
{
}

SAXParseException& SAXParseException::operator=(const SAXParseException& exc)
{
    if (&exc != this)
    {
        SAXException::operator=(exc);
        _publicId     = exc._publicId;
        _systemId     = exc._systemId;
        _lineNumber   = exc._lineNumber;
        _columnNumber = exc._columnNumber;
    }
    return *this;
}

const char* SAXParseException::name() const noexcept
{
    return "SAX Parse Exception";
}

const char* SAXParseException::className() const noexcept
{
    // typeid looks at the dynamic type, so a derived class reports its own name without overriding
    // this.
    return typeName(typeid(*this));
}

// The caller owns the copy.
Tarvo::Exception* SAXParseException::clone() const
{
    return new SAXParseException(*this);
}

void SAXParseException::rethrow() const
{
    // Throws a copy typed as this class, so a derived class must override this and clone to keep
    // its type.
    throw *this;
}

std::string SAXParseException::buildMessage(const std::string& msg, const XMLString& systemId, int lineNumber,
                                            int columnNumber)
{
    std::string result(msg);
    if (!systemId.empty())
    {
        result += " in ";
        result += systemId;
    }
    result += " (line ";
    result += std::to_string(lineNumber);
    result += ", column ";
    result += std::to_string(columnNumber);
    result += ")";
    return result;
}

} } // namespace Tarvo::XML
