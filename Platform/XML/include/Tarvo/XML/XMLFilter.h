#ifndef Tarvo_XML_XMLFilter_INCLUDED
#define Tarvo_XML_XMLFilter_INCLUDED

#include "Tarvo/XML/XMLReader.h"

namespace Tarvo {
namespace XML {

/// A reader that takes its events from another reader, its parent, and may
/// change them on the way to its own handlers.
class XMLFilter: public XMLReader
{
public:
    /// The parent is not owned.
    virtual void setParent(XMLReader* pParent) = 0;
    virtual XMLReader* getParent() const = 0;

    ~XMLFilter() override;
};

} } // namespace Tarvo::XML

#endif
