/*
 * Opens a command's input and passes it on as one stream that reads through a counting buffer. The
 * constructor picks the source, takes its size if it is a regular file, decides whether to show
 * progress and attaches the buffer last. From then on a refill fetches a block from the source,
 * adds it to the count and may redraw the progress line. readAll() takes the same path, so it
 * shows progress too.
 */
#include "InputFile.h"

#include "OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include <sys/stat.h>
#include <unistd.h>

namespace Tarvo {
namespace Tools {

/// Reads from another buffer in blocks, counting what passes.
class InputFile::CountingBuffer: public std::streambuf
{
public:
    CountingBuffer(std::streambuf* pSource, std::uint64_t total, bool show):
        _pSource(pSource),
        _total(total),
        _count(0),
        _show(show),
        _drawn(-1)
    {
        // An empty get area makes the first read call underflow().
        setg(_buffer, _buffer, _buffer);
    }

    ~CountingBuffer() override
    {
        if (_drawn >= 0) std::fputs("\n", stderr);
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        const std::streamsize n = _pSource->sgetn(_buffer, sizeof _buffer);
        if (n <= 0) return traits_type::eof();
        setg(_buffer, _buffer, _buffer + n);
        // Bytes count when their block is fetched, so the figure can run ahead of what the caller
        // has consumed.
        _count += static_cast<std::uint64_t>(n);
        if (_show) draw();
        return traits_type::to_int_type(*gptr());
    }

private:
    void draw()
    {
        // Redrawn only when the figure shown changes: per cent of a known
        // size, else whole megabytes.
        const int WIDTH = 40;
        // A total of 0 means the size is unknown, and also avoids dividing by zero.
        const long long mark = _total > 0 ? static_cast<long long>(_count * 100 / _total)
                                          : static_cast<long long>(_count >> 20);
        if (mark == _drawn) return;
        _drawn = mark;
        if (_total > 0)
        {
            // With 50 of 200 MB read this gives 10 marks, followed by 30 blanks; the carriage
            // return lets the next drawing overwrite the line.
            const int filled = static_cast<int>(_count * WIDTH / _total);
            std::fprintf(stderr, "\r[%.*s%*s] %3lld%% %llu/%llu MB", filled, "########################################",
                         WIDTH - filled, "", mark, static_cast<unsigned long long>(_count >> 20),
                         static_cast<unsigned long long>(_total >> 20));
        }
        else
        {
            std::fprintf(stderr, "\r%llu MB read", static_cast<unsigned long long>(_count >> 20));
        }
        std::fflush(stderr);
    }

    std::streambuf* _pSource; // not owned
    std::uint64_t   _total;
    std::uint64_t   _count;
    bool            _show;
    long long       _drawn;   // the figure last drawn; -1: nothing drawn
    char            _buffer[64 * 1024];
};


InputFile::InputFile(const std::string& path, Progress progress):
    _name(path == "-" ? std::string("standard input") : path),
    _size(0),
    _stream(nullptr)
{
    std::streambuf* pSource;
    struct stat st;
    if (path == "-")
    {
        pSource = std::cin.rdbuf();
        // Redirecting from a file gives a size here, while a pipe leaves it 0.
        if (::fstat(0, &st) == 0 && S_ISREG(st.st_mode)) _size = static_cast<std::uint64_t>(st.st_size);
    }
    else
    {
        if (::stat(path.c_str(), &st) == 0)
        {
            // Opening a directory for reading can succeed on POSIX systems, so it is refused
            // before the open.
            if (S_ISDIR(st.st_mode)) throw ToolError(path + ": cannot open file: " + std::strerror(EISDIR));
            if (S_ISREG(st.st_mode)) _size = static_cast<std::uint64_t>(st.st_size);
        }
        _file.open(path, std::ios::binary);
        if (!_file) throw ToolError(path + ": cannot open file: " + std::strerror(errno));
        pSource = _file.rdbuf();
    }
    const bool show = progress == PROGRESS_ALWAYS
        || (progress == PROGRESS_AUTO && _size > PROGRESS_THRESHOLD && ::isatty(2));
    _ptrBuffer.reset(new CountingBuffer(pSource, _size, show));
    // rdbuf() also clears the bad state set by constructing the stream with a null buffer.
    _stream.rdbuf(_ptrBuffer.get());
}


InputFile::~InputFile()
{
}


std::string InputFile::readAll()
{
    std::string data;
    if (_size > 0) data.reserve(static_cast<std::size_t>(_size));
    char block[64 * 1024];
    // A short last block makes read() fail but still has a gcount(): 100000 bytes arrive as 65536
    // and 34464.
    while (_stream.read(block, sizeof block) || _stream.gcount() > 0)
        data.append(block, static_cast<std::size_t>(_stream.gcount()));
    if (_stream.bad()) throw ToolError(_name + ": cannot read: " + std::strerror(errno));
    return data;
}

} } // namespace Tarvo::Tools
