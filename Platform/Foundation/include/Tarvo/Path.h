#ifndef Tarvo_Foundation_Path_INCLUDED
#define Tarvo_Foundation_Path_INCLUDED

#include <string>
#include <vector>

namespace Tarvo {

/// A file system path as a list of directories and a file name, absolute or
/// relative. Purely textual: nothing here touches the file system (File does).
///
/// Parsing splits at "/", drops empty and "." segments and lets ".." remove
/// the directory before it (at the root of an absolute path it is dropped; a
/// relative path keeps leading ".." segments). The text after the last "/" is
/// the file name, except that "." and ".." there are directory steps, so a
/// file name never is "." or "..". A path whose text ends in "/" has an empty
/// file name: it names a directory.
///
/// PATH_NATIVE is the style of the system the library runs on; on the
/// POSIX systems it is built for, it equals PATH_UNIX. A value type.
class Path
{
public:
    enum Style
    {
        PATH_UNIX,
        PATH_NATIVE
    };

    /// An empty relative path.
    Path();
    /// An empty path, absolute (the root) or relative.
    explicit Path(bool absolute);
    explicit Path(const std::string& path, Style style = PATH_NATIVE);
    explicit Path(const char* path, Style style = PATH_NATIVE);
    /// `fileName` in the directory `parent` (whose own file name, if any, is
    /// taken as a directory).
    Path(const Path& parent, const std::string& fileName);

    Path& assign(const std::string& path, Style style = PATH_NATIVE);

    /// The text of the path: "/" first when absolute, a "/" after every
    /// directory, then the file name ("/a/b/c.txt", "a/b/", "" for an empty
    /// relative path).
    std::string toString(Style style = PATH_NATIVE) const;

    bool isAbsolute() const { return _absolute; }
    bool isRelative() const { return !_absolute; }
    /// True when the file name is empty.
    bool isDirectory() const { return _name.empty(); }
    bool isFile() const { return !_name.empty(); }

    /// Turns a file name into the last directory ("a/b" becomes "a/b/").
    Path& makeDirectory();
    /// Turns the last directory into the file name ("a/b/" becomes "a/b"),
    /// when there is no file name yet.
    Path& makeFile();
    /// Appends the directories and file name of `path` (taken as relative) to
    /// this path, whose file name becomes a directory first.
    Path& append(const Path& path);
    /// Adds a directory at the end; "." is ignored and ".." removes the last
    /// directory, as in parsing. A name containing "/" throws
    /// InvalidArgumentException.
    Path& pushDirectory(const std::string& dir);
    /// Removes the last directory; RangeException when there is none.
    Path& popDirectory();

    /// Number of directories.
    int depth() const { return static_cast<int>(_dirs.size()); }
    /// The n-th directory; n == depth() gives the file name. RangeException beyond.
    const std::string& directory(int n) const;
    const std::string& operator[](int n) const { return directory(n); }

    /// Sets the file name; one containing "/" throws InvalidArgumentException.
    Path& setFileName(const std::string& name);
    const std::string& getFileName() const { return _name; }

    /// The file name up to its last "." (all of it when there is none).
    std::string getBaseName() const;
    Path& setBaseName(const std::string& name);

    /// The file name after its last "."; empty when there is none.
    std::string getExtension() const;
    /// Replaces the extension, or adds it when there is none ("a.txt" with
    /// "wsdl" gives "a.wsdl", "a" gives "a.wsdl"); an empty extension removes
    /// it together with its ".".
    Path& setExtension(const std::string& extension);

    /// The directory that holds this path (its file name removed, or its last
    /// directory when it has none).
    Path parent() const;

    /// The separator of the native style.
    static char separator() { return '/'; }

    bool operator==(const Path& other) const;
    bool operator!=(const Path& other) const { return !(*this == other); }

private:
    bool                     _absolute;
    std::vector<std::string> _dirs;
    std::string              _name;
};

} // namespace Tarvo

#endif
