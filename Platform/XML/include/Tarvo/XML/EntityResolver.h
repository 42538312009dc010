#ifndef Tarvo_XML_EntityResolver_INCLUDED
#define Tarvo_XML_EntityResolver_INCLUDED

#include "Tarvo/XML/XMLString.h"

namespace Tarvo {
namespace XML {

class InputSource;

/// Turns an identifier into something to read. The source returned belongs to
/// the resolver and is given back through releaseInputSource when done.
class EntityResolver
{
public:
    /// publicId may be null. Returns null to mean "no source".
    virtual InputSource* resolveEntity(const XMLString* publicId, const XMLString& systemId) = 0;
    virtual void releaseInputSource(InputSource* pSource) = 0;

    virtual ~EntityResolver();
};

} } // namespace Tarvo::XML

#endif
