/*
 * Checks the binding of namespace prefixes to URIs in nested contexts: pushContext opens a context
 * whose declarations hide those further out, and popContext drops them so that the outer ones show
 * again. Lookups run both ways, from prefix to URI and back, and a prefix counts in the reverse
 * direction only while it still means that URI. The last test covers attributePrefix, which picks
 * a prefix for an attribute from the bindings in force. Each test builds its own NamespaceSupport,
 * so no state passes between them.
 */
#include "Tarvo/XML/NamespaceSupport.h"
#include "Tarvo/Exception.h"
#include <gtest/gtest.h>

using namespace Tarvo::XML;

namespace {

// Puts each prefix in brackets so that the default one, an empty string, leaves a trace: it and p
// give [][p], while a context without declarations gives an empty text.
std::string declared(const NamespaceSupport& ns)
{
    NamespaceSupport::PrefixSet prefixes;
    ns.getDeclaredPrefixes(prefixes);
    std::string text;
    for (const XMLString& p : prefixes)
        text += "[" + p + "]";
    return text;
}

} // namespace

TEST(NamespaceSupportTest, XmlPrefixIsBoundInEveryContextAndReserved)
{
    NamespaceSupport ns;
    // The push stands in the loop's increment, so the checks run before a push, after one and
    // after two, and a third push follows the last of them.
    for (int depth = 0; depth < 3; ++depth, ns.pushContext())
    {
        EXPECT_EQ(NamespaceSupport::XML_NAMESPACE, ns.getURI(NamespaceSupport::XML_NAMESPACE_PREFIX));
        EXPECT_EQ("xml", ns.getPrefix(NamespaceSupport::XML_NAMESPACE));
        EXPECT_TRUE(ns.isMapped(NamespaceSupport::XML_NAMESPACE));
    }
    EXPECT_EQ("xml", NamespaceSupport::XML_NAMESPACE_PREFIX);
    EXPECT_FALSE(ns.declarePrefix("xml", "urn:other"));
    EXPECT_FALSE(ns.declarePrefix("xmlns", "urn:other"));
    EXPECT_EQ(NamespaceSupport::XML_NAMESPACE, ns.getURI("xml"));
    EXPECT_EQ("", declared(ns)) << "xml is never among the declared prefixes";
    ns.reset();
    EXPECT_EQ(NamespaceSupport::XML_NAMESPACE, ns.getURI("xml"));
}

TEST(NamespaceSupportTest, InnerContextsShadowAndPopRestores)
{
    NamespaceSupport ns;
    ns.pushContext();
    EXPECT_TRUE(ns.declarePrefix("p", "urn:a"));
    EXPECT_TRUE(ns.declarePrefix("", "urn:d"));
    ns.pushContext();
    EXPECT_TRUE(ns.declarePrefix("p", "urn:b"));
    EXPECT_TRUE(ns.declarePrefix("q", "urn:a"));

    EXPECT_EQ("urn:b", ns.getURI("p"));
    EXPECT_EQ("urn:d", ns.getURI(""));
    // Two bindings lead to urn:a, but the outer p is hidden by the inner one, so the search has to
    // pass it over and settle on q. Returning p would put the name into urn:b.
    EXPECT_EQ("q", ns.getPrefix("urn:a")) << "p no longer means urn:a";
    EXPECT_EQ("p", ns.getPrefix("urn:b"));
    // Here the empty string is a real answer, the default prefix; isMapped confirms the binding,
    // since getURI also uses an empty result for a prefix that is unbound.
    EXPECT_EQ("", ns.getPrefix("urn:d"));
    EXPECT_TRUE(ns.isMapped("urn:d"));
    EXPECT_FALSE(ns.isMapped("urn:none"));
    EXPECT_EQ("", ns.getURI("unbound"));
    EXPECT_EQ("[p][q]", declared(ns));
    EXPECT_TRUE(ns.isDeclaredHere("q"));
    EXPECT_FALSE(ns.isDeclaredHere(""));

    ns.popContext();
    EXPECT_EQ("urn:a", ns.getURI("p"));
    EXPECT_EQ("p", ns.getPrefix("urn:a"));
    EXPECT_FALSE(ns.isMapped("urn:b"));
    EXPECT_EQ("", ns.getURI("q"));
    EXPECT_EQ("[][p]", declared(ns));
}

TEST(NamespaceSupportTest, RedeclaringInTheSameContextReplacesUndeclareRemoves)
{
    NamespaceSupport ns;
    ns.declarePrefix("p", "urn:outer");
    ns.pushContext();
    ns.declarePrefix("p", "urn:a");
    ns.declarePrefix("p", "urn:b");
    ns.declarePrefix("r", "urn:r");
    EXPECT_EQ("urn:b", ns.getURI("p"));
    EXPECT_FALSE(ns.isMapped("urn:a"));
    EXPECT_EQ("[p][r]", declared(ns));

    EXPECT_TRUE(ns.undeclarePrefix("p"));
    // The outer context still binds p, yet the result is false: undeclarePrefix acts on the
    // current context alone.
    EXPECT_FALSE(ns.undeclarePrefix("p"));
    EXPECT_EQ("urn:outer", ns.getURI("p")) << "the outer binding shows again";
    EXPECT_EQ("[r]", declared(ns));
    EXPECT_EQ("urn:r", ns.getURI("r"));
}

TEST(NamespaceSupportTest, ResetForgetsEverythingAndTheOutermostContextStays)
{
    NamespaceSupport ns;
    ns.pushContext();
    ns.declarePrefix("p", "urn:a");
    ns.reset();
    EXPECT_EQ(1u, ns.depth());
    EXPECT_EQ("", ns.getURI("p"));
    EXPECT_THROW(ns.popContext(), Tarvo::AssertionViolationException);

    NamespaceSupport::PrefixSet all;
    ns.declarePrefix("a", "urn:a");
    ns.getPrefixes(all);
    EXPECT_EQ((NamespaceSupport::PrefixSet{"a", "xml"}), all);
}

TEST(NamespaceSupportTest, AttributePrefixChangesTheMeaningOfNoOtherName)
{
    // Around the element: o for urn:o, s for urn:s, b and z for urn:d, which
    // is also the default namespace further in. On the element: h for urn:h,
    // and s again, for urn:t.
    NamespaceSupport ns;
    ns.declarePrefix("o", "urn:o");
    ns.declarePrefix("s", "urn:s");
    // z is declared ahead of b, so the expected answer b comes from the order of the prefixes and
    // not from the order of declaration.
    ns.declarePrefix("z", "urn:d");
    ns.declarePrefix("b", "urn:d");
    ns.pushContext();
    ns.declarePrefix("", "urn:d");
    ns.pushContext();
    ns.declarePrefix("h", "urn:h");
    ns.declarePrefix("s", "urn:t");

    struct Case
    {
        const char*                    suggested;
        const char*                    uri;
        NamespaceSupport::PrefixChoice choice;
        const char*                    prefix;
    };
    const Case cases[] = {
        {"o", "urn:o", NamespaceSupport::PREFIX_BOUND, "o"},     // the suggestion means the URI
        {"x", "urn:o", NamespaceSupport::PREFIX_BOUND, "o"},     // another prefix does
        {"", "urn:o", NamespaceSupport::PREFIX_BOUND, "o"},
        {"", "urn:d", NamespaceSupport::PREFIX_BOUND, "b"},      // not the default one: the least prefix
        {"h", "urn:h", NamespaceSupport::PREFIX_BOUND, "h"},
        {"", NamespaceSupport::XML_NAMESPACE.c_str(), NamespaceSupport::PREFIX_BOUND, "xml"},
        {"x", "urn:x", NamespaceSupport::PREFIX_DECLARE, "x"},   // free everywhere
        {"h", "urn:x", NamespaceSupport::PREFIX_NEW, ""},        // declared here for another URI
        {"o", "urn:x", NamespaceSupport::PREFIX_NEW, ""},        // bound further out: may name the element
        {"s", "urn:s", NamespaceSupport::PREFIX_NEW, ""},        // shadowed here: no prefix means urn:s
        {"", "urn:s", NamespaceSupport::PREFIX_NEW, ""},
        {"", "urn:x", NamespaceSupport::PREFIX_NEW, ""},
        {"xml", "urn:x", NamespaceSupport::PREFIX_NEW, ""},
        {"xmlns", "urn:x", NamespaceSupport::PREFIX_NEW, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.suggested) + " " + c.uri);
        // A leftover value shows that attributePrefix clears the result for PREFIX_NEW, where the
        // table expects an empty prefix.
        XMLString prefix = "stale";
        EXPECT_EQ(c.choice, ns.attributePrefix(c.suggested, c.uri, prefix));
        EXPECT_EQ(c.prefix, prefix);
        XMLString same = c.suggested; // the suggestion as the result, as the writers pass it
        EXPECT_EQ(c.choice, ns.attributePrefix(same, c.uri, same));
        EXPECT_EQ(c.prefix, same);
    }
}
