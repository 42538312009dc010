#ifndef Tarvo_XML_NamespaceSupport_INCLUDED
#define Tarvo_XML_NamespaceSupport_INCLUDED

#include "Tarvo/XML/XMLString.h"
#include <cstddef>
#include <set>
#include <vector>

namespace Tarvo {
namespace XML {

/// Prefix-to-URI bindings in nested contexts, one context per element level.
/// The empty prefix is the default namespace. "xml" is bound to the XML
/// namespace in every context and cannot be rebound or undeclared; "xmlns"
/// cannot be declared at all. A value type; one thread at a time.
///
/// Lookups search from the innermost context outwards; elements rarely
/// declare more than a few prefixes, so bindings live in one flat stack.
class NamespaceSupport
{
public:
    typedef std::set<XMLString> PrefixSet;

    static const XMLString XML_NAMESPACE;          // "http://www.w3.org/XML/1998/namespace"
    static const XMLString XML_NAMESPACE_PREFIX;   // "xml"
    static const XMLString XMLNS_NAMESPACE;        // "http://www.w3.org/2000/xmlns/"
    static const XMLString XMLNS_NAMESPACE_PREFIX; // "xmlns"

    /// Starts with one context, in which only "xml" is bound.
    NamespaceSupport();
    ~NamespaceSupport();

    /// Binds prefix to uri in the current context, replacing a binding of the
    /// same prefix there. Returns false, binding nothing, for "xml" and "xmlns".
    bool declarePrefix(const XMLString& prefix, const XMLString& namespaceURI);
    /// Removes prefix's binding from the current context; returns whether there was one.
    bool undeclarePrefix(const XMLString& prefix);

    /// The prefixes declared in the current context.
    void getDeclaredPrefixes(PrefixSet& prefixes) const;
    /// A prefix currently bound to uri (the innermost one, the default
    /// namespace included), or the empty string when there is none.
    const XMLString& getPrefix(const XMLString& namespaceURI) const;
    /// Whether some prefix, the empty one included, is currently bound to uri.
    bool isMapped(const XMLString& namespaceURI) const;
    /// The prefixes currently bound to uri, innermost first.
    void getPrefixes(const XMLString& namespaceURI, PrefixSet& prefixes) const;
    /// Every prefix currently bound, "xml" included.
    void getPrefixes(PrefixSet& prefixes) const;
    /// The URI bound to prefix; empty when it is not bound.
    const XMLString& getURI(const XMLString& prefix) const;
    /// Whether prefix is currently bound ("xml" always is).
    bool isPrefixBound(const XMLString& prefix) const;
    /// Whether prefix is declared in the current context.
    bool isDeclaredHere(const XMLString& prefix) const;

    /// What a writer does to give an attribute its prefix (see attributePrefix).
    enum PrefixChoice
    {
        PREFIX_BOUND,   ///< the prefix is bound to the URI: nothing to declare
        PREFIX_DECLARE, ///< the suggested prefix is free: declare it for the URI
        PREFIX_NEW      ///< no prefix fits: make a new one and declare it
    };

    /// The prefix for an attribute in namespaceURI (not empty) whose qualified
    /// name suggests suggested (empty for none), for a writer whose current
    /// context is the element's. An attribute needs a prefix of its own, the
    /// default namespace does not apply to it; in this order: the suggested
    /// one when it is bound to namespaceURI; else a prefix bound to it (the
    /// innermost, else the least); else the suggested one when declaring it
    /// changes the meaning of no name on the element or around it: it is
    /// neither bound nor declared here, nor "xml" or "xmlns"; else none.
    /// prefix (which may be suggested itself) receives the choice, and is
    /// cleared for PREFIX_NEW.
    PrefixChoice attributePrefix(const XMLString& suggested, const XMLString& namespaceURI, XMLString& prefix) const;

    void pushContext();
    /// Discards the current context; the outermost one cannot be popped (assertion).
    void popContext();
    /// Back to the state after construction: one context, only "xml" bound.
    void reset();

    /// The number of open contexts, at least 1.
    std::size_t depth() const { return _contexts.size(); }

private:
    struct Binding
    {
        XMLString prefix;
        XMLString uri;
    };

    const Binding* find(const XMLString& prefix) const;
    bool isCurrent(const Binding& binding, std::size_t position) const;

    // Entries [0, _size) are the bindings of all contexts, outermost first;
    // popped entries stay behind so that their strings are reused.
    std::vector<Binding>     _bindings;
    std::size_t              _size;
    std::vector<std::size_t> _contexts; // start of each context in _bindings
};

} } // namespace Tarvo::XML

#endif
