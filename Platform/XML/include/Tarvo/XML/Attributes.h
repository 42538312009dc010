#ifndef Tarvo_XML_Attributes_INCLUDED
#define Tarvo_XML_Attributes_INCLUDED

#include "Tarvo/XML/XMLString.h"

namespace Tarvo {
namespace XML {

/// The attribute list of one start tag, as a reader reports it. The list is
/// valid only during the startElement call; copy it (AttributesImpl) to keep it.
///
/// With namespace processing on, the namespace URI and local name are set and
/// the qualified name may be empty; with it off, only the qualified name is.
/// An index out of range is a programming error (assertion).
class Attributes
{
public:
    /// Index of the attribute with this qualified name, or -1.
    virtual int getIndex(const XMLString& qname) const = 0;
    /// Index of the attribute with this namespace URI and local name, or -1.
    virtual int getIndex(const XMLString& namespaceURI, const XMLString& localName) const = 0;

    virtual int getLength() const = 0;

    virtual const XMLString& getLocalName(int i) const = 0;
    virtual const XMLString& getQName(int i) const = 0;
    virtual const XMLString& getType(int i) const = 0;
    virtual const XMLString& getURI(int i) const = 0;
    virtual const XMLString& getValue(int i) const = 0;

    /// Type or value by name; an empty string when there is no such attribute.
    virtual const XMLString& getType(const XMLString& qname) const = 0;
    virtual const XMLString& getType(const XMLString& namespaceURI, const XMLString& localName) const = 0;
    virtual const XMLString& getValue(const XMLString& qname) const = 0;
    virtual const XMLString& getValue(const XMLString& namespaceURI, const XMLString& localName) const = 0;

protected:
    virtual ~Attributes();
};

} } // namespace Tarvo::XML

#endif
