/*
 * Serves WSDL documents over HTTP from a single directory. handleRequest() reduces the request
 * path to a file name with the extension wsdl, places it in that directory and asks isServable()
 * whether to send it. A refused name and a file that vanishes before sending both end in the same
 * 404 page, whose variable text passes through escapeHTML().
 */
#include "Tarvo/Remoting/Wrenlet/WSDLRequestHandler.h"

#include "Tarvo/Exception.h"
#include "Tarvo/File.h"
#include "Tarvo/Net/HTTPResponse.h"
#include "Tarvo/Net/HTTPServerRequest.h"
#include "Tarvo/Net/HTTPServerResponse.h"
#include "Tarvo/Path.h"
#include "Tarvo/Remoting/Wrenlet/Transport.h"
#include "Tarvo/URI.h"

#include <filesystem>
#include <system_error>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

namespace {

/// Whether path lies inside dir once every symbolic link of both is resolved.
bool resolvesInside(const std::string& path, const std::string& dir)
{
    // canonical() needs an existing path, so a missing file or directory sets ec and counts as
    // outside. An empty dir stands for the current directory, matching the bare file name that
    // handleRequest() then uses.
    std::error_code ec;
    const std::filesystem::path realDir = std::filesystem::canonical(dir.empty() ? "." : dir, ec);
    if (ec)
        return false;
    const std::filesystem::path realPath = std::filesystem::canonical(path, ec);
    if (ec)
        return false;
    // With the directory /srv/wsdl, the file /srv/wsdl/a.wsdl gives a.wsdl and is accepted, while
    // a link leading to /srv/b.wsdl gives ../b.wsdl and is refused. An empty result means that no
    // relative path exists.
    const std::filesystem::path relative = realPath.lexically_relative(realDir);
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

WSDLRequestHandler::WSDLRequestHandler(const std::string& wsdlDir):
    _wsdlDir(wsdlDir)
{
}

WSDLRequestHandler::~WSDLRequestHandler() = default;

void WSDLRequestHandler::handleRequest(Tarvo::Net::HTTPServerRequest& request, Tarvo::Net::HTTPServerResponse& response)
{
    const std::string requestPath = Tarvo::URI(request.getURI()).getPath();
    // Without a slash rfind() returns npos, and adding 1 wraps it to 0, so the whole path is
    // taken. isServable() needs this raw text, not the name that Path makes of it.
    const std::string lastComponent = requestPath.substr(requestPath.rfind('/') + 1);

    Tarvo::Path path(requestPath, Tarvo::Path::PATH_UNIX);
    path.setExtension("wsdl");
    const std::string fileName = path.getFileName();

    std::string filePath = fileName;
    if (!_wsdlDir.empty())
    {
        Tarvo::Path dir(_wsdlDir);
        dir.makeDirectory();
        filePath = Tarvo::Path(dir, fileName).toString();
    }

    if (isServable(lastComponent, filePath))
    {
        try
        {
            response.sendFile(filePath, Transport::CONTENT_TYPE);
            return;
        }
        catch (const Tarvo::FileNotFoundException&)
        {
            // Gone or unreadable since it was checked: nothing was sent yet.
        }
    }
    sendNotFound(response, filePath);
}

bool WSDLRequestHandler::isServable(const std::string& lastComponent, const std::string& filePath) const
{
    // The file system must see exactly the one name inside the directory:
    // a NUL would cut the name short, a backslash is a separator elsewhere.
    if (lastComponent == ".." || lastComponent.find_first_of(std::string("\0\\", 2)) != std::string::npos)
        return false;
    if (!Tarvo::File(filePath).isFile())
        return false;
    return resolvesInside(filePath, _wsdlDir);
}

void WSDLRequestHandler::sendNotFound(Tarvo::Net::HTTPServerResponse& response, const std::string& filePath)
{
    const std::string page = "<html><head><title>WSDL Document Not Found</title></head><body>"
                             "<h1>WSDL Document Not Found</h1><p>No such file: "
                             + escapeHTML(filePath) + "</p></body></html>";
    response.setStatusAndReason(Tarvo::Net::HTTPResponse::HTTP_NOT_FOUND);
    response.setChunkedTransferEncoding(false);
    // The length is that of the page after escaping, and it has to be set before send() because
    // the headers go out ahead of the body.
    response.setContentLength(static_cast<std::streamsize>(page.size()));
    std::ostream& body = response.send();
    body.write(page.data(), static_cast<std::streamsize>(page.size()));
    body.flush();
}

std::string WSDLRequestHandler::escapeHTML(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c: text)
    {
        switch (c)
        {
        case '&':  escaped += "&amp;"; break;
        case '<':  escaped += "&lt;"; break;
        case '>':  escaped += "&gt;"; break;
        case '"':  escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default:
            // Where char is signed, bytes from 0x80 up are negative and must not count as control
            // characters, or UTF-8 sequences would be broken. Tab and newline are replaced like
            // the other control characters.
            if ((c >= 0 && c < 0x20) || c == 0x7F)
                escaped += "&#xFFFD;";
            else
                escaped += c;
        }
    }
    return escaped;
}

} } } // namespace Tarvo::Remoting::Wrenlet
