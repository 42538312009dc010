/*
 * Parses short XML texts with SAXParser into an XmlContentHandler and checks the tree of entries
 * that results. The helper connects a new parser to the caller's handler and returns the handler's
 * data, whose children are the top-level elements. The tests then walk the names, values,
 * attributes and namespaces from there. Some use one handler for several documents, where a new
 * parse replaces the tree, so a reference must be read before the next one.
 */
#include "Tarvo/Remoting/Wrenlet/XmlContentHandler.h"

#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"

#include <gtest/gtest.h>

#include <string>

using Tarvo::Remoting::Wrenlet::XmlContentHandler;

namespace {

// The returned reference comes from the handler, not from the local parser, so the handler must
// outlive every use of it.
const XmlContentHandler::Entry& parse(XmlContentHandler& handler, const std::string& xml, bool namespaces = true)
{
    Tarvo::XML::SAXParser parser;
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACES, namespaces);
    parser.setContentHandler(&handler);
    parser.parseString(xml);
    return handler.getData();
}

TEST(XmlContentHandlerTest, BuildsTheTreeInDocumentOrder)
{
    XmlContentHandler handler;
    const auto& doc = parse(handler, "<r:root xmlns:r=\"urn:r\" a=\"1\"><x>one<!-- c --> &amp; two</x>"
                                     "<y/><x>three</x></r:root>");
    ASSERT_EQ(1u, doc._children.size());
    const auto& root = doc._children[0];
    EXPECT_EQ("root", root._name);
    EXPECT_EQ("urn:r", root._namespaceURI);
    // An attribute without a prefix is in no namespace, even on an element that is in one, so the
    // lookup passes an empty URI.
    EXPECT_EQ("1", root._attributes.getValue("", "a"));
    ASSERT_EQ(3u, root._children.size());
    EXPECT_EQ("x", root._children[0]._name);
    EXPECT_EQ("one & two", root._children[0]._value);  // pieces concatenated
    EXPECT_EQ("y", root._children[1]._name);
    EXPECT_EQ("", root._children[1]._value);
    EXPECT_EQ("three", root._children[2]._value);
}

TEST(XmlContentHandlerTest, WhitespaceIsAValueOnlyWithoutChildElements)
{
    XmlContentHandler handler;
    const auto& doc = parse(handler, "<root>\n  <s>   </s>\n  <t>\n    <u> a </u>\n  </t>\n</root>\n");
    const auto& root = doc._children[0];
    // The line breaks and indents around the children are dropped here, while the childless s
    // keeps its three spaces.
    EXPECT_EQ("", root._value);
    EXPECT_EQ("   ", root._children[0]._value);
    EXPECT_EQ("", root._children[1]._value);
    EXPECT_EQ(" a ", root._children[1]._children[0]._value);
}

TEST(XmlContentHandlerTest, QualifiedNamesWithoutNamespaceProcessing)
{
    XmlContentHandler handler;
    // With namespace processing off, the prefix stays in the name.
    const auto& doc = parse(handler, "<p:a xmlns:p=\"urn:p\"><p:b/></p:a>", false);
    EXPECT_EQ("p:a", doc._children[0]._name);
    EXPECT_EQ("p:b", doc._children[0]._children[0]._name);
}

TEST(XmlContentHandlerTest, EachDocumentStartsAFreshTree)
{
    XmlContentHandler handler;
    parse(handler, "<a><b/></a>");
    const auto& doc = parse(handler, "<c/>");
    ASSERT_EQ(1u, doc._children.size());
    EXPECT_EQ("c", doc._children[0]._name);
    EXPECT_TRUE(doc._children[0]._children.empty());
}

TEST(XmlContentHandlerTest, ALaterTreeCarriesNothingOfEarlierOnes)
{
    // The entries of a tree are reused for the next: none may keep a value,
    // an attribute, a namespace or a child of the document it came from.
    XmlContentHandler handler;
    const std::string big(10000, 'v');
    // The trees differ in shape on purpose: this one is deep with a long value, the next is small,
    // and the last has three children under its root where this one has two. Leftovers would show
    // in h, i, j or k.
    parse(handler, "<r:a xmlns:r=\"urn:r\" x=\"1\" y=\"2\">text<b z=\"3\">" + big + "<c>deep</c></b><d>more</d></r:a>");
    parse(handler, "<e><f>one</f></e>");
    const auto& doc = parse(handler, "<g><h/><i/><j><k/></j></g>");
    ASSERT_EQ(1u, doc._children.size());
    const auto& g = doc._children[0];
    EXPECT_EQ("g", g._name);
    ASSERT_EQ(3u, g._children.size());
    const char* names[] = {"h", "i", "j"};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(names[i], g._children[i]._name);
    ASSERT_EQ(1u, g._children[2]._children.size());
    EXPECT_EQ("k", g._children[2]._children[0]._name);
    for (const auto* pEntry : {&g, &g._children[0], &g._children[1], &g._children[2], &g._children[2]._children[0]})
    {
        EXPECT_EQ("", pEntry->_value) << pEntry->_name;
        EXPECT_EQ("", pEntry->_namespaceURI) << pEntry->_name;
        EXPECT_EQ(0, pEntry->_attributes.getLength()) << pEntry->_name;
    }
    EXPECT_TRUE(g._children[0]._children.empty());
    EXPECT_TRUE(g._children[1]._children.empty());
}

} // namespace
