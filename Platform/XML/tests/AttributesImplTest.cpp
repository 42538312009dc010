/*
 * Checks the attribute list that the XML code hands to its handlers: lookup by index, by qualified
 * name and by namespace plus local name, and the independence of copies. Both tests start from the
 * same three attributes, two of which share the local name lang in different namespaces. A lookup
 * by name that finds nothing answers -1 or an empty string, while an index out of range throws.
 */
#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/Exception.h"
#include <gtest/gtest.h>

using namespace Tarvo::XML;

namespace {

AttributesImpl sample()
{
    AttributesImpl attributes;
    attributes.addAttribute("", "id", "id", "ID", "7");
    attributes.addAttribute("urn:x", "lang", "x:lang", "CDATA", "en");
    attributes.addAttribute("urn:y", "lang", "y:lang", "CDATA", "de");
    return attributes;
}

} // namespace

TEST(AttributesImplTest, LooksUpByIndexQualifiedNameAndNamespace)
{
    const AttributesImpl attributes = sample();
    ASSERT_EQ(3, attributes.getLength());
    EXPECT_EQ("urn:x", attributes.getURI(1));
    EXPECT_EQ("lang", attributes.getLocalName(1));
    EXPECT_EQ("x:lang", attributes.getQName(1));
    EXPECT_EQ("CDATA", attributes.getType(1));
    EXPECT_EQ("en", attributes.getValue(1));

    EXPECT_EQ(2, attributes.getIndex("y:lang"));
    EXPECT_EQ(2, attributes.getIndex("urn:y", "lang"));
    // The one-argument form matches the whole qualified name, so x:lang and y:lang do not answer
    // to lang. The two-argument form needs the namespace too.
    EXPECT_EQ(-1, attributes.getIndex("lang"));
    EXPECT_EQ(-1, attributes.getIndex("", "lang"));
    EXPECT_EQ("de", attributes.getValue("urn:y", "lang"));
    EXPECT_EQ("7", attributes.getValue("id"));
    EXPECT_EQ("ID", attributes.getType("id"));
    EXPECT_EQ("ID", attributes.getType("", "id"));
    EXPECT_EQ("", attributes.getValue("missing"));
    EXPECT_EQ("", attributes.getType("urn:z", "id"));
    // With three attributes the valid indexes are 0 to 2, so 3 is the first one refused.
    EXPECT_THROW(attributes.getValue(3), Tarvo::AssertionViolationException);
    EXPECT_THROW(attributes.getQName(-1), Tarvo::AssertionViolationException);
}

TEST(AttributesImplTest, CopiesAreIndependentAndClearReusesStorage)
{
    AttributesImpl original = sample();
    const Attributes& asInterface = original;
    AttributesImpl copy(asInterface);
    AttributesImpl assigned;
    assigned = original;

    original.setValue(0, "changed");
    // Removal closes the gap: y:lang moves from index 2 to 1.
    original.removeAttribute(1);
    EXPECT_EQ(2, original.getLength());
    EXPECT_EQ("y:lang", original.getQName(1));
    for (const AttributesImpl* p : {&copy, &assigned})
    {
        ASSERT_EQ(3, p->getLength());
        EXPECT_EQ("7", p->getValue(0));
        EXPECT_EQ("x:lang", p->getQName(1));
    }

    copy.clear();
    EXPECT_EQ(0, copy.getLength());
    EXPECT_EQ(-1, copy.getIndex("id"));
    copy.addAttribute("", "b", "b", "CDATA", "2");
    ASSERT_EQ(1, copy.getLength());
    EXPECT_EQ("b", copy.getQName(0));
    EXPECT_EQ("2", copy.getValue(0));

    AttributesImpl moved(std::move(copy));
    EXPECT_EQ(1, moved.getLength());
    // The moved-from list is read on purpose: it must be left empty.
    EXPECT_EQ(0, copy.getLength());
}
