/*
 * An output stream that discards what it is given and reports success.
 */
#include "Tarvo/NullStream.h"

namespace Tarvo {

NullStreamBuf::NullStreamBuf()
{
}

NullStreamBuf::~NullStreamBuf()
{
}

NullStreamBuf::int_type NullStreamBuf::overflow(int_type c)
{
    // Returning eof would signal a failure, so an eof argument is replaced by another value.
    return traits_type::not_eof(c);
}

std::streamsize NullStreamBuf::xsputn(const char*, std::streamsize n)
{
    return n;
}

NullOutputStream::NullOutputStream():
    std::ostream(&_buf)
{
}

NullOutputStream::~NullOutputStream()
{
}

} // namespace Tarvo
