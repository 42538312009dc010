#ifndef Tarvo_Net_HTTPMessage_INCLUDED
#define Tarvo_Net_HTTPMessage_INCLUDED

#include "Tarvo/Config.h"
#include <ios>
#include <map>
#include <string>
#include <vector>

namespace Tarvo {
namespace Net {

/// Orders header names without regard to ASCII case.
struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const noexcept;
};

/// The part that HTTP requests and responses share: the version and the
/// header fields, with accessors for the fields that frame a message.
///
/// Header fields are a multimap with case-insensitive names; set() replaces
/// every field of a name, add() appends one more. clearHeaders() keeps the
/// memory of the usual small fields for the next ones, so that a message
/// object used for one message after another allocates nothing for them.
class HTTPMessage
{
public:
    using HeaderMap = std::multimap<std::string, std::string, CaseInsensitiveLess>;
    using ConstIterator = HeaderMap::const_iterator;

    static const std::string HTTP_1_0;                   // "HTTP/1.0"
    static const std::string HTTP_1_1;                   // "HTTP/1.1"
    static const std::string IDENTITY_TRANSFER_ENCODING; // "identity"
    static const std::string CHUNKED_TRANSFER_ENCODING;  // "chunked"
    static const std::streamsize UNKNOWN_CONTENT_LENGTH; // -1
    static const std::string UNKNOWN_CONTENT_TYPE;       // ""
    static const std::string CONTENT_LENGTH;             // "Content-Length"
    static const std::string CONTENT_TYPE;               // "Content-Type"
    static const std::string TRANSFER_ENCODING;          // "Transfer-Encoding"
    static const std::string CONNECTION;                 // "Connection"
    static const std::string CONNECTION_KEEP_ALIVE;      // "Keep-Alive"
    static const std::string CONNECTION_CLOSE;           // "Close"

    virtual ~HTTPMessage();

    /// "HTTP/1.0" or "HTTP/1.1"; anything else is refused when sent.
    void setVersion(const std::string& version);
    const std::string& getVersion() const noexcept { return _version; }

    /// Sets Content-Length; UNKNOWN_CONTENT_LENGTH removes it.
    void setContentLength(std::streamsize length);
    /// The Content-Length, or UNKNOWN_CONTENT_LENGTH when there is none.
    /// Throws MessageException when the field is not a decimal number.
    std::streamsize getContentLength() const;
    bool hasContentLength() const;

    void setTransferEncoding(const std::string& encoding);
    /// The Transfer-Encoding field, IDENTITY_TRANSFER_ENCODING when absent.
    const std::string& getTransferEncoding() const;
    /// Chunked framing on or off. Chunked framing wins over a content length
    /// when the message is sent.
    void setChunkedTransferEncoding(bool flag);
    bool getChunkedTransferEncoding() const;

    void setContentType(const std::string& mediaType);
    /// The Content-Type field, UNKNOWN_CONTENT_TYPE when absent.
    const std::string& getContentType() const;

    /// Sets "Connection: Keep-Alive" or "Connection: Close".
    void setKeepAlive(bool keepAlive);
    /// What the Connection field says; without one, HTTP/1.1 keeps the
    /// connection and HTTP/1.0 does not.
    bool getKeepAlive() const;

    void set(const std::string& name, const std::string& value);
    void add(const std::string& name, const std::string& value);
    void add(std::string&& name, std::string&& value);
    /// The first field of that name; throws NotFoundException when none.
    const std::string& get(const std::string& name) const;
    const std::string& get(const std::string& name, const std::string& defaultValue) const;
    bool has(const std::string& name) const;
    void erase(const std::string& name);
    void clearHeaders();
    ConstIterator find(const std::string& name) const { return _headers.find(name); }
    ConstIterator begin() const noexcept { return _headers.begin(); }
    ConstIterator end() const noexcept { return _headers.end(); }
    std::size_t headerCount() const noexcept { return _headers.size(); }

protected:
    HTTPMessage();
    explicit HTTPMessage(const std::string& version);
    HTTPMessage(const HTTPMessage& other);
    HTTPMessage& operator=(const HTTPMessage& other);

private:
    HeaderMap::node_type takeSpare();

    HeaderMap                         _headers;
    std::string                       _version;
    std::vector<HeaderMap::node_type> _spare; // emptied fields, for the next ones
};

} } // namespace Tarvo::Net

#endif
