#include "Tarvo/Remoting/Wrenlet/XmlContentHandler.h"

#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"

#include <gtest/gtest.h>

#include <string>

using Tarvo::Remoting::Wrenlet::XmlContentHandler;

namespace {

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
    EXPECT_EQ("", root._value);
    EXPECT_EQ("   ", root._children[0]._value);
    EXPECT_EQ("", root._children[1]._value);
    EXPECT_EQ(" a ", root._children[1]._children[0]._value);
}

TEST(XmlContentHandlerTest, QualifiedNamesWithoutNamespaceProcessing)
{
    XmlContentHandler handler;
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

} // namespace
