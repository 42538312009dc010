#ifndef Tarvo_XML_AttributesImpl_INCLUDED
#define Tarvo_XML_AttributesImpl_INCLUDED

#include "Tarvo/XML/Attributes.h"
#include <cstddef>
#include <vector>

namespace Tarvo {
namespace XML {

/// An attribute list that owns its strings: readers fill one per start tag,
/// handlers copy one to keep it. A value type; one thread at a time.
///
/// clear() keeps the entries' storage, so a list refilled for every start tag
/// stops allocating once it has seen the longest names and values.
class AttributesImpl: public Attributes
{
public:
    struct Attribute
    {
        XMLString localName;
        XMLString namespaceURI;
        XMLString qname;
        XMLString value;
        XMLString type;
    };

    AttributesImpl();
    /// Copies any attribute list, for example the one a reader reports.
    explicit AttributesImpl(const Attributes& attributes);
    AttributesImpl(const AttributesImpl& other);
    AttributesImpl(AttributesImpl&& other) noexcept;
    ~AttributesImpl() override;

    AttributesImpl& operator=(const Attributes& attributes);
    AttributesImpl& operator=(const AttributesImpl& other);
    AttributesImpl& operator=(AttributesImpl&& other) noexcept;

    int getIndex(const XMLString& qname) const override;
    int getIndex(const XMLString& namespaceURI, const XMLString& localName) const override;
    int getLength() const override;
    const XMLString& getLocalName(int i) const override;
    const XMLString& getQName(int i) const override;
    const XMLString& getType(int i) const override;
    const XMLString& getURI(int i) const override;
    const XMLString& getValue(int i) const override;
    const XMLString& getType(const XMLString& qname) const override;
    const XMLString& getType(const XMLString& namespaceURI, const XMLString& localName) const override;
    const XMLString& getValue(const XMLString& qname) const override;
    const XMLString& getValue(const XMLString& namespaceURI, const XMLString& localName) const override;

    /// Appends an attribute. Duplicates are not checked: that is the reader's job.
    void addAttribute(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname,
                      const XMLString& type, const XMLString& value);

    /// Appends an entry and returns it for the caller to fill in place. The
    /// entry may hold the strings of an earlier, cleared attribute, so every
    /// field must be assigned. The reference is valid until the list changes.
    Attribute& addAttribute();

    /// Replaces the value of attribute i.
    void setValue(int i, const XMLString& value);
    /// Removes attribute i; the others keep their order.
    void removeAttribute(int i);

    /// Removes all attributes, keeping their storage for reuse.
    void clear();
    /// Makes room for n attributes.
    void reserve(std::size_t n);

    const Attribute& attribute(int i) const;

private:
    std::vector<Attribute> _attributes; // entries [0, _length) are live; the rest are kept for reuse
    std::size_t            _length;
};

} } // namespace Tarvo::XML

#endif
