/*
 * Keeps the prefix bindings of nested contexts in one flat array, innermost last. Entries of
 * _bindings below _size are live, and _contexts holds the index at which each open context starts,
 * so leaving a context only moves _size back. Lookups by prefix scan from the end, which lets an
 * inner declaration hide an outer one; lookups by URI must also check that the binding they found
 * is not hidden.
 */
#include "Tarvo/XML/NamespaceSupport.h"
#include "Tarvo/Bugcheck.h"

namespace Tarvo {
namespace XML {

const XMLString NamespaceSupport::XML_NAMESPACE          = "http://www.w3.org/XML/1998/namespace";
const XMLString NamespaceSupport::XML_NAMESPACE_PREFIX   = "xml";
const XMLString NamespaceSupport::XMLNS_NAMESPACE        = "http://www.w3.org/2000/xmlns/";
const XMLString NamespaceSupport::XMLNS_NAMESPACE_PREFIX = "xmlns";

namespace {
const XMLString EMPTY;
}

NamespaceSupport::NamespaceSupport(): _size(0)
{
    // The base context exists from the start, since other methods read _contexts.back() without a
    // check.
    _contexts.push_back(0);
}

NamespaceSupport::~NamespaceSupport()
{
}

// Binds the prefix in the innermost context; a second declaration there replaces the URI. Returns
// false and changes nothing for xml and xmlns, whose meaning is fixed. An empty URI is stored too
// and hides an outer binding.
bool NamespaceSupport::declarePrefix(const XMLString& prefix, const XMLString& namespaceURI)
{
    if (prefix == XML_NAMESPACE_PREFIX || prefix == XMLNS_NAMESPACE_PREFIX)
        return false;
    for (std::size_t i = _contexts.back(); i < _size; ++i)
    {
        if (_bindings[i].prefix == prefix)
        {
            _bindings[i].uri = namespaceURI;
            return true;
        }
    }
    // Entries past _size are left from popped contexts or removed prefixes and are overwritten
    // before the array grows. References returned by getPrefix or getURI may therefore not be used
    // after a declaration.
    if (_size == _bindings.size())
        _bindings.emplace_back();
    Binding& binding = _bindings[_size++];
    binding.prefix = prefix;
    binding.uri    = namespaceURI;
    return true;
}

// Looks in the innermost context only, so an outer binding of the prefix becomes visible again.
// With five live entries and index 2 removed, two swaps carry it to index 4 and _size becomes 4.
bool NamespaceSupport::undeclarePrefix(const XMLString& prefix)
{
    for (std::size_t i = _contexts.back(); i < _size; ++i)
    {
        if (_bindings[i].prefix == prefix)
        {
            // Keep the order of the others; the removed entry moves behind the
            // live ones so that its strings are reused.
            for (std::size_t j = i + 1; j < _size; ++j)
                std::swap(_bindings[j - 1], _bindings[j]);
            --_size;
            return true;
        }
    }
    return false;
}

void NamespaceSupport::getDeclaredPrefixes(PrefixSet& prefixes) const
{
    prefixes.clear();
    for (std::size_t i = _contexts.back(); i < _size; ++i)
        prefixes.insert(_bindings[i].prefix);
}

const NamespaceSupport::Binding* NamespaceSupport::find(const XMLString& prefix) const
{
    for (std::size_t i = _size; i > 0; --i)
    {
        if (_bindings[i - 1].prefix == prefix)
            return &_bindings[i - 1];
    }
    return nullptr;
}

bool NamespaceSupport::isCurrent(const Binding& binding, std::size_t position) const
{
    // A binding is current when no inner binding shadows its prefix.
    for (std::size_t i = position + 1; i < _size; ++i)
    {
        if (_bindings[i].prefix == binding.prefix)
            return false;
    }
    return true;
}

// With prefix a bound to u outside and to v inside, asking for u skips the hidden binding and
// gives an empty string. Empty can also mean the default namespace; isMapped tells the two apart.
const XMLString& NamespaceSupport::getPrefix(const XMLString& namespaceURI) const
{
    if (namespaceURI.empty())
        return EMPTY;
    if (namespaceURI == XML_NAMESPACE)
        return XML_NAMESPACE_PREFIX;
    for (std::size_t i = _size; i > 0; --i)
    {
        const Binding& binding = _bindings[i - 1];
        if (binding.uri == namespaceURI && isCurrent(binding, i - 1))
            return binding.prefix;
    }
    return EMPTY;
}

bool NamespaceSupport::isMapped(const XMLString& namespaceURI) const
{
    if (namespaceURI.empty())
        return false;
    if (namespaceURI == XML_NAMESPACE)
        return true;
    for (std::size_t i = _size; i > 0; --i)
    {
        const Binding& binding = _bindings[i - 1];
        if (binding.uri == namespaceURI && isCurrent(binding, i - 1))
            return true;
    }
    return false;
}

void NamespaceSupport::getPrefixes(const XMLString& namespaceURI, PrefixSet& prefixes) const
{
    prefixes.clear();
    if (namespaceURI.empty())
        return;
    if (namespaceURI == XML_NAMESPACE)
        prefixes.insert(XML_NAMESPACE_PREFIX);
    for (std::size_t i = _size; i > 0; --i)
    {
        const Binding& binding = _bindings[i - 1];
        if (binding.uri == namespaceURI && isCurrent(binding, i - 1))
            prefixes.insert(binding.prefix);
    }
}

void NamespaceSupport::getPrefixes(PrefixSet& prefixes) const
{
    prefixes.clear();
    prefixes.insert(XML_NAMESPACE_PREFIX);
    for (std::size_t i = 0; i < _size; ++i)
    {
        // Never null, as the prefix comes from a live entry. A redeclared prefix comes up
        // repeatedly, each time with its innermost binding; an empty URI there leaves it out.
        const Binding* pCurrent = find(_bindings[i].prefix);
        if (!pCurrent->uri.empty())
            prefixes.insert(pCurrent->prefix);
    }
}

const XMLString& NamespaceSupport::getURI(const XMLString& prefix) const
{
    if (prefix == XML_NAMESPACE_PREFIX)
        return XML_NAMESPACE;
    const Binding* pBinding = find(prefix);
    return pBinding ? pBinding->uri : EMPTY;
}

bool NamespaceSupport::isPrefixBound(const XMLString& prefix) const
{
    return !getURI(prefix).empty();
}

bool NamespaceSupport::isDeclaredHere(const XMLString& prefix) const
{
    for (std::size_t i = _contexts.back(); i < _size; ++i)
    {
        if (_bindings[i].prefix == prefix)
            return true;
    }
    return false;
}

// Tries the suggested prefix, then one already bound, then the suggested one as a new declaration.
// An empty prefix is never reported as bound, because an attribute without prefix is in no
// namespace. Nothing is declared here: that is left to the caller, who must also find a name on
// PREFIX_NEW.
NamespaceSupport::PrefixChoice NamespaceSupport::attributePrefix(const XMLString& suggested,
                                                                 const XMLString& namespaceURI,
                                                                 XMLString& prefix) const
{
    if (!suggested.empty() && getURI(suggested) == namespaceURI)
    {
        prefix = suggested;
        return PREFIX_BOUND;
    }
    const XMLString* pBound = &getPrefix(namespaceURI);
    if (pBound->empty())
    {
        // The innermost binding is the default namespace, or there is none:
        // the least prefix bound to the URI, if any.
        pBound = nullptr;
        for (std::size_t i = 0; i < _size; ++i)
        {
            const Binding& binding = _bindings[i];
            if (binding.uri == namespaceURI && !binding.prefix.empty() && (!pBound || binding.prefix < *pBound) &&
                isCurrent(binding, i))
                pBound = &binding.prefix;
        }
    }
    if (pBound)
    {
        prefix = *pBound;
        return PREFIX_BOUND;
    }
    // A prefix bound further out may name the element or an attribute before
    // this one: declaring it here would move that name to another namespace.
    if (!suggested.empty() && suggested != XMLNS_NAMESPACE_PREFIX && getURI(suggested).empty() &&
        !isDeclaredHere(suggested))
    {
        prefix = suggested;
        return PREFIX_DECLARE;
    }
    prefix.clear();
    return PREFIX_NEW;
}

void NamespaceSupport::pushContext()
{
    _contexts.push_back(_size);
}

void NamespaceSupport::popContext()
{
    // Popping the base context would leave _contexts empty for the next back().
    tarvo_assert(_contexts.size() > 1);
    _size = _contexts.back();
    _contexts.pop_back();
}

void NamespaceSupport::reset()
{
    // _bindings is not cleared, so its strings serve the next use.
    _size = 0;
    _contexts.clear();
    _contexts.push_back(0);
}

} } // namespace Tarvo::XML
