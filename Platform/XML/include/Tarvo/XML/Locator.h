#ifndef Tarvo_XML_Locator_INCLUDED
#define Tarvo_XML_Locator_INCLUDED

#include "Tarvo/XML/XMLString.h"

namespace Tarvo {
namespace XML {

/// Where in the document the current event comes from. A reader hands its
/// locator to ContentHandler::setDocumentLocator; the locator is valid only
/// while that reader parses, and only within an event callback.
class Locator
{
public:
    virtual XMLString getPublicId() const = 0;
    virtual XMLString getSystemId() const = 0;
    /// Line of the current event, counting from 1.
    virtual int getLineNumber() const = 0;
    /// Column of the current event, counting from 1.
    virtual int getColumnNumber() const = 0;

protected:
    virtual ~Locator();
};

} } // namespace Tarvo::XML

#endif
