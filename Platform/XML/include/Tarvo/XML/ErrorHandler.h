#ifndef Tarvo_XML_ErrorHandler_INCLUDED
#define Tarvo_XML_ErrorHandler_INCLUDED

namespace Tarvo {
namespace XML {

class SAXException;

/// Receives errors before a reader throws them. fatalError is called for an
/// error that ends the parse; the reader throws the exception afterwards.
class ErrorHandler
{
public:
    virtual void warning(const SAXException& exc) = 0;
    virtual void error(const SAXException& exc) = 0;
    virtual void fatalError(const SAXException& exc) = 0;

    virtual ~ErrorHandler();
};

} } // namespace Tarvo::XML

#endif
