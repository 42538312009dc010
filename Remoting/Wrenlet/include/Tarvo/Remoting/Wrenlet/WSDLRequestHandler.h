#ifndef Tarvo_Wrenlet_WSDLRequestHandler_INCLUDED
#define Tarvo_Wrenlet_WSDLRequestHandler_INCLUDED

#include "Tarvo/Net/HTTPRequestHandler.h"

#include <string>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

/// Serves WSDL files from one directory: the last component of the request
/// path, with its extension replaced by "wsdl", names the file
/// ("GET /soap/Calculator/calc" serves "calc.wsdl"); the other components are
/// dropped. The file goes out with Transport::CONTENT_TYPE.
///
/// Nothing outside the directory can be reached: a last component of "..",
/// one with a NUL or a backslash, and a symbolic link that resolves outside
/// the directory are answered like a missing file, with 404 and a short HTML
/// page naming the file path (markup characters escaped).
class WSDLRequestHandler: public Tarvo::Net::HTTPRequestHandler
{
public:
    /// wsdlDir is the directory of the WSDL files; "" is the current directory.
    explicit WSDLRequestHandler(const std::string& wsdlDir);
    ~WSDLRequestHandler() override;

    void handleRequest(Tarvo::Net::HTTPServerRequest& request, Tarvo::Net::HTTPServerResponse& response) override;

    /// text with & < > " ' as character references and control characters
    /// as U+FFFD, fit for HTML text and attribute values.
    static std::string escapeHTML(const std::string& text);

private:
    bool isServable(const std::string& lastComponent, const std::string& filePath) const;
    void sendNotFound(Tarvo::Net::HTTPServerResponse& response, const std::string& filePath);

    std::string _wsdlDir;
};

} } } // namespace Tarvo::Remoting::Wrenlet

#endif
