#ifndef Tarvo_Remoting_Wrenlet_InPlaceStreamBuf_INCLUDED
#define Tarvo_Remoting_Wrenlet_InPlaceStreamBuf_INCLUDED

#include <cstddef>
#include <streambuf>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

/// A read-only stream buffer over a block of memory that is complete before
/// it is read: a request body read whole. The deserializer recognises it and
/// parses the block where it is, instead of copying it into a document of its
/// own; any other reader reads it as a plain stream. The block must outlive it.
class InPlaceStreamBuf: public std::streambuf
{
public:
    InPlaceStreamBuf(const char* data, std::size_t size)
    {
        char* const begin = const_cast<char*>(data); // never written: no put area, no putback
        setg(begin, begin, begin + size);
    }

    /// The part not read yet, which is then read: the stream is at its end.
    const char* take(std::size_t& size)
    {
        const char* const rest = gptr();
        size = static_cast<std::size_t>(egptr() - gptr());
        setg(eback(), egptr(), egptr());
        return rest;
    }

protected:
    // Putting back a character other than the one read would write the block.
    int_type pbackfail(int_type) override { return traits_type::eof(); }
};

} } } // namespace Tarvo::Remoting::Wrenlet

#endif
