#include "OutputFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvo {
namespace Tools {

namespace {

// The temporary file being written, for the signal handler: an interrupted
// command leaves no partial file behind either.
char temporaryName[4096];

extern "C" void removeTemporary(int signal)
{
    if (temporaryName[0] != '\0') ::unlink(temporaryName);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watch(const std::string& name)
{
    if (name.size() >= sizeof temporaryName) return;
    std::memcpy(temporaryName, name.c_str(), name.size() + 1);
    for (int signal: {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, removeTemporary);
}

void unwatch()
{
    for (int signal: {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    temporaryName[0] = '\0';
}

} // namespace


OutputFile::OutputFile(const std::string& path):
    _path(path),
    _direct(false),
    _committed(false)
{
    if (path == "-") return;

    // A device or a pipe (/dev/stdout, a named pipe) is written in place:
    // there is no file to replace, and a temporary one beside it would
    // replace the device node.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    {
        if (S_ISDIR(st.st_mode)) fail("cannot create file", EISDIR);
        _file.open(path, std::ios::binary);
        if (!_file) fail("cannot open file", errno);
        _direct = true;
        return;
    }

    // The temporary file goes into the target's directory, so that the
    // final rename stays on one file system and cannot half succeed.
    const std::string::size_type slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string pattern = directory + "." + base + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) fail("cannot create file", errno);
    _temporary = name.data();
    watch(_temporary);
    // mkstemp makes the file private; give it the permissions a new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    _file.open(_temporary, std::ios::binary | std::ios::trunc);
    if (!_file)
    {
        const int error = errno;
        ::unlink(_temporary.c_str());
        unwatch();
        _temporary.clear();
        fail("cannot create file", error);
    }
}


OutputFile::~OutputFile()
{
    if (!_committed && !_temporary.empty())
    {
        _file.close();
        ::unlink(_temporary.c_str());
    }
    if (!_temporary.empty()) unwatch();
}


std::ostream& OutputFile::stream()
{
    if (_temporary.empty() && !_direct) return std::cout;
    return _file;
}


void OutputFile::commit()
{
    if (_direct)
    {
        _file.close();
        if (_file.fail()) fail("cannot write", errno);
        _committed = true;
        return;
    }
    if (_temporary.empty())
    {
        std::cout.flush();
        if (!std::cout) fail("cannot write", errno);
        _committed = true;
        return;
    }
    _file.close();
    if (_file.fail()) fail("cannot write", errno);
    if (::rename(_temporary.c_str(), _path.c_str()) != 0) fail("cannot replace file", errno);
    _committed = true;
}


void OutputFile::fail(const std::string& what, int error) const
{
    std::string message = (_path == "-" ? std::string("standard output") : _path) + ": " + what;
    if (error != 0) message += ": " + std::string(std::strerror(error));
    throw ToolError(message);
}

} } // namespace Tarvo::Tools
