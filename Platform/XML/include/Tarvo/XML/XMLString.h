#ifndef Tarvo_XML_XMLString_INCLUDED
#define Tarvo_XML_XMLString_INCLUDED

#include "Tarvo/Config.h"
#include <string>

namespace Tarvo {
namespace XML {

/// All text of the XML library is UTF-8: names, values and character data.
typedef char        XMLChar;
typedef std::string XMLString;

} } // namespace Tarvo::XML

#endif
