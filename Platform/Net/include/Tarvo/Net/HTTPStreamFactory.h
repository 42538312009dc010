#ifndef Tarvo_Net_HTTPStreamFactory_INCLUDED
#define Tarvo_Net_HTTPStreamFactory_INCLUDED

#include "Tarvo/URIStreamOpener.h"

#include <chrono>

namespace Tarvo {
namespace Net {

/// Opens "http" URIs for URIStreamOpener: a GET of the URI whose response
/// body becomes the stream.
///
/// Redirects to other "http" URIs are followed, up to MAX_REDIRECTS. A final
/// status other than 200 throws HTTPException ("<code> <reason>", argument
/// the URI); network errors throw as HTTPClientSession's do.
class HTTPStreamFactory: public Tarvo::URIStreamFactory
{
public:
    static const int MAX_REDIRECTS; // 5

    explicit HTTPStreamFactory(std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));
    ~HTTPStreamFactory() override;

    /// A new stream over the response body, owned by the caller; it holds the
    /// connection until deleted.
    std::istream* open(const Tarvo::URI& uri) override;

    /// Registers a factory for "http" with the default opener, replacing
    /// any registered before.
    static void registerFactory();
    /// Removes it; does nothing when "http" has no factory.
    static void unregisterFactory();

private:
    std::chrono::milliseconds _timeout;
};

} } // namespace Tarvo::Net

#endif
