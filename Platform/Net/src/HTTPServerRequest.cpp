#include "Tarvo/Net/HTTPServerRequest.h"

#include "Tarvo/String.h"

namespace Tarvo {
namespace Net {

HTTPServerRequest::HTTPServerRequest() = default;

HTTPServerRequest::~HTTPServerRequest() = default;

bool HTTPServerRequest::expectContinue() const
{
    return Tarvo::toLower(get("Expect", std::string())) == "100-continue";
}

} } // namespace Tarvo::Net
