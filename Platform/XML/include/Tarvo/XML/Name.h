#ifndef Tarvo_XML_Name_INCLUDED
#define Tarvo_XML_Name_INCLUDED

#include "Tarvo/XML/XMLString.h"

namespace Tarvo {
namespace XML {

/// Helpers for qualified names ("prefix:local").
class Name
{
public:
    /// Splits at the first colon; without one, prefix is empty and localName is qname.
    static void split(const XMLString& qname, XMLString& prefix, XMLString& localName);
    static XMLString localName(const XMLString& qname);
    static XMLString prefix(const XMLString& qname);

    Name() = delete;
};

} } // namespace Tarvo::XML

#endif
