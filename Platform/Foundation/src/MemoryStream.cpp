/*
 * Offers a caller's block of memory as an input stream without copying it, so the block must
 * outlive the stream. The whole block is the get area from the start: there is nothing to refill,
 * and seeking only moves the read position.
 */
#include "Tarvo/MemoryStream.h"

namespace Tarvo {

MemoryStreamBuf::MemoryStreamBuf(const char* data, std::size_t size)
{
    // The get area needs char*; nothing here ever writes through it.
    char* p = const_cast<char*>(data);
    setg(p, p, p + size);
}

MemoryStreamBuf::~MemoryStreamBuf()
{
}

MemoryStreamBuf::int_type MemoryStreamBuf::underflow()
{
    return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
}

std::streamsize MemoryStreamBuf::showmanyc()
{
    // At the end, -1 tells in_avail() that no more characters will come.
    const std::streamsize n = egptr() - gptr();
    return n > 0 ? n : -1;
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which)
{
    // Only the read position exists, so a request that names the output side fails, even when it
    // names both.
    if (!(which & std::ios_base::in) || (which & std::ios_base::out))
        return pos_type(off_type(-1));
    off_type base;
    if (dir == std::ios_base::beg)
        base = 0;
    else if (dir == std::ios_base::cur)
        base = gptr() - eback();
    else
        base = egptr() - eback();
    // The end itself is a valid position: with size 10 and base 4, offsets from -4 to 6 pass.
    const off_type size = egptr() - eback();
    // Checked before adding, so a huge offset cannot overflow the sum.
    if ((off < 0 && off < -base) || (off > 0 && off > size - base))
        return pos_type(off_type(-1));
    setg(eback(), eback() + (base + off), egptr());
    return pos_type(base + off);
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

MemoryInputStream::MemoryInputStream(const char* data, std::size_t size):
    MemoryIOS(data, size),
    std::istream(&_buf)
{
}

MemoryInputStream::~MemoryInputStream()
{
}

} // namespace Tarvo
