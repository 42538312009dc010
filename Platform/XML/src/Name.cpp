/*
 * Splits qualified names at their first colon, without checking that they are well formed.
 */
#include "Tarvo/XML/Name.h"

namespace Tarvo {
namespace XML {

// "a:b" gives "a" and "b"; "a:b:c" gives "a" and "b:c"; "b" gives an empty prefix and "b".
void Name::split(const XMLString& qname, XMLString& prefix, XMLString& localName)
{
    const XMLString::size_type pos = qname.find(':');
    if (pos == XMLString::npos)
    {
        prefix.clear();
        localName = qname;
    }
    else
    {
        prefix.assign(qname, 0, pos);
        localName.assign(qname, pos + 1, XMLString::npos);
    }
}

XMLString Name::localName(const XMLString& qname)
{
    const XMLString::size_type pos = qname.find(':');
    return pos == XMLString::npos ? qname : qname.substr(pos + 1);
}

XMLString Name::prefix(const XMLString& qname)
{
    const XMLString::size_type pos = qname.find(':');
    return pos == XMLString::npos ? XMLString() : qname.substr(0, pos);
}

} } // namespace Tarvo::XML
