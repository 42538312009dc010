/*
 * Takes UUID values through text, octets and raw bytes and checks that the forms agree. Malformed
 * texts must be refused by tryParse(), parse() and the constructor alike, the first reporting
 * false and the others throwing. The last test fixes the ordering that lets a UUID be a key in a
 * sorted set.
 */
#include "Tarvo/UUID.h"

#include "Tarvo/Exception.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace Tarvo;

TEST(UUIDTest, ParsesEitherCaseAndPrintsLowerCase)
{
    const UUID upper("6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    const UUID lower("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    EXPECT_EQ(upper, lower);
    EXPECT_EQ("6ba7b810-9dad-11d1-80b4-00c04fd430c8", upper.toString());
    const UUID::Octets octets = {0x6B, 0xA7, 0xB8, 0x10, 0x9D, 0xAD, 0x11, 0xD1,
                                 0x80, 0xB4, 0x00, 0xC0, 0x4F, 0xD4, 0x30, 0xC8};
    EXPECT_EQ(octets, upper.octets()); // first two digits, first octet
    EXPECT_EQ(upper, UUID(octets));
}

TEST(UUIDTest, BytesInAndOut)
{
    // Character literals are used because an int such as 0xFF would not fit a signed char in a
    // braced list.
    const char bytes[16] = {'\x00', '\x01', '\x02', '\x03', '\x04', '\x05', '\x06', '\x07',
                            '\x08', '\x09', '\x0A', '\x0B', '\x0C', '\x0D', '\x0E', '\xFF'};
    UUID uuid;
    EXPECT_TRUE(uuid.isNull());
    EXPECT_EQ(UUID::null(), uuid);
    uuid.copyFrom(bytes);
    EXPECT_EQ("00010203-0405-0607-0809-0a0b0c0d0eff", uuid.toString());
    char out[16];
    uuid.copyTo(out);
    // The length is given because the first octet is zero and would end a C string at once.
    EXPECT_EQ(std::string(bytes, 16), std::string(out, 16));
    EXPECT_EQ(uuid, UUID(uuid.toString()));
}

TEST(UUIDTest, MalformedTextsAreRefused)
{
    // Several of these have the right 36 characters, so a length check alone would let them pass.
    // The leading space and plus sign are forms that number parsers such as strtol accept.
    const char* const texts[] = {
        "",
        "6ba7b810-9dad-11d1-80b4-00c04fd430c",    // short
        "6ba7b810-9dad-11d1-80b4-00c04fd430c8a",  // long
        "6ba7b8109dad-11d1-80b4-00c04fd430c8-",   // dash misplaced
        "6ba7b810-9dad-11d1-80b4_00c04fd430c8",   // wrong separator
        "6ba7b810-9dad-11d1-80b4-00c04fd430cg",   // no hex digit
        "{6ba7b810-9dad-11d1-80b4-00c04fd430c}",  // braces
        " 6ba7b810-9dad-11d1-80b4-00c04fd430c",
        "6ba7b810-9dad-11d1-80b4-00c04fd430c\xC3",
        "+ba7b810-9dad-11d1-80b4-00c04fd430c8",
    };
    const UUID before("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    for (const char* text: texts)
    {
        SCOPED_TRACE(text);
        UUID uuid(before);
        EXPECT_FALSE(uuid.tryParse(text));
        EXPECT_EQ(before, uuid); // unchanged
        // For an empty text the message ends without the colon.
        const std::string message = *text ? std::string("Invalid UUID string: ") + text : "Invalid UUID string";
        Tarvo::Test::expectThrowWithMessage<SyntaxException>([&] { uuid.parse(text); }, message);
        EXPECT_THROW(UUID{std::string(text)}, SyntaxException);
    }
}

TEST(UUIDTest, OrdersByOctets)
{
    // The order is decided at the first octet that differs: a has 00 where b has 01, so the ff
    // after it does not count. c sorts last only if ff compares as 255, not as a negative char.
    const UUID a("00000000-0000-0000-0000-0000000000ff");
    const UUID b("00000000-0000-0000-0000-000000000100");
    const UUID c("ff000000-0000-0000-0000-000000000000");
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_GT(c, a);
    EXPECT_NE(a, b);
    EXPECT_LE(a, a);
    // a is given twice, and the set keeps one of them.
    std::set<UUID> set = {c, a, b, a};
    EXPECT_EQ(3u, set.size());
    EXPECT_EQ(a, *set.begin());
}
