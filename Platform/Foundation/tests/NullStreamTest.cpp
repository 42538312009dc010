/*
 * Writes to the null stream by formatted, single-character and block output, including a megabyte
 * at once, and expects its state to stay good.
 */
#include "Tarvo/NullStream.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tarvo;

TEST(NullStreamTest, AcceptsEverythingAndNeverFails)
{
    NullOutputStream ostr;
    const std::string big(1 << 20, 'x');
    ostr << "text" << 42 << big;
    ostr.put('c');
    ostr.write(big.data(), static_cast<std::streamsize>(big.size()));
    ostr.flush();
    EXPECT_TRUE(ostr.good());
}
