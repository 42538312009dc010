#ifndef Tarvo_FastInfoset_TestSupport_INCLUDED
#define Tarvo_FastInfoset_TestSupport_INCLUDED

#include "Foundation/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {
namespace Test {

// Foundation's test helpers serve the tests of every library.
using ::Tarvo::Test::expectThrowWithMessage;
using ::Tarvo::Test::hex;

/// The bytes of a hex text; spaces are ignored.
std::string unhex(const std::string& text);

/// Bits as a string of 0 and 1, most significant bit first, count bits long.
std::string bits(const std::string& bytes, std::size_t count);

/// The names of the .xml files in directory, sorted; none when it is missing.
std::vector<std::string> xmlFileNames(const std::string& directory);

/// The bytes of a file; empty when it cannot be read.
std::string readFile(const std::string& path);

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
