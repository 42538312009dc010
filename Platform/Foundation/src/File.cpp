/*
 * Asks the file system whether a path exists and whether it is a regular file or a directory,
 * afresh on each call.
 */
#include "Tarvo/File.h"

#include "Tarvo/Exception.h"
#include "Tarvo/Path.h"

#include <filesystem>
#include <system_error>

namespace Tarvo {

File::File(const std::string& path):
    _path(path)
{
}

// std::string must not be built from null, so "" stands in until the body can throw.
File::File(const char* path):
    _path(path ? path : "")
{
    if (!path)
        throw NullPointerException("File path is null");
}

File::File(const Path& path):
    _path(path.toString())
{
}

bool File::exists() const
{
    // With an error_code a failed lookup does not throw; the answer is then false.
    std::error_code ec;
    return !_path.empty() && std::filesystem::exists(_path, ec);
}

bool File::isFile() const
{
    std::error_code ec;
    return !_path.empty() && std::filesystem::is_regular_file(_path, ec);
}

bool File::isDirectory() const
{
    std::error_code ec;
    return !_path.empty() && std::filesystem::is_directory(_path, ec);
}

} // namespace Tarvo
