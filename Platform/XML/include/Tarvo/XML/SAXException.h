#ifndef Tarvo_XML_SAXException_INCLUDED
#define Tarvo_XML_SAXException_INCLUDED

#include "Tarvo/XML/XMLException.h"
#include "Tarvo/XML/XMLString.h"

namespace Tarvo {
namespace XML {

class Locator;

/// Errors of readers and their configuration.
TARVO_DECLARE_EXCEPTION(Tarvo_API, SAXException, XMLException)
/// A feature or property name the reader does not know; the argument is the name.
TARVO_DECLARE_EXCEPTION(Tarvo_API, SAXNotRecognizedException, SAXException)
/// A known feature or property that cannot take the value asked for.
TARVO_DECLARE_EXCEPTION(Tarvo_API, SAXNotSupportedException, SAXException)

/// A document that is not well-formed (or not namespace-well-formed). The
/// message is the parser's description followed by the place, for example
/// "mismatched tag (line 3, column 5)"; the parts are also kept apart.
class Tarvo_API SAXParseException: public SAXException
{
public:
    SAXParseException(const std::string& msg);
    SAXParseException(const std::string& msg, const std::string& arg);
    SAXParseException(const std::string& msg, const Tarvo::Exception& exc);
    /// Line and column count from 1; 0 means unknown.
    SAXParseException(const std::string& msg, const XMLString& publicId, const XMLString& systemId,
                      int lineNumber, int columnNumber);
    SAXParseException(const std::string& msg, const Locator& locator);
    SAXParseException(const SAXParseException& exc);
    ~SAXParseException() noexcept override;
    SAXParseException& operator=(const SAXParseException& exc);

    const char* name() const noexcept override;
    const char* className() const noexcept override;
    Tarvo::Exception* clone() const override;
    void rethrow() const override;

    const XMLString& getPublicId() const { return _publicId; }
    const XMLString& getSystemId() const { return _systemId; }
    int getLineNumber() const { return _lineNumber; }
    int getColumnNumber() const { return _columnNumber; }

    /// The message as the place-taking constructors build it.
    static std::string buildMessage(const std::string& msg, const XMLString& systemId, int lineNumber,
                                    int columnNumber);

private:
    XMLString _publicId;
    XMLString _systemId;
    int       _lineNumber;
    int       _columnNumber;
};

} } // namespace Tarvo::XML

#endif
