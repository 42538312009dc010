/*
 * Holds a path as an absolute flag, a list of directories and a file name, and converts it from
 * and to text. An empty file name means that the path denotes a directory, which the text shows by
 * a trailing "/". Directories from parsed text or from an appended path go through
 * pushDirectory(), which resolves "." and ".." as they arrive.
 */
#include "Tarvo/Path.h"

#include "Tarvo/Exception.h"

namespace Tarvo {

Path::Path():
    _absolute(false)
{
}

Path::Path(bool absolute):
    _absolute(absolute)
{
}

Path::Path(const std::string& path, Style style):
    _absolute(false)
{
    assign(path, style);
}

Path::Path(const char* path, Style style):
    _absolute(false)
{
    if (!path)
        throw NullPointerException("Path text is null");
    assign(std::string(path), style);
}

Path::Path(const Path& parent, const std::string& fileName):
    Path(parent)
{
    // A file name in `parent` turns into a directory, so "a/b" with "c" gives "a/b/c"; without
    // this step "c" would replace "b".
    makeDirectory();
    setFileName(fileName);
}

Path& Path::assign(const std::string& path, Style)
{
    // Both styles use "/" on the systems this library is built for.
    Path result(!path.empty() && path[0] == '/');
    std::string::size_type start = 0;
    // What precedes a "/" is a directory and what follows the last one is the file name: "/a//b/c"
    // gives directories a and b and name c. Empty segments are dropped.
    for (;;)
    {
        const std::string::size_type slash = path.find('/', start);
        const std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (slash == std::string::npos)
        {
            // A final dot segment names a directory, so "a/b/.." ends as "a/" with no file name.
            if (segment == "." || segment == "..")
                result.pushDirectory(segment);
            else
                result._name = segment;
            break;
        }
        if (!segment.empty())
            result.pushDirectory(segment);
        start = slash + 1;
    }
    *this = std::move(result);
    return *this;
}

// The root gives "/", an empty relative path gives an empty text.
std::string Path::toString(Style) const
{
    std::string text;
    if (_absolute)
        text += '/';
    for (const std::string& dir: _dirs)
    {
        text += dir;
        text += '/';
    }
    text += _name;
    return text;
}

Path& Path::makeDirectory()
{
    if (!_name.empty())
    {
        _dirs.push_back(_name);
        _name.clear();
    }
    return *this;
}

// The reverse of makeDirectory(): "a/b/" becomes "a/b". A path that has a file name, or no
// directory, stays as it is.
Path& Path::makeFile()
{
    if (_name.empty() && !_dirs.empty())
    {
        _name = _dirs.back();
        _dirs.pop_back();
    }
    return *this;
}

// The absolute flag of `path` is ignored: "a/b" with "/c/d" gives "a/b/c/d". Its leading ".."
// segments climb, so "../c" gives "a/c".
Path& Path::append(const Path& path)
{
    makeDirectory();
    for (const std::string& dir: path._dirs)
        pushDirectory(dir);
    _name = path._name;
    return *this;
}

Path& Path::pushDirectory(const std::string& dir)
{
    // A separator inside a name would make the text parse back into different parts.
    if (dir.find('/') != std::string::npos)
        throw InvalidArgumentException("Directory name contains a separator", dir);
    if (dir.empty() || dir == ".")
        return *this;
    if (dir == "..")
    {
        // A stored ".." cannot be cancelled by another one: "../../" keeps both, while "a/../"
        // leaves nothing.
        if (!_dirs.empty() && _dirs.back() != "..")
            _dirs.pop_back();
        else if (!_absolute)
            _dirs.push_back(dir); // a relative path may climb above its start
        // At the root of an absolute path ".." stays at the root.
        return *this;
    }
    _dirs.push_back(dir);
    return *this;
}

Path& Path::popDirectory()
{
    if (_dirs.empty())
        throw RangeException("Path has no directory to remove", toString());
    _dirs.pop_back();
    return *this;
}

// An index equal to depth() is valid and returns the file name, which may be empty.
const std::string& Path::directory(int n) const
{
    if (n < 0 || n > depth())
        throw RangeException("Path directory index out of range", toString());
    return n < depth() ? _dirs[static_cast<std::size_t>(n)] : _name;
}

Path& Path::setFileName(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        throw InvalidArgumentException("File name contains a separator", name);
    _name = name;
    return *this;
}

// The last dot splits the name: "a.tar.gz" has base "a.tar" and extension "gz", and ".x" has an
// empty base.
std::string Path::getBaseName() const
{
    const std::string::size_type dot = _name.rfind('.');
    return dot == std::string::npos ? _name : _name.substr(0, dot);
}

Path& Path::setBaseName(const std::string& name)
{
    const std::string extension = getExtension();
    // Tested separately because "a." has a dot but an empty extension; a new base "b" then gives
    // "b.".
    const bool hasExtension = _name.rfind('.') != std::string::npos;
    setFileName(hasExtension ? name + "." + extension : name);
    return *this;
}

std::string Path::getExtension() const
{
    const std::string::size_type dot = _name.rfind('.');
    return dot == std::string::npos ? std::string() : _name.substr(dot + 1);
}

// An empty extension removes the dot too: "a.txt" becomes "a".
Path& Path::setExtension(const std::string& extension)
{
    std::string name = getBaseName();
    if (!extension.empty())
    {
        name += '.';
        name += extension;
    }
    return setFileName(name);
}

// Drops the file name or, without one, the last directory: "/a/b" gives "/a/", then "/", which is
// its own parent.
Path Path::parent() const
{
    Path result(*this);
    if (!result._name.empty())
        result._name.clear();
    else if (!result._dirs.empty())
        result._dirs.pop_back();
    return result;
}

// "a/b" and "a/b/" differ, as b is a file name in one and a directory in the other.
bool Path::operator==(const Path& other) const
{
    return _absolute == other._absolute && _dirs == other._dirs && _name == other._name;
}

} // namespace Tarvo
