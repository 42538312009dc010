#include "Tarvo/Net/HTTPServerRequest.h"

namespace Tarvo {
namespace Net {

HTTPServerRequest::HTTPServerRequest() = default;

HTTPServerRequest::~HTTPServerRequest() = default;

bool HTTPServerRequest::expectContinue() const
{
    const std::string& expect = get("Expect", std::string());
    if (expect.size() != 12)
        return false;
    static const char token[] = "100-continue";
    for (std::size_t i = 0; i < 12; ++i)
    {
        char c = expect[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != token[i])
            return false;
    }
    return true;
}

} } // namespace Tarvo::Net
