#include "Tarvo/URIStreamOpener.h"

#include "Tarvo/Exception.h"
#include "Tarvo/String.h"
#include "Tarvo/URI.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace Tarvo {

URIStreamFactory::URIStreamFactory()
{
}

URIStreamFactory::~URIStreamFactory()
{
}

URIStreamOpener::URIStreamOpener()
{
}

URIStreamOpener::~URIStreamOpener()
{
}

std::istream* URIStreamOpener::open(const std::string& uri) const
{
    URI parsed;
    try
    {
        parsed = uri;
    }
    catch (const SyntaxException&)
    {
        // Not a URI: a file path may hold characters no URI can (spaces, "%").
        return openFile(uri);
    }
    // A one-letter scheme would be a drive letter on another system: a path.
    if (parsed.getScheme().size() < 2)
        return openFile(uri);
    return openURI(parsed);
}

std::istream* URIStreamOpener::open(const URI& uri) const
{
    if (uri.getScheme().empty())
        return openFile(uri.getPath());
    return openURI(uri);
}

std::istream* URIStreamOpener::openURI(const URI& uri) const
{
    const std::string& scheme = uri.getScheme();
    if (scheme == "file")
    {
        const std::string host = toLower(uri.getHost());
        if (!host.empty() && host != "localhost")
            throw OpenFileException("Cannot open a file on another host", uri.toString());
        return openFile(uri.getPath());
    }
    std::shared_ptr<URIStreamFactory> ptrFactory;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        FactoryMap::const_iterator it = _factories.find(scheme);
        if (it == _factories.end())
            throw UnknownURISchemeException(scheme);
        ptrFactory = it->second;
    }
    // Called outside the lock: opening may take long (a network request), and
    // the shared pointer keeps the factory alive if it is replaced meanwhile.
    return ptrFactory->open(uri);
}

std::istream* URIStreamOpener::openFile(const std::string& path) const
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status))
    {
        if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
            throw OpenFileException(ec.message(), path);
        throw FileNotFoundException(path);
    }
    if (std::filesystem::is_directory(status))
        throw OpenFileException("Is a directory", path);
    std::unique_ptr<std::ifstream> ptrStream(new std::ifstream(path, std::ios::in | std::ios::binary));
    if (!ptrStream->is_open())
        throw OpenFileException(path);
    return ptrStream.release();
}

void URIStreamOpener::registerStreamFactory(const std::string& scheme, URIStreamFactory* pFactory)
{
    // Owned from here on, also when the scheme turns out to be taken.
    std::shared_ptr<URIStreamFactory> ptrFactory(pFactory);
    if (!ptrFactory)
        throw NullPointerException("URIStreamOpener::registerStreamFactory: null factory", scheme);
    std::shared_ptr<URIStreamFactory> ptrOld;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::shared_ptr<URIStreamFactory>& slot = _factories[toLower(scheme)];
        ptrOld.swap(slot);
        slot = ptrFactory;
    }
    // ptrOld goes out of scope here, outside the lock: a factory's destructor
    // may do real work.
}

void URIStreamOpener::unregisterStreamFactory(const std::string& scheme)
{
    std::shared_ptr<URIStreamFactory> ptrOld;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        FactoryMap::iterator it = _factories.find(toLower(scheme));
        if (it == _factories.end())
            throw NotFoundException("No stream factory for URI scheme", scheme);
        ptrOld.swap(it->second);
        _factories.erase(it);
    }
}

bool URIStreamOpener::supportsScheme(const std::string& scheme) const
{
    const std::string key = toLower(scheme);
    if (key == "file")
        return true;
    std::lock_guard<std::mutex> lock(_mutex);
    return _factories.find(key) != _factories.end();
}

URIStreamOpener& URIStreamOpener::defaultOpener()
{
    static URIStreamOpener opener;
    return opener;
}

} // namespace Tarvo
