#ifndef Tarvo_Tools_OutputFile_INCLUDED
#define Tarvo_Tools_OutputFile_INCLUDED

#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>

namespace Tarvo {
namespace Tools {

/// A failure of the program itself (a file that cannot be opened or
/// written); what() is the whole message, the file named first.
class ToolError: public std::runtime_error
{
public:
    explicit ToolError(const std::string& message): std::runtime_error(message) {}
};

/// Where a command writes its result: standard output for "-", else a
/// temporary file beside the target that replaces the target only when
/// commit() succeeds, so that a failed command leaves no partial file behind.
/// A device or pipe is written in place.
class OutputFile
{
public:
    /// Creates the temporary file; throws ToolError when it cannot.
    explicit OutputFile(const std::string& path);
    /// Removes the temporary file unless committed.
    ~OutputFile();

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& stream();

    /// Flushes and closes the output and moves it to the target; throws
    /// ToolError when any of it fails.
    void commit();

    const std::string& path() const { return _path; }

private:
    void fail(const std::string& what, int error) const;

    std::string   _path;
    std::string   _temporary; // empty for standard output and devices
    std::ofstream _file;
    bool          _direct;    // a device or pipe, written in place
    bool          _committed;
};

} } // namespace Tarvo::Tools

#endif
