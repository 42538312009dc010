#ifndef Tarvo_Foundation_URIStreamOpener_INCLUDED
#define Tarvo_Foundation_URIStreamOpener_INCLUDED

#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Tarvo {

class URI;

/// Opens a stream for the URIs of one scheme ("http" in TarvoNet).
/// Registered with a URIStreamOpener, which then owns it; open() may be
/// called from several threads at once.
class URIStreamFactory
{
public:
    URIStreamFactory();
    URIStreamFactory(const URIStreamFactory&) = delete;
    URIStreamFactory& operator=(const URIStreamFactory&) = delete;
    virtual ~URIStreamFactory();

    /// A new stream over the resource, owned by the caller. Throws an
    /// exception of the Tarvo family when the resource cannot be read.
    virtual std::istream* open(const URI& uri) = 0;
};

/// Opens an input stream for a URI or a plain file path, by scheme.
///
/// The scheme "file" and plain paths (text without a scheme) are built in;
/// other schemes need a registered URIStreamFactory. All operations are
/// thread-safe: a factory may be replaced or removed while another thread is
/// opening a stream through it, which then finishes with the old factory.
class URIStreamOpener
{
public:
    URIStreamOpener();
    URIStreamOpener(const URIStreamOpener&) = delete;
    URIStreamOpener& operator=(const URIStreamOpener&) = delete;
    ~URIStreamOpener();

    /// A new stream over the resource named by `uri`, owned by the caller.
    ///
    /// A text that parses as a URI with a scheme of two or more characters is
    /// opened by scheme; anything else is a plain file path, taken as it
    /// stands (not percent-decoded). A "file" URI, and a URI object without a
    /// scheme, name the local file of their decoded path (the host of a "file"
    /// URI must be empty or "localhost"); "file" is always built in. Throws UnknownURISchemeException (argument: the scheme) for
    /// a scheme without factory, FileNotFoundException (argument: the path)
    /// for a missing file, OpenFileException for one that cannot be read (a
    /// directory, no permission).
    std::istream* open(const std::string& uri) const;
    std::istream* open(const URI& uri) const;

    /// Registers `pFactory` for `scheme` (case-insensitive) and takes ownership
    /// of it, in every case: a factory already registered for the scheme is
    /// replaced and deleted. A null factory throws NullPointerException.
    void registerStreamFactory(const std::string& scheme, URIStreamFactory* pFactory);

    /// Removes and deletes the factory of `scheme`; NotFoundException if there
    /// is none.
    void unregisterStreamFactory(const std::string& scheme);

    /// True when a factory is registered for `scheme`.
    bool supportsScheme(const std::string& scheme) const;

    /// The process-wide opener, created on first use.
    static URIStreamOpener& defaultOpener();

private:
    std::istream* openFile(const std::string& path) const;
    std::istream* openURI(const URI& uri) const;

    using FactoryMap = std::map<std::string, std::shared_ptr<URIStreamFactory>>;

    mutable std::mutex _mutex;
    FactoryMap         _factories;
};

} // namespace Tarvo

#endif
