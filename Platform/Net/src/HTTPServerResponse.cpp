#include "Tarvo/Net/HTTPServerResponse.h"

#include "Tarvo/Exception.h"

#include <filesystem>
#include <fstream>

namespace Tarvo {
namespace Net {

HTTPServerResponse::HTTPServerResponse() = default;

HTTPServerResponse::~HTTPServerResponse() = default;

void HTTPServerResponse::sendFile(const std::string& path, const std::string& mediaType)
{
    // Check before anything goes out, so that the caller can still answer
    // with an error page of its own.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw FileNotFoundException(path);
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::ifstream file(path, std::ios::binary);
    if (ec || !file)
        throw FileNotFoundException(path);

    setContentLength(static_cast<std::streamsize>(size));
    setChunkedTransferEncoding(false);
    setContentType(mediaType);
    std::ostream& body = send();
    char buffer[8192];
    std::uintmax_t left = size;
    while (left > 0 && file)
    {
        const std::streamsize want = left < sizeof(buffer) ? static_cast<std::streamsize>(left) : sizeof(buffer);
        file.read(buffer, want);
        const std::streamsize got = file.gcount();
        if (got <= 0)
            break;
        body.write(buffer, got);
        left -= static_cast<std::uintmax_t>(got);
    }
    // A file that shrank while it was sent cannot fill the promised length;
    // the server then closes the connection rather than leave the client
    // waiting for bytes that never come.
    if (left > 0)
        throw FileException("File changed while it was sent", path);
    body.flush();
}

void HTTPServerResponse::sendBuffer(const void* pBuffer, std::size_t length)
{
    setContentLength(static_cast<std::streamsize>(length));
    setChunkedTransferEncoding(false);
    std::ostream& body = send();
    body.write(static_cast<const char*>(pBuffer), static_cast<std::streamsize>(length));
    body.flush();
}

void HTTPServerResponse::redirect(const std::string& uri, HTTPStatus status)
{
    setStatusAndReason(status);
    set(LOCATION, uri);
    setContentLength(0);
    setChunkedTransferEncoding(false);
    send().flush();
}

} } // namespace Tarvo::Net
