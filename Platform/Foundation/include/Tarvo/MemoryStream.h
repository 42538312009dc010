#ifndef Tarvo_Foundation_MemoryStream_INCLUDED
#define Tarvo_Foundation_MemoryStream_INCLUDED

#include <cstddef>
#include <istream>
#include <streambuf>

namespace Tarvo {

/// A read-only stream buffer over a caller's block of memory, read in place:
/// the block is neither copied nor freed and must outlive the buffer.
/// Supports seeking within the block.
class MemoryStreamBuf: public std::streambuf
{
public:
    MemoryStreamBuf(const char* data, std::size_t size);
    ~MemoryStreamBuf() override;

protected:
    int_type underflow() override;
    std::streamsize showmanyc() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
};

/// Base class that constructs the buffer before the stream that uses it.
class MemoryIOS
{
protected:
    MemoryIOS(const char* data, std::size_t size): _buf(data, size) {}
    MemoryStreamBuf _buf;
};

/// An input stream that reads a caller's block of memory in place, without
/// copying it. The block must stay valid and unchanged while the stream is in
/// use; the stream never writes to it. One thread at a time.
class MemoryInputStream: private MemoryIOS, public std::istream
{
public:
    MemoryInputStream(const char* data, std::size_t size);
    ~MemoryInputStream() override;
};

} // namespace Tarvo

#endif
