/*
 * Turns octets and streams into strings that tests can compare, and ties a scratch directory to
 * the lifetime of an object.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Tarvo {
namespace Test {

std::string hex(const std::string& bytes)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    // Unsigned octets keep b >> 4 within 0 to 15: E0 indexes digits 14 and 0.
    for (unsigned char b: bytes)
    {
        if (!text.empty())
            text += ' ';
        text += DIGITS[b >> 4];
        text += DIGITS[b & 0x0F];
    }
    return text;
}

std::string readOctets(std::istream& istr)
{
    std::string bytes;
    for (int c = istr.get(); c != std::char_traits<char>::eof(); c = istr.get())
        bytes += static_cast<char>(c);
    return bytes;
}

TemporaryDirectory::TemporaryDirectory()
{
    // mkdtemp fills in the six X in place, so the pattern must be writable and afterwards holds
    // the path created.
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-foundation-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    _path = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    // With an error code remove_all reports a failure there instead of throwing from the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

std::string TemporaryDirectory::writeFile(const std::string& name, const std::string& content) const
{
    const std::string file = _path + "/" + name;
    std::ofstream out(file, std::ios::binary);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + file);
    return file;
}

} // namespace Test
} // namespace Tarvo
