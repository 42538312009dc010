/*
 * Checks that the three ways to take a qualified name apart agree: split, prefix and localName
 * must give the same parts for each case.
 */
#include "Tarvo/XML/Name.h"
#include <gtest/gtest.h>

using namespace Tarvo::XML;

TEST(NameTest, SplitsAtTheFirstColon)
{
    struct Case
    {
        const char* qname;
        const char* prefix;
        const char* localName;
    };
    const Case cases[] = {
        {"p:local", "p", "local"},
        {"local", "", "local"},
        {":x", "", "x"},
        {"a:b:c", "a", "b:c"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.qname);
        // Filled beforehand, so a split that leaves an output untouched for an empty part is
        // noticed.
        XMLString prefix("stale");
        XMLString localName("stale");
        Name::split(c.qname, prefix, localName);
        EXPECT_EQ(c.prefix, prefix);
        EXPECT_EQ(c.localName, localName);
        EXPECT_EQ(c.prefix, Name::prefix(c.qname));
        EXPECT_EQ(c.localName, Name::localName(c.qname));
    }
}
