#ifndef Tarvo_Foundation_File_INCLUDED
#define Tarvo_Foundation_File_INCLUDED

#include <string>

namespace Tarvo {

class Path;

/// A file or directory in the file system, named by a path (which need not
/// exist). The queries follow symbolic links and never throw: a path that
/// cannot be examined (missing, no permission) counts as absent.
class File
{
public:
    explicit File(const std::string& path);
    explicit File(const char* path);
    explicit File(const Path& path);

    const std::string& path() const { return _path; }

    bool exists() const;
    /// True for an existing regular file.
    bool isFile() const;
    /// True for an existing directory.
    bool isDirectory() const;

private:
    std::string _path;
};

} // namespace Tarvo

#endif
