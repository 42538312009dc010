/*
 * Copies streams through buffers of various sizes and checks the returned count, the copied data
 * and the state of both ends. The count covers what reached the target, so a failed target yields
 * 0.
 */
#include "Tarvo/StreamCopier.h"

#include "Tarvo/MemoryStream.h"
#include "Tarvo/NullStream.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Tarvo;

TEST(StreamCopierTest, CopiesToTheEndAndCountsAtAnyBufferSize)
{
    std::string data;
    for (int i = 0; i < 20000; ++i)
        data += static_cast<char>(i);
    // The size 0 must still copy everything. 7 doesn't divide 20000, so the last read brings a
    // single octet, and the largest size exceeds the data.
    for (std::size_t bufferSize: {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(8192), data.size(),
                                  std::size_t(1) << 16})
    {
        SCOPED_TRACE(bufferSize);
        MemoryInputStream istr(data.data(), data.size());
        std::ostringstream ostr;
        EXPECT_EQ(static_cast<std::streamsize>(data.size()), StreamCopier::copyStream(istr, ostr, bufferSize));
        EXPECT_EQ(data, ostr.str());
    }
}

TEST(StreamCopierTest, DrainsIntoANullStream)
{
    std::istringstream istr(std::string(100000, 'z'));
    NullOutputStream sink;
    EXPECT_EQ(100000, StreamCopier::copyStream(istr, sink));
    // Confirms that the source was read to its end.
    EXPECT_EQ(std::char_traits<char>::eof(), istr.peek());
}

TEST(StreamCopierTest, StopsWhenTheTargetFails)
{
    std::istringstream istr("abcdef");
    std::ostringstream ostr;
    ostr.setstate(std::ios::badbit);
    EXPECT_EQ(0, StreamCopier::copyStream(istr, ostr, 2));
}
