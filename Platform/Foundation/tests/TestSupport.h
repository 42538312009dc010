#ifndef Tarvo_Foundation_TestSupport_INCLUDED
#define Tarvo_Foundation_TestSupport_INCLUDED

#include <gtest/gtest.h>

#include <istream>
#include <string>
#include <typeinfo>

namespace Tarvo {
namespace Test {

/// Runs f and expects an exception of exactly class E (not a subclass) with
/// exactly message. The tests of every library use this one check.
template <class E, class F>
void expectThrowWithMessage(F f, const std::string& message)
{
    try
    {
        f();
        ADD_FAILURE() << "nothing thrown, expected: " << message;
    }
    catch (const E& exc)
    {
        EXPECT_EQ(typeid(E), typeid(exc)) << "thrown: " << exc.className() << ": " << exc.message();
        EXPECT_EQ(message, exc.message());
    }
}

/// Bytes as spaced upper-case hex ("E0 00 00 01"), so that a diff reads.
std::string hex(const std::string& bytes);

/// Reads istr to its end octet by octet, as callers that check the stream
/// after each one do: a fault ends the text with badbit, it does not throw.
std::string readOctets(std::istream& istr);

/// A fresh directory under the system's temporary directory, removed with
/// everything in it when the object goes.
class TemporaryDirectory
{
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return _path; }
    /// Writes `content` to the file `name` inside the directory; returns its path.
    std::string writeFile(const std::string& name, const std::string& content) const;

private:
    std::string _path;
};

} // namespace Test
} // namespace Tarvo

#endif
