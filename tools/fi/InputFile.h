#ifndef Tarvo_Tools_InputFile_INCLUDED
#define Tarvo_Tools_InputFile_INCLUDED

#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <string>

namespace Tarvo {
namespace Tools {

/// The input of a command: a file, or standard input for "-", read through
/// a buffer that counts the bytes and, when asked, draws a progress bar on
/// standard error. One reader, one thread.
class InputFile
{
public:
    enum Progress
    {
        PROGRESS_AUTO,   // inputs above PROGRESS_THRESHOLD when standard error is a terminal
        PROGRESS_ALWAYS,
        PROGRESS_NEVER
    };

    static constexpr std::uint64_t PROGRESS_THRESHOLD = 16 * 1024 * 1024;

    /// Opens the file; throws ToolError when it cannot.
    InputFile(const std::string& path, Progress progress);
    /// Ends the progress line, if one was drawn.
    ~InputFile();

    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::istream& stream() { return _stream; }
    /// The name used in messages.
    const std::string& name() const { return _name; }
    /// The size, when the input is a regular file; 0 otherwise.
    std::uint64_t size() const { return _size; }
    /// The whole input, read to its end.
    std::string readAll();

private:
    class CountingBuffer;

    std::string    _name;
    std::uint64_t  _size;
    std::ifstream  _file;
    std::unique_ptr<CountingBuffer> _ptrBuffer;
    std::istream   _stream;
};

} } // namespace Tarvo::Tools

#endif
