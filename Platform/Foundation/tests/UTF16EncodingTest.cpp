/*
 * Encodes and decodes single code points in both byte orders and checks the octet counts returned,
 * where 0 means that nothing could be encoded.
 */
#include "Tarvo/UTF16Encoding.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tarvo;

TEST(UTF16EncodingTest, ByteOrders)
{
    unsigned char buffer[4];
    UTF16Encoding big(UTF16Encoding::BIG_ENDIAN_BYTE_ORDER);
    UTF16Encoding little(UTF16Encoding::LITTLE_ENDIAN_BYTE_ORDER);
    EXPECT_EQ(UTF16Encoding::BIG_ENDIAN_BYTE_ORDER, UTF16Encoding().getByteOrder());
    EXPECT_STREQ("UTF-16", big.canonicalName());

    ASSERT_EQ(4, big.encode(0x1F600, buffer, 4));
    EXPECT_EQ(std::string("\xD8\x3D\xDE\x00", 4), std::string(reinterpret_cast<char*>(buffer), 4));
    ASSERT_EQ(4, little.encode(0x1F600, buffer, 4));
    EXPECT_EQ(std::string("\x3D\xD8\x00\xDE", 4), std::string(reinterpret_cast<char*>(buffer), 4));
    ASSERT_EQ(2, little.encode(0x20AC, buffer, 4));
    EXPECT_EQ(std::string("\xAC\x20", 2), std::string(reinterpret_cast<char*>(buffer), 2));

    int ch;
    const unsigned char pair[] = {0x3D, 0xD8, 0x00, 0xDE};
    EXPECT_EQ(4, little.decode(pair, 4, ch));
    EXPECT_EQ(0x1F600, ch);
    // Read big-endian, the first unit is 3DD8, which is no surrogate, so decoding stops after two
    // octets.
    EXPECT_EQ(2, big.decode(pair, 4, ch)); // 3DD8 then D800 unpaired: two units
    EXPECT_EQ(0x3DD8, ch);

    // Negative values, surrogates and anything above 10FFFF have no encoding.
    for (int bad: {-1, 0xD800, 0xDC00, 0x110000})
        EXPECT_EQ(0, big.encode(bad, buffer, 4)) << bad;
    // 10000 is the first code point that needs two units, four octets, and only two are offered.
    EXPECT_EQ(0, big.encode(0x10000, buffer, 2)); // no room for the pair
}
