#ifndef Tarvo_FastInfoset_TestSupport_INCLUDED
#define Tarvo_FastInfoset_TestSupport_INCLUDED

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace Tarvo {
namespace FastInfoset {
namespace Test {

/// Runs f and expects it to throw E (or a subclass) with exactly message.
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
        EXPECT_EQ(message, exc.message());
    }
}

/// Bytes as spaced upper-case hex ("E0 00 00 01"), so that a diff reads.
std::string hex(const std::string& bytes);

/// The bytes of a hex text; spaces are ignored.
std::string unhex(const std::string& text);

/// Bits as a string of 0 and 1, most significant bit first, count bits long.
std::string bits(const std::string& bytes, std::size_t count);

/// Notes the largest single operator new request made while it lives
/// (TestSupport.cpp replaces the global operator new).
class AllocationProbe
{
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    std::size_t largest() const;
};

} } } // namespace Tarvo::FastInfoset::Test

#endif
