/*
 * Holds the text content of an encoded string and delivers it to a plain SAX handler. A null data
 * pointer leaves the content empty, and a null handler receives nothing.
 */
#include "Tarvo/FastInfoset/Encoding.h"

#include "Tarvo/XML/ContentHandler.h"

#include <climits>

namespace Tarvo {
namespace FastInfoset {

Encoding::Encoding()
{
}


Encoding::Encoding(const std::string& content): _content(content)
{
}


Encoding::Encoding(const char* data, unsigned long length)
{
    if (data) _content.assign(data, length);
}


Encoding::~Encoding()
{
}


void Encoding::handle(Tarvo::XML::ContentHandler* handler) const
{
    deliverCharacters(handler, content());
}


void Encoding::deliverCharacters(Tarvo::XML::ContentHandler* handler, const std::string& text)
{
    if (!handler) return;
    // characters() counts in int; a larger text goes in several calls.
    const char* data = text.data();
    std::string::size_type rest = text.size();
    // Testing at the end makes an empty text still produce one call with length 0. A text of
    // 3000000000 octets goes out as 2147483647 and then 852516353.
    do
    {
        const int length = rest > static_cast<std::string::size_type>(INT_MAX) ? INT_MAX : static_cast<int>(rest);
        handler->characters(data, 0, length);
        data += length;
        rest -= static_cast<std::string::size_type>(length);
    }
    while (rest > 0);
}

} } // namespace Tarvo::FastInfoset
