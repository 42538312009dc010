#ifndef Tarvo_Foundation_URI_INCLUDED
#define Tarvo_Foundation_URI_INCLUDED

#include <string>

namespace Tarvo {

/// A URI reference: scheme, authority (user info, host, port), path, query
/// and fragment, parsed and composed by the generic URI syntax.
///
/// The path, query, fragment and user info are kept in their encoded form, as
/// they appear in the text, so toString() gives back the text that was parsed
/// (but for a scheme written in upper case, which is stored in lower case, and
/// an empty port, query or fragment, which is dropped). getPath(), getQuery(),
/// getFragment() and getUserInfo() return the percent-decoded text; the
/// getRaw... forms return the encoded one. Setters of the decoded forms encode
/// what their part cannot hold literally.
///
/// Parsing throws SyntaxException (with the text as argument) for a malformed
/// reference: a character no URI may contain (space, control characters,
/// non-ASCII octets, "<>\"{}|\\^`"), "%" not followed by two hexadecimal
/// digits, a bad scheme, an unclosed "[" of an IPv6 literal, or a port that is
/// not a number up to 65535. A value type; one thread at a time.
class URI
{
public:
    URI();
    explicit URI(const std::string& uri);
    explicit URI(const char* uri);
    /// A URI from a scheme and the path, query and fragment (encoded).
    URI(const std::string& scheme, const std::string& pathEtc);
    /// A URI from a scheme, an authority and the path, query and fragment (encoded).
    URI(const std::string& scheme, const std::string& authority, const std::string& pathEtc);
    /// `relative` resolved against `base`.
    URI(const URI& base, const std::string& relative);
    URI(const URI& base, const URI& relative);

    URI& operator=(const std::string& uri);
    URI& operator=(const char* uri);

    void swap(URI& other) noexcept;
    void clear();

    /// The reference as text.
    std::string toString() const;

    /// The scheme in lower case; empty for a relative reference.
    const std::string& getScheme() const { return _scheme; }
    /// Sets the scheme (ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), stored in
    /// lower case); empty makes the reference relative. SyntaxException otherwise.
    void setScheme(const std::string& scheme);

    std::string getUserInfo() const;
    const std::string& getRawUserInfo() const { return _userInfo; }
    void setUserInfo(const std::string& userInfo);

    /// The host; an IPv6 literal without its brackets ("::1").
    const std::string& getHost() const { return _host; }
    /// Sets the host; a host containing ":" is an IPv6 literal and is written in
    /// brackets. SyntaxException for characters no host may contain.
    void setHost(const std::string& host);

    /// The port given in the URI, else the default port of the scheme (80 for
    /// "http", 443 for "https"), else 0.
    unsigned short getPort() const;
    /// The port given in the URI, 0 when none was given.
    unsigned short getSpecifiedPort() const { return _port; }
    /// 0 removes the port.
    void setPort(unsigned short port);

    /// [user info "@"] host [":" port], as written in the URI.
    std::string getAuthority() const;
    void setAuthority(const std::string& authority);

    /// The percent-decoded path.
    std::string getPath() const;
    const std::string& getRawPath() const { return _path; }
    /// Sets the path from its decoded form; "%", "?", "#" and characters that
    /// a path cannot hold are percent-encoded.
    void setPath(const std::string& path);

    /// The percent-decoded query (without "?"). Decoding merges "%26" with
    /// "&": a caller that splits parameters takes getRawQuery() instead.
    std::string getQuery() const;
    const std::string& getRawQuery() const { return _query; }
    /// Sets the query from its decoded form ("%", "#" and characters that a
    /// query cannot hold are encoded; "&", "=" and "+" stay).
    void setQuery(const std::string& query);
    /// Sets the query from its encoded form; SyntaxException if malformed.
    void setRawQuery(const std::string& query);

    std::string getFragment() const;
    const std::string& getRawFragment() const { return _fragment; }
    void setFragment(const std::string& fragment);

    /// Path, "?" query and "#" fragment, encoded: the target of an HTTP request
    /// (empty when the URI has no path; an HTTP client then sends "/").
    std::string getPathEtc() const;
    /// Replaces path, query and fragment with those parsed from `pathEtc`.
    void setPathEtc(const std::string& pathEtc);

    /// Path and "?" query, encoded.
    std::string getPathAndQuery() const;

    /// Makes this the target of `relative` resolved against this URI as base
    /// (strictly: a reference with a scheme stands alone; dot segments removed).
    void resolve(const std::string& relative);
    void resolve(const URI& relative);

    /// True when there is no scheme.
    bool isRelative() const { return _scheme.empty(); }
    /// True when every part is empty.
    bool empty() const;

    bool operator==(const URI& other) const;
    bool operator!=(const URI& other) const { return !(*this == other); }

    /// Appends `str` to `encoded`, percent-encoding (upper-case digits) every
    /// octet no URI may hold literally (controls, space, non-ASCII, "%" and
    /// "<>\"{}|\\^`") and every character listed in `reserved`.
    static void encode(const std::string& str, const std::string& reserved, std::string& encoded);
    /// Appends the percent-decoded `str` to `decoded`; SyntaxException for a
    /// "%" not followed by two hexadecimal digits.
    static void decode(const std::string& str, std::string& decoded);
    /// True when `uri` is an absolute path of letters, digits and "/-._~"
    /// only, not starting with "//": such a reference is its own path, with
    /// no scheme, authority, query, fragment or escape to take apart, so a
    /// caller on a hot path may take it as it is instead of parsing it.
    static bool isPlainPath(const std::string& uri) noexcept;

private:
    void parse(const std::string& uri);
    void parseAuthority(const std::string& authority, const std::string& text);
    void parsePathEtc(const std::string& pathEtc, const std::string& text);
    static std::string removeDotSegments(const std::string& path);
    static std::string mergePath(const URI& base, const std::string& relativePath);

    std::string    _scheme;
    std::string    _userInfo;     // encoded
    std::string    _host;
    unsigned short _port;         // 0: none given
    bool           _hasAuthority; // "//" present, even with an empty host ("file:///x")
    std::string    _path;         // encoded
    std::string    _query;        // encoded
    std::string    _fragment;     // encoded
};

inline void swap(URI& a, URI& b) noexcept
{
    a.swap(b);
}

} // namespace Tarvo

#endif
