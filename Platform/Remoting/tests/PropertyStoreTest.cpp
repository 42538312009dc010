/*
 * Tests the named properties that serializers and deserializers both carry. A name holds a stack
 * of values: push adds one, set replaces the whole stack, get reads the top and pop removes it.
 * The tests drive this through the text serializer and deserializer, and also check that reset()
 * clears the properties and calls the class's own hook.
 */
#include "Tarvo/Remoting/PropertyStore.h"

#include "TestSupport.h"

#include "Tarvo/Remoting/Deserializer.h"
#include "Tarvo/Remoting/Serializer.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Tarvo::Remoting;
using namespace Tarvo::Remoting::Test;

// A stacked property is read and popped until absent, last pushed first.
TEST(PropertyStoreTest, StackedPropertyDrainsInReverseOrderOfPushing)
{
    CallLog log;
    TextSerializer ser(log);
    ser.pushProperty(Serializer::PROP_HEADER, "first");
    ser.pushProperty(Serializer::PROP_HEADER, "second");
    ser.pushProperty(Serializer::PROP_HEADER, "second");  // values may repeat
    std::vector<std::string> drained;
    // hasProperty turns false once the last value is popped, which ends the loop; another pop
    // would throw.
    while (ser.hasProperty(Serializer::PROP_HEADER))
    {
        drained.push_back(ser.getProperty(Serializer::PROP_HEADER));
        ser.popProperty(Serializer::PROP_HEADER);
    }
    EXPECT_EQ((std::vector<std::string>{"second", "second", "first"}), drained);
}

TEST(PropertyStoreTest, SetReplacesEveryValueAndNamesAreIndependent)
{
    CallLog log;
    TextDeserializer deser(log);
    deser.pushProperty("a", "1");
    deser.pushProperty("a", "2");
    // Replaces both pushed values, so the single pop below leaves "a" without any. Had set changed
    // just the top, "1" would remain.
    deser.setProperty("a", "3");
    // An empty value still counts as present, which is why callers must ask hasProperty and not
    // compare with an empty string.
    deser.setProperty("b", "");
    EXPECT_EQ("3", deser.getProperty("a"));
    deser.popProperty("a");
    EXPECT_FALSE(deser.hasProperty("a"));
    EXPECT_TRUE(deser.hasProperty("b"));
    EXPECT_EQ("", deser.getProperty("b"));

    deser.clearAllProperties();
    EXPECT_FALSE(deser.hasProperty("b"));
    expectThrowWithMessage<Tarvo::NotFoundException>([&] { deser.getProperty("b"); }, "No such property: b");
    expectThrowWithMessage<Tarvo::NotFoundException>([&] { deser.popProperty("b"); }, "No such property: b");
}

TEST(PropertyStoreTest, ResetClearsThePropertiesAndCallsTheHook)
{
    CallLog log;
    TextSerializer ser(log);
    TextDeserializer deser(log);
    ser.setProperty(Serializer::PROP_NAMESPACE, "urn:x");
    deser.pushProperty(Serializer::PROP_HEADER, "h");
    ser.reset();
    deser.reset();
    EXPECT_FALSE(ser.hasProperty(Serializer::PROP_NAMESPACE));
    EXPECT_FALSE(deser.hasProperty(Serializer::PROP_HEADER));

    std::ostringstream out;
    std::istringstream in;
    ser.setOutputStream(out);
    deser.setInputStream(in);
    // Both objects write to the same log, so this shows their order too. Setting and pushing
    // properties leaves no entry.
    EXPECT_EQ((CallLog{"ser.resetImpl", "deser.resetImpl", "ser.setOutputStreamImpl", "deser.setInputStreamImpl"}), log);
    // With equal names, a header would be taken for a namespace and the other way round.
    EXPECT_NE(Serializer::PROP_HEADER, Serializer::PROP_NAMESPACE);
}

// After a clear (which keeps the memory of the old properties), every name
// starts without values: a pushed one holds only what was pushed since, a
// set one only its value, whatever the old properties held.
TEST(PropertyStoreTest, ClearedStoreTakesNewPropertiesAsANewOne)
{
    CallLog log;
    TextSerializer ser(log);
    const std::string longValue(400, 'v');
    // Round 0 starts with an empty store; the later rounds run on one that has been filled and
    // cleared.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        ser.clearAllProperties();
        ser.pushProperty("pushed", "p" + std::to_string(round));
        // A long value between two short ones: remains of its 400 characters would show in round
        // 2.
        ser.setProperty("set", round == 1 ? longValue : "s" + std::to_string(round));
        // set followed by push gives a stack of two, read back below as "top" and then "old".
        ser.setProperty("stacked", "old");
        ser.pushProperty("stacked", "top");
        // The names shift by one per round: round 1 sets n1 to n10, so n11 is absent and n10 holds
        // "9".
        for (int i = 0; i < 10; ++i)
            ser.setProperty("n" + std::to_string(i + round), std::to_string(i));

        EXPECT_EQ("p" + std::to_string(round), ser.getProperty("pushed"));
        ser.popProperty("pushed");
        EXPECT_FALSE(ser.hasProperty("pushed"));
        EXPECT_EQ(round == 1 ? longValue : "s" + std::to_string(round), ser.getProperty("set"));
        ser.popProperty("set");
        EXPECT_FALSE(ser.hasProperty("set"));
        EXPECT_EQ("top", ser.getProperty("stacked"));
        ser.popProperty("stacked");
        EXPECT_EQ("old", ser.getProperty("stacked"));
        EXPECT_FALSE(ser.hasProperty("n" + std::to_string(round + 10)));
        EXPECT_EQ("9", ser.getProperty("n" + std::to_string(round + 9)));
    }
}
