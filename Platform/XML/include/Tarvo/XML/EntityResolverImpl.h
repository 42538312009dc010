#ifndef Tarvo_XML_EntityResolverImpl_INCLUDED
#define Tarvo_XML_EntityResolverImpl_INCLUDED

#include "Tarvo/XML/EntityResolver.h"

namespace Tarvo {
namespace XML {

/// Resolves a system identifier (a URI or a file path) by opening it through
/// the default URI stream opener. The InputSource it returns owns the opened
/// stream; releaseInputSource deletes both. Readers use it for parse(systemId)
/// only: they never resolve entities a document refers to.
class EntityResolverImpl: public EntityResolver
{
public:
    EntityResolverImpl();
    ~EntityResolverImpl() override;

    /// Throws what the opener throws when the identifier cannot be opened.
    InputSource* resolveEntity(const XMLString* publicId, const XMLString& systemId) override;
    /// Accepts null; only sources this resolver returned may be passed.
    void releaseInputSource(InputSource* pSource) override;
};

} } // namespace Tarvo::XML

#endif
