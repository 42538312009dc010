#ifndef Tarvo_Foundation_NullStream_INCLUDED
#define Tarvo_Foundation_NullStream_INCLUDED

#include <ostream>
#include <streambuf>

namespace Tarvo {

/// A stream buffer that accepts and discards everything written to it.
class NullStreamBuf: public std::streambuf
{
public:
    NullStreamBuf();
    ~NullStreamBuf() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
};

/// Base class that constructs the buffer before the stream that uses it.
class NullIOS
{
protected:
    NullIOS() = default;
    NullStreamBuf _buf;
};

/// An output stream that discards what is written to it and never fails:
/// for output that must be produced but is not wanted (draining a reply body,
/// running a writer only for its side effects).
class NullOutputStream: private NullIOS, public std::ostream
{
public:
    NullOutputStream();
    ~NullOutputStream() override;
};

} // namespace Tarvo

#endif
