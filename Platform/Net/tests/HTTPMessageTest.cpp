/*
 * Checks the header fields that requests and responses share, using HTTPRequest as the concrete
 * message. The first tests treat the fields as a plain multimap, including reuse of one message
 * for many sets of fields. The later ones cover the typed accessors for length, coding, content
 * type and keep-alive, which read and write the same fields. Values stored with set() are not
 * checked for meaning there; a malformed length, for example, is noticed only when it is read.
 */
#include "Tarvo/Net/HTTPMessage.h"

#include "TestSupport.h"
#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Net/NetException.h"

#include <string>
#include <utility>
#include <vector>

using namespace Tarvo::Net;
using namespace Tarvo::Net::Test;

// Field names match without regard to case; set() replaces every field of
// the name, add() keeps the others, iteration shows all.
TEST(HTTPMessageTest, FieldsAreACaseInsensitiveMultimap)
{
    HTTPRequest message;
    message.add("Accept", "text/xml");
    message.add("ACCEPT", "text/html");
    message.set("x-one", "1");
    EXPECT_EQ(3u, message.headerCount());
    // With several fields of one name, get() returns the one added first.
    EXPECT_EQ("text/xml", message.get("accept"));
    EXPECT_TRUE(message.has("X-ONE"));
    std::string all;
    for (const auto& field: message)
        all += field.first + "=" + field.second + ";";
    EXPECT_EQ("Accept=text/xml;ACCEPT=text/html;x-one=1;", all);

    // Replaces both "Accept" and "ACCEPT" with a single field, so the count drops from 3 to 2.
    message.set("Accept", "*/*");
    EXPECT_EQ(2u, message.headerCount());
    EXPECT_EQ("*/*", message.get("Accept"));
    message.erase("x-ONE");
    EXPECT_FALSE(message.has("x-one"));
    EXPECT_EQ("fallback", message.get("x-one", "fallback"));
    // Without a fallback a missing field is an error, and the message is the name as the caller
    // wrote it.
    expectThrowWithMessage<Tarvo::NotFoundException>([&] { message.get("x-one"); }, "x-one");
}

// A message used for one set of fields after another (clearHeaders() keeps
// the memory of the last ones) holds exactly the new fields, as a new
// message would, whatever the sizes of the old and new ones; a copy holds
// only the fields.
TEST(HTTPMessageTest, ClearedMessageTakesNewFieldsAsANewOne)
{
    const std::string longValue(300, 'v');
    const std::string hugeValue(20000, 'h');
    // The rounds grow, shrink and empty the message in turn: long and huge values, no fields, then
    // 19 short fields, then one. In the fourth round "a" arrives after "B" but must still be
    // listed next to "A". Text left from a longer earlier round would show up in the comparison.
    const std::vector<std::vector<std::pair<std::string, std::string>>> rounds = {
        {{"Host", "a"}, {"Content-Type", "text/xml; charset=utf-8"}, {"X-Long", longValue}},
        {{"SOAPAction", "\"http://example.com/calculator/add\""}, {"soapaction", "2"}, {"X-Huge", hugeValue}},
        {},
        {{"A", "1"}, {"B", ""}, {"a", "3"}, {"C", longValue}, {"D", "4"}, {"E", "5"}, {"F", "6"}, {"G", "7"},
         {"H", "8"}, {"I", "9"}, {"J", "10"}, {"K", "11"}, {"L", "12"}, {"M", "13"}, {"N", "14"}, {"O", "15"},
         {"P", "16"}, {"Q", "17"}, {"R", "18"}},
        {{"Host", "b"}},
    };
    HTTPRequest message;
    for (std::size_t round = 0; round < rounds.size(); ++round)
    {
        SCOPED_TRACE(round);
        message.clearHeaders();
        EXPECT_EQ(0u, message.headerCount());
        // A message without any past takes the same fields and serves as the expected result.
        HTTPRequest fresh;
        for (std::size_t i = 0; i < rounds[round].size(); ++i)
        {
            const auto& field = rounds[round][i];
            // Fields at odd positions are passed as temporaries and those at even positions as
            // named strings, so both kinds of argument are mixed within one message.
            if (i % 2)
                message.add(std::string(field.first), std::string(field.second));
            else
                message.add(field.first, field.second);
            fresh.add(field.first, field.second);
        }
        // Also adds a field through set(), where no field of that name exists yet. In the empty
        // round it is the only field.
        message.set("X-Set", "set");
        fresh.set("X-Set", "set");
        const std::vector<std::pair<std::string, std::string>> got(message.begin(), message.end());
        const std::vector<std::pair<std::string, std::string>> expected(fresh.begin(), fresh.end());
        EXPECT_EQ(expected, got);

        HTTPRequest copy(message);
        // Clearing the source before looking at the copy shows that the copy does not refer to the
        // source's memory.
        message.clearHeaders();
        EXPECT_EQ(expected, (std::vector<std::pair<std::string, std::string>>(copy.begin(), copy.end())));
        // Assigning over a filled message must replace its fields; adding to them would list each
        // one twice.
        copy = fresh;
        EXPECT_EQ(expected, (std::vector<std::pair<std::string, std::string>>(copy.begin(), copy.end())));
    }
}

// The framing fields: content length, transfer encoding, content type.
TEST(HTTPMessageTest, FramingFields)
{
    HTTPRequest message;
    EXPECT_EQ(HTTPMessage::UNKNOWN_CONTENT_LENGTH, message.getContentLength());
    EXPECT_FALSE(message.hasContentLength());
    // The value does not fit in 32 bits, so a narrower type anywhere on the way would change it.
    message.setContentLength(1234567890123);
    EXPECT_EQ("1234567890123", message.get("content-length"));
    EXPECT_EQ(1234567890123, message.getContentLength());
    // The unknown length is expressed by having no field at all, so setting it removes the field.
    // Other negative values, such as -2 below, are refused.
    message.setContentLength(HTTPMessage::UNKNOWN_CONTENT_LENGTH);
    EXPECT_FALSE(message.hasContentLength());
    EXPECT_THROW(message.setContentLength(-2), Tarvo::InvalidArgumentException);

    // Without a Transfer-Encoding field the coding reads as identity. Turning chunked off goes
    // back to that state by removing the field.
    EXPECT_EQ(HTTPMessage::IDENTITY_TRANSFER_ENCODING, message.getTransferEncoding());
    EXPECT_FALSE(message.getChunkedTransferEncoding());
    message.setChunkedTransferEncoding(true);
    EXPECT_EQ("chunked", message.get("Transfer-Encoding"));
    EXPECT_TRUE(message.getChunkedTransferEncoding());
    message.setChunkedTransferEncoding(false);
    EXPECT_FALSE(message.has("Transfer-Encoding"));

    EXPECT_EQ(HTTPMessage::UNKNOWN_CONTENT_TYPE, message.getContentType());
    message.setContentType("text/xml; charset=utf-8");
    EXPECT_EQ("text/xml; charset=utf-8", message.get("Content-Type"));
}

// A peer's Content-Length must be a plain decimal number.
TEST(HTTPMessageTest, MalformedContentLengthIsRefused)
{
    // A lenient number parser such as strtol() would accept "+5", " 5" and the leading digits of
    // "12a", so these need explicit refusal. The last value has 20 digits and exceeds a 64-bit
    // integer.
    for (const char* value: {"", "12a", "-1", "+5", " 5", "99999999999999999999"})
    {
        SCOPED_TRACE(value);
        HTTPRequest message;
        message.set("Content-Length", value);
        expectThrowWithMessage<MessageException>([&] { message.getContentLength(); },
                                                 *value ? std::string("Invalid Content-Length: ") + value
                                                        : std::string("Invalid Content-Length"));
    }
}

// Chunked framing is on only when chunked is the last coding listed.
TEST(HTTPMessageTest, ChunkedMeansTheLastCoding)
{
    struct Case { const char* value; bool chunked; };
    // Spaces around a coding and its case do not matter. "xchunked" shows that the whole coding is
    // compared, not just the end of the field value.
    for (const Case& c: {Case{"chunked", true}, Case{"Chunked", true}, Case{"gzip, chunked", true},
                         Case{"gzip,chunked ", true}, Case{"chunked, gzip", false}, Case{"gzip", false},
                         Case{"xchunked", false}})
    {
        SCOPED_TRACE(c.value);
        HTTPRequest message;
        message.set("Transfer-Encoding", c.value);
        EXPECT_EQ(c.chunked, message.getChunkedTransferEncoding());
    }
}

// Without a Connection field HTTP/1.1 keeps the connection and HTTP/1.0
// does not; the field decides otherwise.
TEST(HTTPMessageTest, KeepAliveFollowsVersionAndConnectionField)
{
    struct Case { const char* version; const char* connection; bool keepAlive; };
    // A null connection means that the field is left out. "Upgrade, close" is searched as a list,
    // so "close" counts in second place, while "Upgrade" alone says nothing about keeping the
    // connection and leaves the version's default in force.
    for (const Case& c: {Case{"HTTP/1.1", nullptr, true}, Case{"HTTP/1.0", nullptr, false},
                         Case{"HTTP/1.1", "close", false}, Case{"HTTP/1.1", "Close", false},
                         Case{"HTTP/1.0", "keep-alive", true}, Case{"HTTP/1.0", "Keep-Alive", true},
                         Case{"HTTP/1.1", "Upgrade, close", false}, Case{"HTTP/1.1", "Upgrade", true}})
    {
        SCOPED_TRACE(std::string(c.version) + " " + (c.connection ? c.connection : "-"));
        HTTPRequest message(c.version);
        if (c.connection)
            message.set("Connection", c.connection);
        EXPECT_EQ(c.keepAlive, message.getKeepAlive());
    }
    HTTPRequest message(HTTPMessage::HTTP_1_0);
    // The setter writes the field in both directions, so the choice is stated outright and does
    // not depend on the version's default.
    message.setKeepAlive(true);
    EXPECT_EQ("Keep-Alive", message.get("Connection"));
    message.setKeepAlive(false);
    EXPECT_EQ("Close", message.get("Connection"));
}
