/*
 * Opens the stream a system identifier names and hands it out as a heap-allocated input source
 * that owns it. Each source obtained from resolveEntity goes back through releaseInputSource,
 * which ends both source and stream.
 */
#include "Tarvo/XML/EntityResolverImpl.h"
#include "Tarvo/URIStreamOpener.h"
#include "Tarvo/XML/InputSource.h"
#include <memory>

namespace Tarvo {
namespace XML {

namespace {

/// A source over a stream the resolver opened; deleting it closes the stream.
class OwningInputSource: public InputSource
{
public:
    explicit OwningInputSource(std::unique_ptr<std::istream> ptrStream): _ptrStream(std::move(ptrStream))
    {
        // The base keeps only a pointer to the stream, so _ptrStream must hold it as long as the
        // source lives.
        setByteStream(*_ptrStream);
    }

private:
    std::unique_ptr<std::istream> _ptrStream;
};

} // namespace

EntityResolverImpl::EntityResolverImpl()
{
}

EntityResolverImpl::~EntityResolverImpl()
{
}

InputSource* EntityResolverImpl::resolveEntity(const XMLString* publicId, const XMLString& systemId)
{
    std::unique_ptr<std::istream> ptrStream(Tarvo::URIStreamOpener::defaultOpener().open(systemId));
    std::unique_ptr<InputSource> ptrSource(new OwningInputSource(std::move(ptrStream)));
    ptrSource->setSystemId(systemId);
    if (publicId)
        ptrSource->setPublicId(*publicId);
    // Until this release the smart pointers free stream and source if a setter throws; from here
    // the caller owns the source.
    return ptrSource.release();
}

void EntityResolverImpl::releaseInputSource(InputSource* pSource)
{
    delete pSource;
}

} } // namespace Tarvo::XML
