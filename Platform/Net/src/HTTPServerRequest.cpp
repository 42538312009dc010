/*
 * Tells whether a request's Expect header asks for 100-continue, whatever the case of its letters.
 */
#include "Tarvo/Net/HTTPServerRequest.h"


namespace Tarvo {
namespace Net {

HTTPServerRequest::HTTPServerRequest() = default;

HTTPServerRequest::~HTTPServerRequest() = default;

bool HTTPServerRequest::expectContinue() const
{
    // Asked of every request: compared in place, without a lowered copy.
    static const std::string EXPECT("Expect");
    static const char CONTINUE[] = "100-continue";
    const ConstIterator it = find(EXPECT);
    // sizeof counts the terminating zero, so the length wanted is 13 - 1 = 12. Equal lengths also
    // keep the index into CONTINUE in range below.
    if (it == end() || it->second.size() != sizeof(CONTINUE) - 1)
        return false;
    for (std::size_t i = 0; i < it->second.size(); ++i)
    {
        const char c = it->second[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != CONTINUE[i])
            return false;
    }
    return true;
}

} } // namespace Tarvo::Net
