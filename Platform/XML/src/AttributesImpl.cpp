/*
 * Keeps an ordered attribute list whose storage outlives its contents. The first _length entries
 * of _attributes are the live ones; those behind them are leftovers whose strings get filled
 * again, so _length must never exceed the size of _attributes. Additions and both copy assignments
 * take their entries from the addAttribute() without arguments, while clearing and removing only
 * lower _length. Lookups by name go through getIndex and search the live entries alone.
 */
#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/Bugcheck.h"
#include <utility>

namespace Tarvo {
namespace XML {

namespace {
// Lets the lookups by name return a reference even when nothing matches.
const XMLString EMPTY;
}

AttributesImpl::AttributesImpl(): _length(0)
{
}

AttributesImpl::AttributesImpl(const Attributes& attributes): _length(0)
{
    *this = attributes;
}

// Copies the live entries only, so the new list starts without the leftovers of the other one.
AttributesImpl::AttributesImpl(const AttributesImpl& other):
    _attributes(other._attributes.begin(), other._attributes.begin() + static_cast<std::ptrdiff_t>(other._length)),
    _length(other._length)
{
}

AttributesImpl::AttributesImpl(AttributesImpl&& other) noexcept:
    _attributes(std::move(other._attributes)), _length(other._length)
{
    // A moved-from container has unspecified contents, so it is emptied explicitly; with _length
    // at 0 the source is an empty list that can be filled again.
    other._attributes.clear();
    other._length = 0;
}

AttributesImpl::~AttributesImpl()
{
}

AttributesImpl& AttributesImpl::operator=(const Attributes& attributes)
{
    // Without this check, clear() would empty the source before it is read.
    if (&attributes == this)
        return *this;
    clear();
    const int n = attributes.getLength();
    reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        Attribute& attr   = addAttribute();
        attr.namespaceURI = attributes.getURI(i);
        attr.localName    = attributes.getLocalName(i);
        attr.qname        = attributes.getQName(i);
        attr.type         = attributes.getType(i);
        attr.value        = attributes.getValue(i);
    }
    return *this;
}

AttributesImpl& AttributesImpl::operator=(const AttributesImpl& other)
{
    if (&other != this)
    {
        clear();
        reserve(other._length);
        // Assigning into recycled entries lets their strings reuse the capacity they already have.
        for (std::size_t i = 0; i < other._length; ++i)
            addAttribute() = other._attributes[i];
    }
    return *this;
}

AttributesImpl& AttributesImpl::operator=(AttributesImpl&& other) noexcept
{
    if (&other != this)
    {
        _attributes = std::move(other._attributes);
        _length     = other._length;
        other._attributes.clear();
        other._length = 0;
    }
    return *this;
}

// Linear search; the first match wins if a name occurs twice, and -1 means there is none.
int AttributesImpl::getIndex(const XMLString& qname) const
{
    for (std::size_t i = 0; i < _length; ++i)
    {
        if (_attributes[i].qname == qname)
            return static_cast<int>(i);
    }
    return -1;
}

int AttributesImpl::getIndex(const XMLString& namespaceURI, const XMLString& localName) const
{
    for (std::size_t i = 0; i < _length; ++i)
    {
        const Attribute& attr = _attributes[i];
        if (attr.localName == localName && attr.namespaceURI == namespaceURI)
            return static_cast<int>(i);
    }
    return -1;
}

int AttributesImpl::getLength() const
{
    return static_cast<int>(_length);
}

const AttributesImpl::Attribute& AttributesImpl::attribute(int i) const
{
    tarvo_assert(i >= 0 && static_cast<std::size_t>(i) < _length);
    return _attributes[static_cast<std::size_t>(i)];
}

const XMLString& AttributesImpl::getLocalName(int i) const
{
    return attribute(i).localName;
}

const XMLString& AttributesImpl::getQName(int i) const
{
    return attribute(i).qname;
}

const XMLString& AttributesImpl::getType(int i) const
{
    return attribute(i).type;
}

const XMLString& AttributesImpl::getURI(int i) const
{
    return attribute(i).namespaceURI;
}

const XMLString& AttributesImpl::getValue(int i) const
{
    return attribute(i).value;
}

// An absent attribute yields an empty string, as does one whose type is empty; getIndex tells the
// two apart.
const XMLString& AttributesImpl::getType(const XMLString& qname) const
{
    const int i = getIndex(qname);
    return i < 0 ? EMPTY : _attributes[static_cast<std::size_t>(i)].type;
}

const XMLString& AttributesImpl::getType(const XMLString& namespaceURI, const XMLString& localName) const
{
    const int i = getIndex(namespaceURI, localName);
    return i < 0 ? EMPTY : _attributes[static_cast<std::size_t>(i)].type;
}

const XMLString& AttributesImpl::getValue(const XMLString& qname) const
{
    const int i = getIndex(qname);
    return i < 0 ? EMPTY : _attributes[static_cast<std::size_t>(i)].value;
}

const XMLString& AttributesImpl::getValue(const XMLString& namespaceURI, const XMLString& localName) const
{
    const int i = getIndex(namespaceURI, localName);
    return i < 0 ? EMPTY : _attributes[static_cast<std::size_t>(i)].value;
}

void AttributesImpl::addAttribute(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname,
                                  const XMLString& type, const XMLString& value)
{
    Attribute& attr   = addAttribute();
    attr.namespaceURI = namespaceURI;
    attr.localName    = localName;
    attr.qname        = qname;
    attr.type         = type;
    attr.value        = value;
}

// The returned entry may still hold the strings of an earlier attribute, so the caller must set
// all its fields. Adding further entries can move the storage and invalidate the reference.
AttributesImpl::Attribute& AttributesImpl::addAttribute()
{
    if (_length == _attributes.size())
        _attributes.emplace_back();
    return _attributes[_length++];
}

void AttributesImpl::setValue(int i, const XMLString& value)
{
    tarvo_assert(i >= 0 && static_cast<std::size_t>(i) < _length);
    _attributes[static_cast<std::size_t>(i)].value = value;
}

// Moves the entry behind the live ones by swapping, which keeps the order of the rest and saves
// its strings for reuse. Removing 1 from a, b, c, d leaves a, c, d live and b as a leftover, with
// _length 3; later indices drop by one.
void AttributesImpl::removeAttribute(int i)
{
    tarvo_assert(i >= 0 && static_cast<std::size_t>(i) < _length);
    for (std::size_t j = static_cast<std::size_t>(i) + 1; j < _length; ++j)
        std::swap(_attributes[j - 1], _attributes[j]);
    --_length;
}

void AttributesImpl::clear()
{
    _length = 0;
}

// Affects capacity only: neither _length nor the number of stored entries changes.
void AttributesImpl::reserve(std::size_t n)
{
    _attributes.reserve(n);
}

} } // namespace Tarvo::XML
