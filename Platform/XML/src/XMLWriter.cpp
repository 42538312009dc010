#include "Tarvo/XML/XMLWriter.h"

#include "Tarvo/Hash.h"
#include "Tarvo/UTF8Encoding.h"
#include "Tarvo/XML/Attributes.h"
#include "Tarvo/XML/XMLException.h"
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>

#if defined(__SSE2__) && defined(__GNUC__)
#include <emmintrin.h>
#endif

namespace Tarvo {
namespace XML {

namespace {

/// Copies n bytes; names and markup are short, and a call of memcpy for each
/// would cost more than the copy.
inline void copyBytes(char* to, const char* from, std::size_t n)
{
    if (n > 16)
    {
        std::memcpy(to, from, n);
        return;
    }
    if (n >= 8)
    {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    }
    else if (n >= 4)
    {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    }
    else if (n != 0)
    {
        to[0]         = from[0];
        to[n / 2]     = from[n / 2];
        to[n - 1]     = from[n - 1];
    }
}

/// Tarvo::sameOctets, left to the compiler to inline or call: the writer's
/// loops run faster with the choice its own.
inline bool sameBytes(const char* a, const char* b, std::size_t n)
{
    return Tarvo::sameOctets(a, b, n);
}

inline bool same(const XMLString& a, const XMLString& b)
{
    return a.size() == b.size() && sameBytes(a.data(), b.data(), a.size());
}

/// The name of an attribute of the start tag being built; data null: not
/// written.
struct AttributeName
{
    const char*      data;
    std::size_t      size;
    bool             xmlns; // a namespace declaration given as an attribute
    const XMLString* pURI;  // the names given
    const XMLString* pLocalName;
    const XMLString* pQName;

    std::string_view view() const { return std::string_view(data, size); }
};

// An element from outside may carry any number of attributes: comparing every
// pair would take quadratic time, so longer lists are compared sorted.
void refuseDuplicateAttributes(const std::vector<AttributeName>& names, std::size_t count)
{
    const std::size_t PAIRWISE = 16;
    if (count <= PAIRWISE)
    {
        for (std::size_t i = 1; i < count; ++i)
        {
            const AttributeName& name = names[i];
            if (!name.data)
                continue;
            for (std::size_t j = 0; j < i; ++j)
            {
                if (names[j].data && names[j].size == name.size && sameBytes(names[j].data, name.data, name.size))
                    throw XMLException("Duplicate attribute", XMLString(name.view()));
            }
        }
        return;
    }
    std::vector<std::string_view> sorted;
    sorted.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        if (names[i].data)
            sorted.push_back(names[i].view());
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] == sorted[i - 1])
            throw XMLException("Duplicate attribute", XMLString(sorted[i]));
}


const XMLString EMPTY;
const AttributesImpl NO_ATTRIBUTES;

std::string codePoint(unsigned long c)
{
    char text[16];
    std::snprintf(text, sizeof(text), "U+%04lX", c);
    return text;
}

// Stateless; only its decode() is used, to check the UTF-8 of what is written.
const Tarvo::UTF8Encoding UTF8;

/// The characters XML admits among those UTF-8 can encode: not the C0
/// controls but tab, LF and CR, nor U+FFFE and U+FFFF.
bool isXMLChar(int c)
{
    return c >= 0x20 ? c != 0xFFFE && c != 0xFFFF : c == '\t' || c == '\n' || c == '\r';
}

/// Length of the UTF-8 sequence of an XML character at p, or an exception:
/// the bytes are not UTF-8 (overlong forms and surrogates included) or encode
/// a character XML does not admit (C0 controls but tab, LF and CR; U+FFFE, U+FFFF).
std::size_t checkedChar(const unsigned char* p, const unsigned char* end, int& c)
{
    const int n = UTF8.decode(p, static_cast<std::size_t>(end - p), c);
    if (c < 0)
        throw XMLException("Text is not valid UTF-8");
    if (!isXMLChar(c))
        throw XMLException("Character not allowed in XML", codePoint(static_cast<unsigned long>(c)));
    return static_cast<std::size_t>(n);
}

std::size_t checkedCharLength(const unsigned char* p, const unsigned char* end)
{
    int c;
    return checkedChar(p, end, c);
}

/// Bytes of one kind of text: those taken as they are, those written as a
/// replacement, and the rest (C0 controls, everything beyond ASCII), which
/// are checked as characters first.
class ByteTable
{
public:
    struct Escape
    {
        unsigned char byte;
        const char*   replacement;
    };

    template <std::size_t N>
    constexpr ByteTable(const char* plainControls, const Escape (&escapes)[N]): _plain(), _replacement(), _length()
    {
        for (int b = 0x20; b < 0x80; ++b)
            _plain[b] = true;
        for (; *plainControls; ++plainControls)
            _plain[static_cast<unsigned char>(*plainControls)] = true;
        for (const Escape& escape : escapes)
        {
            std::size_t length = 0;
            while (escape.replacement[length])
                ++length;
            _plain[escape.byte]       = false;
            _replacement[escape.byte] = escape.replacement;
            _length[escape.byte]      = static_cast<unsigned char>(length);
        }
    }

    bool plain(unsigned char b) const { return _plain[b]; }
    /// 0 for a byte without a replacement.
    std::size_t replacementLength(unsigned char b) const { return _length[b]; }
    const char* replacement(unsigned char b) const { return _replacement[b]; }

private:
    bool          _plain[256];
    const char*   _replacement[256];
    unsigned char _length[256];
};

/// Content escapes &, <, > and CR (a literal CR would reach the reader as LF).
constexpr ByteTable::Escape TEXT_ESCAPES[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'\r', "&#xD;"}};
constexpr ByteTable TEXT("\t\n", TEXT_ESCAPES);

/// Attribute values in double quotes escape &, <, " and the white space a
/// reader would normalize (tab, CR, LF).
constexpr ByteTable::Escape ATTRIBUTE_ESCAPES[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'"', "&quot;"}, {'\t', "&#9;"}, {'\r', "&#xD;"}, {'\n', "&#xA;"}};
constexpr ByteTable ATTRIBUTE_VALUE("", ATTRIBUTE_ESCAPES);

/// Text written as it is (comments, processing instructions, literals):
/// only checked. In CDATA a "]" or a CR needs a look.
constexpr ByteTable::Escape NO_ESCAPES[] = {{0, ""}};
constexpr ByteTable CHECKED("\t\n\r", NO_ESCAPES);
constexpr ByteTable::Escape CDATA_STOPS[] = {{']', ""}};
constexpr ByteTable CDATA("\t\n", CDATA_STOPS);

#if defined(__SSE2__) && defined(__GNUC__)
#define TARVO_XMLWRITER_BLOCKS 1
/// The bytes of v in range [low, high], one bit each.
inline unsigned bytesIn(__m128i v, unsigned char low, unsigned char high)
{
    const __m128i above = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(low))), v);
    const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(high))), v);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(above, below)));
}

/// How many bytes from the start of a block with the bytes stops not plain
/// are plain or whole characters of two or three bytes that need no further
/// check (text in most scripts is runs of them): 16, or up to the lead of a
/// character that reaches beyond the block, or 0 when something else is
/// there. Leads of two bytes are C2 to DF, of three E0 to EF, each followed
/// by its continuation bytes 80 to BF, but for the second byte after E0 not
/// below A0 (overlong forms), after ED not above 9F (surrogates) and after EF
/// not BF (U+FFFE and U+FFFF among U+FFC0 to U+FFFF): those are left to the
/// full check.
inline unsigned charactersInBlock(__m128i v, unsigned stops)
{
    const unsigned leads2        = bytesIn(v, 0xC2, 0xDF);
    const unsigned leads3        = bytesIn(v, 0xE0, 0xEF);
    const unsigned continuations = bytesIn(v, 0x80, 0xBF);
    const unsigned leads         = leads2 | leads3;
    const unsigned expected      = (leads2 << 1) | (leads3 << 1) | (leads3 << 2);
    if (stops != (leads | continuations) || (expected & 0xFFFFu) != continuations)
        return 0;
    const unsigned low  = bytesIn(v, 0x80, 0x9F);
    const unsigned high = continuations & ~low;
    if ((((bytesIn(v, 0xE0, 0xE0) << 1) & low) | ((bytesIn(v, 0xED, 0xED) << 1) & high)
         | ((bytesIn(v, 0xEF, 0xEF) << 1) & bytesIn(v, 0xBF, 0xBF))) != 0)
        return 0;
    // The last lead is the one whose continuation bytes lie beyond the block.
    return expected > 0xFFFFu ? 31u - static_cast<unsigned>(__builtin_clz(leads)) : 16u;
}

/// The bytes of the sixteen at p that are not plain, one bit each, the
/// first at bit 0.
template <char A, char B, char C, int CONTROLS>
inline unsigned stopsInBlock(const void* p)
{
    const __m128i v = _mm_loadu_si128(static_cast<const __m128i*>(p));
    __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(A)), _mm_cmpeq_epi8(v, _mm_set1_epi8(B)));
    if (C != B)
        special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8(C)));
    // Signed: the bytes beyond ASCII are negative, below 0x20 with the controls.
    __m128i plain = _mm_andnot_si128(special, _mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F)));
    if (CONTROLS >= 1)
        plain = _mm_or_si128(plain, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                                                 _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
    if (CONTROLS >= 2)
        plain = _mm_or_si128(plain, _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    return static_cast<unsigned>(_mm_movemask_epi8(plain)) ^ 0xFFFFu;
}
#endif

/// The first byte from p on that the table does not take as plain, or end.
/// Most text is long runs of plain ASCII: sixteen bytes are tested at once,
/// for what no plain byte can be (below 0x20 or beyond ASCII) and for the
/// kind's own special bytes A, B and C (the same byte repeated for fewer);
/// CONTROLS says which controls are plain: none (0), tab and LF (1), or
/// tab, LF and CR (2). A block may also pass characters beyond ASCII that
/// need no further check (charactersInBlock); the table decides the bytes of
/// text shorter than a block.
template <char A, char B, char C, int CONTROLS>
const unsigned char* skipPlain(const unsigned char* p, const unsigned char* end, const ByteTable& table)
{
#ifdef TARVO_XMLWRITER_BLOCKS
    if (end - p >= 16)
    {
        do
        {
            if (const unsigned stops = stopsInBlock<A, B, C, CONTROLS>(p))
            {
                const unsigned taken =
                    charactersInBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), stops);
                if (taken == 0)
                    return p + __builtin_ctz(stops);
                p += taken;
            }
            else
                p += 16;
        }
        while (end - p >= 16);
        // The last bytes, in the block that ends with them: p is where a
        // character starts, the bytes before it are taken.
        if (p == end)
            return p;
        const unsigned tested = static_cast<unsigned>(16 - (end - p));
        const unsigned stops  = stopsInBlock<A, B, C, CONTROLS>(end - 16);
        if ((stops >> tested) == 0
            || charactersInBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)), stops) == 16)
            return end;
        return p + __builtin_ctz(stops >> tested);
    }
#endif
    while (p != end && table.plain(*p))
        ++p;
    return p;
}

/// Length of the character at p, which is no plain ASCII byte; an exception
/// when it is no UTF-8 or no XML character. The sequences of two and three
/// bytes that need no further thought are taken here; the rest by the full
/// check.
inline std::size_t characterLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char b0 = *p;
    const std::ptrdiff_t left = end - p;
    if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && (p[1] & 0xC0) == 0x80)
        return 2;
    // E0 (overlong forms), ED (surrogates) and EF (U+FFFE, U+FFFF) are left
    // to the full check.
    if (b0 >= 0xE1 && b0 <= 0xEE && b0 != 0xED && left >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80)
        return 3;
    return checkedCharLength(p, end);
}

/// Slots for names worked out before (pairs of them).
constexpr std::size_t KNOWN_NAMES = 64;

/// The writer passes its output to the stream in blocks of about this size,
/// and at the end of a document.
constexpr std::size_t FLUSH_SIZE = 32 * 1024;

/// Past the character at p, which is no plain ASCII byte, and the ones
/// beyond ASCII that follow it: text in most scripts but Latin is runs of
/// them.
inline const unsigned char* skipCharacters(const unsigned char* p, const unsigned char* end)
{
    do
        p += characterLength(p, end);
    while (p != end && *p >= 0x80);
    return p;
}

/// What the writer has written and its stream has not yet seen. Events are
/// appended here and reach the stream in blocks: a stream call costs more
/// than the copying of a small event.
class OutputBuffer
{
public:
    std::size_t size() const { return static_cast<std::size_t>(_pos - _pBegin); }
    std::size_t capacity() const { return static_cast<std::size_t>(_pEnd - _pBegin); }
    const char* data() const { return _pBegin; }

    void append(const char* text, std::size_t length)
    {
        if (length > static_cast<std::size_t>(_pEnd - _pos))
            grow(length);
        copyBytes(_pos, text, length);
        _pos += length;
    }

    void append(const unsigned char* begin, const unsigned char* end)
    {
        append(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    }

    void append(const std::string& text) { append(text.data(), text.size()); }

    template <std::size_t N>
    void appendLiteral(const char (&text)[N])
    {
        append(text, N - 1);
    }

    void put(char c)
    {
        if (_pos == _pEnd)
            grow(1);
        *_pos++ = c;
    }

    /// Room for n more bytes, to be written from the pointer returned on and
    /// taken in by commit.
    char* reserve(std::size_t n)
    {
        if (n > static_cast<std::size_t>(_pEnd - _pos))
            grow(n);
        return _pos;
    }
    void commit(char* pos) { _pos = pos; }

    /// Drops what was appended after the first size bytes.
    void truncate(std::size_t size) { _pos = _pBegin + size; }
    void clear() { _pos = _pBegin; }
    void release()
    {
        _storage.reset();
        _pBegin = _pos = _pEnd = nullptr;
    }

private:
    void grow(std::size_t more)
    {
        const std::size_t used = size();
        const std::size_t wanted = std::max(std::max(capacity() * 2, used + more), std::size_t(1024));
        std::unique_ptr<char[]> storage(new char[wanted]);
        if (used != 0)
            std::memcpy(storage.get(), _pBegin, used);
        _storage = std::move(storage);
        _pBegin  = _storage.get();
        _pos     = _pBegin + used;
        _pEnd    = _pBegin + wanted;
    }

    std::unique_ptr<char[]> _storage;
    char*                   _pBegin = nullptr;
    char*                   _pos    = nullptr;
    char*                   _pEnd   = nullptr;
};

/// Appends text, checked, with the bytes the table replaces replaced: runs
/// of plain bytes and of checked characters are copied whole. The text is
/// taken in pieces for which the output has room whatever they hold (no
/// replacement is longer than six bytes), so that no copy checks for room.
template <char A, char B, char C, int CONTROLS>
void appendEscaped(OutputBuffer& out, const char* text, std::size_t length, const ByteTable& table)
{
    const std::size_t PIECE = 4096;
    const unsigned char* p   = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + length;
    while (p != end)
    {
        // A character may reach up to three bytes beyond the piece.
        const unsigned char* pieceEnd = static_cast<std::size_t>(end - p) > PIECE ? p + PIECE : end;
        char* pOut = out.reserve(static_cast<std::size_t>(pieceEnd - p) * 6 + 3);
        const unsigned char* run = p;
        for (;;)
        {
            p = skipPlain<A, B, C, CONTROLS>(p, pieceEnd, table);
            if (p >= pieceEnd)
                break;
            if (const std::size_t n = table.replacementLength(*p))
            {
                const std::size_t runLength = static_cast<std::size_t>(p - run);
                copyBytes(pOut, reinterpret_cast<const char*>(run), runLength);
                copyBytes(pOut + runLength, table.replacement(*p), n);
                pOut += runLength + n;
                run = ++p;
            }
            else
            {
                do
                    p += characterLength(p, end);
                while (p < pieceEnd && *p >= 0x80);
                if (p >= pieceEnd)
                    break;
            }
        }
        const std::size_t runLength = static_cast<std::size_t>(p - run);
        copyBytes(pOut, reinterpret_cast<const char*>(run), runLength);
        out.commit(pOut + runLength);
    }
}

/// Appends text as element content, checked and escaped.
void appendText(OutputBuffer& out, const char* text, std::size_t length)
{
    appendEscaped<'&', '<', '>', 1>(out, text, length, TEXT);
}

/// Appends an attribute value for double quotes, checked and escaped.
void appendAttributeValue(OutputBuffer& out, const XMLString& value)
{
    appendEscaped<'&', '<', '"', 0>(out, value.data(), value.size(), ATTRIBUTE_VALUE);
}

/// Appends text inside a CDATA section. A "]]>" is split over two sections,
/// also when its parts come in different calls (brackets counts the "]"
/// written last); a CR leaves the section for a character reference.
void appendCDATA(OutputBuffer& out, const char* text, std::size_t length, int& brackets)
{
    const unsigned char* p   = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + length;
    const unsigned char* run = p;
    while (p != end)
    {
        const unsigned char b = *p;
        if (b == ']')
        {
            if (brackets < 2)
                ++brackets;
            ++p;
            continue;
        }
        if ((b == '>' && brackets == 2) || b == '\r')
        {
            out.append(run, p);
            if (b == '>')
                out.appendLiteral("]]><![CDATA[>");
            else
                out.appendLiteral("]]>&#xD;<![CDATA[");
            brackets = 0;
            run = ++p;
            continue;
        }
        brackets = 0;
        p = CDATA.plain(b) ? skipPlain<']', ']', ']', 1>(p + 1, end, CDATA) : p + characterLength(p, end);
    }
    out.append(run, p);
}

void checkText(const char* text, std::size_t length)
{
    const unsigned char* p   = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + length;
    for (;;)
    {
        p = skipPlain<0, 0, 0, 2>(p, end, CHECKED);
        if (p == end)
            return;
        p = skipCharacters(p, end);
    }
}

void checkText(const XMLString& text)
{
    checkText(text.data(), text.size());
}

/// Checked text without a byte to escape in an attribute value: printable
/// ASCII, and in longer text characters beyond ASCII that need no check.
bool isPlainAttributeValue(const XMLString& text)
{
    const unsigned char* p   = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    return skipPlain<'&', '<', '"', 0>(p, end, ATTRIBUTE_VALUE) == end;
}

/// The name characters of XML 1.0, fifth edition.
constexpr bool isNameStart(int c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF)
        || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D)
        || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF)
        || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

constexpr bool isNameChar(int c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

/// What the ASCII bytes can be in a name; 0 for all others. Most names are
/// ASCII and are checked by this table alone, without decoding.
enum : unsigned char { NAME_START = 1, NAME_CHAR = 2 };

class AsciiNameBytes
{
public:
    constexpr AsciiNameBytes(): _kind()
    {
        for (int c = 0; c < 0x80; ++c)
            _kind[c] = static_cast<unsigned char>((isNameStart(c) ? NAME_START : 0) | (isNameChar(c) ? NAME_CHAR : 0));
    }

    unsigned char operator[](unsigned char b) const { return _kind[b]; }

private:
    unsigned char _kind[256];
};

constexpr AsciiNameBytes ASCII_NAME_BYTES;

/// Whether name is an ASCII name; false leaves the verdict to the full check.
bool isAsciiName(const XMLString& name)
{
    const unsigned char* p   = reinterpret_cast<const unsigned char*>(name.data());
    const unsigned char* end = p + name.size();
    if (p == end || !(ASCII_NAME_BYTES[*p] & NAME_START))
        return false;
    while (++p != end)
    {
        if (!(ASCII_NAME_BYTES[*p] & NAME_CHAR))
            return false;
    }
    return true;
}

/// Whether name is an ASCII name with at most one colon (none unless
/// colonAllowed) that has a name on either side: one pass for the names of
/// nearly every document. False leaves the verdict to the full check.
bool isAsciiQualifiedName(const XMLString& name, bool colonAllowed)
{
    const unsigned char* p   = reinterpret_cast<const unsigned char*>(name.data());
    const unsigned char* end = p + name.size();
    if (p == end || *p == ':' || !(ASCII_NAME_BYTES[*p] & NAME_START))
        return false;
    bool colonSeen = false;
    while (++p != end)
    {
        if (*p == ':')
        {
            if (colonSeen || !colonAllowed || ++p == end || *p == ':' || !(ASCII_NAME_BYTES[*p] & NAME_START))
                return false;
            colonSeen = true;
        }
        else if (!(ASCII_NAME_BYTES[*p] & NAME_CHAR))
            return false;
    }
    return true;
}

/// The character at p, checked as text, and its length in bytes.
std::size_t nameChar(const unsigned char* p, const unsigned char* end, int& c)
{
    if (*p < 0x80)
    {
        c = *p;
        return 1;
    }
    return checkedChar(p, end, c);
}

/// Refuses what cannot stand as a name in markup.
void checkName(const XMLString& name, const char* what)
{
    if (isAsciiName(name))
        return;
    if (name.empty())
        throw XMLException(std::string(what) + " without a name");
    const unsigned char* p   = reinterpret_cast<const unsigned char*>(name.data());
    const unsigned char* end = p + name.size();
    for (bool first = true; p != end; first = false)
    {
        int c;
        p += nameChar(p, end, c);
        if (!(first ? isNameStart(c) : isNameChar(c)))
            throw XMLException(std::string("Invalid name of ") + what, name);
    }
}

/// A qualified name: at most one colon, with a name on either side of it, so
/// that a namespace-aware reader can split it again.
void checkQualifiedName(const XMLString& name, const char* what)
{
    if (isAsciiQualifiedName(name, true))
        return;
    checkName(name, what);
    const XMLString::size_type colon = name.find(':');
    if (colon == XMLString::npos)
        return;
    const unsigned char* pLocal = reinterpret_cast<const unsigned char*>(name.data()) + colon + 1;
    const unsigned char* end    = reinterpret_cast<const unsigned char*>(name.data()) + name.size();
    int c = 0;
    if (pLocal != end)
        nameChar(pLocal, end, c);
    if (colon == 0 || pLocal == end || name.find(':', colon + 1) != XMLString::npos || !isNameStart(c))
        throw XMLException(std::string("Invalid name of ") + what, name);
}

/// A prefix, or the local part of a name in a namespace: no colon at all.
void checkLocalName(const XMLString& name, const char* what)
{
    if (isAsciiQualifiedName(name, false))
        return;
    checkName(name, what);
    if (name.find(':') != XMLString::npos)
        throw XMLException(std::string("Invalid name of ") + what, name);
}

bool isWhitespace(const char* p, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
    {
        if (p[i] != ' ' && p[i] != '\t' && p[i] != '\n' && p[i] != '\r')
            return false;
    }
    return true;
}

bool isXmlnsAttribute(const XMLString& uri, const XMLString& localName, const XMLString& qname, XMLString& prefix)
{
    if (uri == NamespaceSupport::XMLNS_NAMESPACE)
    {
        prefix = localName == NamespaceSupport::XMLNS_NAMESPACE_PREFIX ? EMPTY : localName;
        return true;
    }
    if (!localName.empty())
        return false;
    if (qname == NamespaceSupport::XMLNS_NAMESPACE_PREFIX)
    {
        prefix.clear();
        return true;
    }
    if (qname.compare(0, 6, "xmlns:") == 0)
    {
        prefix.assign(qname, 6, XMLString::npos);
        return true;
    }
    return false;
}

void appendQuoted(std::string& out, const XMLString& literal)
{
    // A literal may hold either quote, not both.
    const char quote = literal.find('"') == XMLString::npos ? '"' : '\'';
    if (quote == '\'' && literal.find('\'') != XMLString::npos)
        throw XMLException("A literal cannot hold both quotes", literal);
    checkText(literal);
    out += quote;
    out += literal;
    out += quote;
}

/// A public identifier may hold only letters, digits, white space and a few
/// marks; anything else (a "<" say) would end the declaration early.
void checkPublicId(const XMLString& publicId)
{
    static const char MARKS[] = "-'()+,./:=?;!*#@$_% \r\n";
    for (char c: publicId)
    {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && (c == '\0' || std::strchr(MARKS, c) == nullptr))
            throw XMLException("Invalid public identifier", publicId);
    }
}

} // namespace

/// Everything the writer keeps between events. It lives here, not in the
/// header, so that tuning the writer changes no installed header.
class XMLWriter::Impl final
{
public:
    Impl(std::ostream& ostr, int options);

    void setIndent(const std::string& indent);
    void setOutputStream(std::ostream& ostr);

    void startDocument();
    void endDocument();
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes);
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname);
    void endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname);
    void characters(const XMLChar ch[], int start, int length);
    void characters(const XMLString& text);
    void writeCharacters(const XMLChar ch[], int start, int length);
    void ignorableWhitespace(const XMLChar ch[], int start, int length);
    void processingInstruction(const XMLString& target, const XMLString& data);
    void startPrefixMapping(const XMLString& prefix, const XMLString& uri);
    void endPrefixMapping(const XMLString& prefix);
    void skippedEntity(const XMLString& name);

    void startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId);
    void endDTD();
    void startEntity(const XMLString& name);
    void endEntity(const XMLString& name);
    void startCDATA();
    void endCDATA();
    void comment(const XMLChar ch[], int start, int length);

    void notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId);
    void unparsedEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId,
                            const XMLString& notationName);

private:
    /// An open element. Its names are kept in _names from nameBegin on: the
    /// name as written, then the namespace URI it was given.
    struct Element
    {
        std::size_t   nameBegin;
        std::uint32_t writtenLength;
        std::uint32_t localLength; // 0: given by its qualified name only (the name as written)
        std::uint32_t uriLength;
        bool          hasChildren; // markup was written inside: with PRETTY_PRINT the end tag gets its own line
        bool          hasText;     // text was written inside: no indentation within
        bool          declares;    // its start tag bound prefixes, which end with it
        bool          hasContext;  // a context of bindings was opened for it
    };

    /// A name worked out before, from the names an event gave: elements and
    /// attributes come again and again, and while the bindings in scope stay
    /// as they were (the same epoch), they are written as they were.
    struct KnownName
    {
        XMLString     uri;
        XMLString     localName;
        XMLString     qname;
        XMLString     written;
        unsigned long stamp = 0;  // the epoch, twice, and 1 for an attribute; 0 is never current
        unsigned long filled = 0; // when, counted in names filled in
        unsigned long tag = 0;    // the start tag that used it last: its attributes point to it
        /// What a name of another epoch needs to hold still: bindings change
        /// often (every element that declares one), and most names do not
        /// depend on them, or only on their own prefix's.
        enum Scope: unsigned char
        {
            ANY_SCOPE,        // given by its qualified name, or an attribute in no namespace
            NO_DEFAULT,       // an element in no namespace: while no default namespace is bound
            OWN_PREFIX,       // written with the prefix its qualified name suggests: while that means uri
            SAME_EPOCH
        } scope = SAME_EPOCH;
        XMLString prefix;         // with OWN_PREFIX
    };

    struct Declaration
    {
        XMLString prefix;
        XMLString uri;
    };

    /// Declarations whose emptied entries stay behind, so that the next
    /// element or document fills their strings again instead of allocating.
    class DeclarationList
    {
    public:
        void clear() { _size = 0; }
        void add(const XMLString& prefix, const XMLString& uri);
        const Declaration* begin() const { return _entries.data(); }
        const Declaration* end() const { return _entries.data() + _size; }

    private:
        std::vector<Declaration> _entries;
        std::size_t              _size = 0;
    };

    /// Namespace URIs seen lately that are checked text without a byte to
    /// escape: the same few namespaces come back in every document, and
    /// one of these needs neither the check of its text nor escaping.
    class PlainURIs
    {
    public:
        bool contains(const XMLString& uri) const;
        void add(const XMLString& uri);

    private:
        XMLString _uris[4];
        unsigned  _next = 0;
    };

    void checkURI(const XMLString& uri);
    /// Opens the context of the start tag being built, if not yet open.
    void openContext()
    {
        if (_contextPending)
        {
            _namespaces.pushContext();
            _contextPending = false;
        }
    }
    void beginContent(bool isMarkup);
    void newLine(std::size_t depth);
    void appendDoctype(std::string& out, const XMLString& rootName);
    void doctypeWritten();
    /// The name worked out before for these names in this epoch, or null and
    /// the slot to remember it in.
    KnownName* knownName(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                         bool attribute, KnownName*& pSlot);
    KnownName* startKnownNames();
    bool holdsStill(const KnownName& known) const;
    KnownName* freeSlot(KnownName* pPair) const;
    void remember(KnownName& known, const XMLString& uri, const XMLString& localName, const XMLString& qname,
                  bool attribute, const XMLString& name);
    /// The name an element is written with: one of the names given, a known
    /// one, or built in built.
    const XMLString& elementName(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                                 XMLString& built);
    void elementNameInScope(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                            XMLString& name);
    /// The name an attribute is written with: one of the names given, a
    /// known one (kept for this tag), or built in built.
    const XMLString& attributeName(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                                   XMLString& built);
    const XMLString& attributeNameInScope(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                                          XMLString& built);
    XMLString writtenName(const Element& element) const
    {
        return XMLString(_names.data() + element.nameBegin, element.writtenLength);
    }
    bool declare(const XMLString& prefix, const XMLString& uri, bool inPlace);
    void declareFresh(const XMLString& uri, XMLString& prefix);
    void appendExternalId(std::string& out, const XMLString* publicId, const XMLString* systemId);
    void addToInternalSubset(const std::string& declaration);
    /// A comment or processing instruction, given in parts.
    void writeMarkup(std::initializer_list<std::string_view> parts);
    void written();
    void flush();

    std::ostream*            _pOstr;          // not owned
    int                      _options;
    std::string              _indent;
    NamespaceSupport         _namespaces;
    bool                     _contextPending = false; // the start tag being built has no context yet
    unsigned long            _bindingsEpoch;   // changes whenever the bindings in scope change
    std::unique_ptr<KnownName[]> _ptrKnownNames; // pairs of slots, made once names come often
    unsigned long            _knownNamesFilled = 0;
    unsigned long            _namesLookedUp = 0;
    DeclarationList          _pendingMappings; // from startPrefixMapping, for the next start tag
    DeclarationList          _declarations;    // made on the start tag being built
    PlainURIs                _plainURIs;
    std::vector<Element>     _elements;        // [0, _depth) are the open elements; the rest are kept for reuse
    std::size_t              _depth;
    OutputBuffer             _names;           // of the open elements (see Element)
    unsigned long            _tag = 0;         // counts start tags
    std::vector<AttributeName> _attributeNames; // of the start tag being built
    std::vector<XMLString>   _builtNames;      // those of them made here
    XMLString                _builtElementName;
    OutputBuffer             _out;             // written, not yet passed to the stream
    XMLString                _prefix;
    unsigned                 _prefixCounter;
    bool                     _rootWritten;
    bool                     _anyOutput;
    bool                     _startTagOpen;
    bool                     _inCDATA;
    int                      _cdataBrackets;  // "]" ending the CDATA text written so far (0 to 2)
    bool                     _inDTD;
    bool                     _dtdPending;     // a DTD without name waits for the document element
    bool                     _dtdWritten;
    XMLString                _dtdName;
    XMLString                _dtdPublicId;
    XMLString                _dtdSystemId;
    std::vector<std::string> _internalSubset; // declarations, comments and PIs of the DTD, as text
    std::string              _afterDoctype;   // what came after a DTD that waits for the document element
};

void XMLWriter::Impl::DeclarationList::add(const XMLString& prefix, const XMLString& uri)
{
    if (_size == _entries.size())
        _entries.emplace_back();
    Declaration& declaration = _entries[_size++];
    declaration.prefix = prefix;
    declaration.uri    = uri;
}

bool XMLWriter::Impl::PlainURIs::contains(const XMLString& uri) const
{
    for (const XMLString& plain : _uris)
    {
        if (plain == uri && !uri.empty())
            return true;
    }
    return false;
}

void XMLWriter::Impl::PlainURIs::add(const XMLString& uri)
{
    _uris[_next] = uri;
    _next = (_next + 1) % (sizeof(_uris) / sizeof(_uris[0]));
}

XMLWriter::Impl::Impl(std::ostream& ostr, int options):
    _pOstr(&ostr),
    _options(options),
    _indent("  "),
    _bindingsEpoch(1),
    _depth(0),
    _prefixCounter(0),
    _rootWritten(false),
    _anyOutput(false),
    _startTagOpen(false),
    _inCDATA(false),
    _cdataBrackets(0),
    _inDTD(false),
    _dtdPending(false),
    _dtdWritten(false)
{
}

void XMLWriter::Impl::setIndent(const std::string& indent)
{
    _indent = indent;
}

void XMLWriter::Impl::setOutputStream(std::ostream& ostr)
{
    // What the last stream has not seen goes nowhere: that stream may be
    // gone. One long text should not keep its memory for every later document.
    const std::size_t KEPT_BUFFER = 64 * 1024;
    _out.clear();
    if (_out.capacity() > KEPT_BUFFER)
        _out.release();
    _pOstr = &ostr;
    _namespaces.reset();
    ++_bindingsEpoch;
    _pendingMappings.clear();
    _declarations.clear();
    _depth = 0;
    _names.clear();
    _prefixCounter = 0;
    _rootWritten   = false;
    _anyOutput     = false;
    _startTagOpen  = false;
    _inCDATA       = false;
    _cdataBrackets = 0;
    _inDTD         = false;
    _dtdPending    = false;
    _dtdWritten    = false;
    _dtdName.clear();
    _dtdPublicId.clear();
    _dtdSystemId.clear();
    _internalSubset.clear();
    _afterDoctype.clear();
}

inline void XMLWriter::Impl::written()
{
    _anyOutput    = true;
    _startTagOpen = false; // content starts with the ">" that beginContent put in front
    if (_out.size() >= FLUSH_SIZE)
        flush();
}

void XMLWriter::Impl::flush()
{
    if (_out.size() != 0)
    {
        _pOstr->write(_out.data(), static_cast<std::streamsize>(_out.size()));
        _out.clear();
    }
}

void XMLWriter::Impl::newLine(std::size_t depth)
{
    _out.put('\n');
    for (std::size_t i = 0; i < depth; ++i)
        _out.append(_indent);
}

void XMLWriter::Impl::writeMarkup(std::initializer_list<std::string_view> parts)
{
    if (!_inDTD && !_dtdPending)
    {
        beginContent(true);
        for (std::string_view part : parts)
            _out.append(part.data(), part.size());
        written();
        return;
    }
    std::string markup;
    for (std::string_view part : parts)
        markup += part;
    // A comment or processing instruction inside the DTD goes to its internal
    // subset; elsewhere it is content.
    if (_inDTD)
    {
        addToInternalSubset(markup);
        return;
    }
    // After a DTD that waits for the document element's name, the markup
    // follows the document type declaration once that is written.
    if (_dtdPending)
    {
        if (_options & PRETTY_PRINT)
            _afterDoctype += '\n';
        _afterDoctype += markup;
    }
}

inline void XMLWriter::Impl::beginContent(bool isMarkup)
{
    // Starts content of the current element (or of the document) with the
    // ">" of an open start tag.
    if (_startTagOpen)
        _out.put('>');
    if (_depth == 0)
    {
        if ((_options & PRETTY_PRINT) && isMarkup && _anyOutput)
            _out.put('\n');
        return;
    }
    Element& parent = _elements[_depth - 1];
    if (isMarkup)
    {
        parent.hasChildren = true;
        if ((_options & PRETTY_PRINT) && !parent.hasText)
            newLine(_depth);
    }
    else
        parent.hasText = true;
}

void XMLWriter::Impl::startDocument()
{
    _rootWritten = false;
    _namespaces.reset();
    ++_bindingsEpoch;
    _depth = 0;
    _names.clear();
    if (_options & WRITE_XML_DECLARATION)
    {
        _out.appendLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        written();
    }
}

void XMLWriter::Impl::endDocument()
{
    if (_depth > 0)
        throw XMLException("Document ends inside an element", writtenName(_elements[_depth - 1]));
    if (_inDTD)
        throw XMLException("Document ends inside the document type declaration");
    // Without one the text written is no XML document (a Fast Infoset
    // document can hold none).
    if (!_rootWritten)
        throw XMLException("A document needs a document element");
    if ((_options & PRETTY_PRINT) && _anyOutput)
        _out.put('\n');
    // The whole document reaches the stream, and the stream is flushed.
    flush();
    _pOstr->flush();
    _rootWritten = false;
    _anyOutput   = false;
    _dtdPending  = false;
    _dtdWritten  = false;
    _internalSubset.clear();
    _afterDoctype.clear();
    _pendingMappings.clear();
}

bool XMLWriter::Impl::declare(const XMLString& prefix, const XMLString& uri, bool inPlace)
{
    openContext();
    if (prefix == NamespaceSupport::XML_NAMESPACE_PREFIX)
    {
        if (uri != NamespaceSupport::XML_NAMESPACE)
            throw XMLException("The prefix xml cannot be bound to another namespace", uri);
        return false;
    }
    if (prefix == NamespaceSupport::XMLNS_NAMESPACE_PREFIX)
        throw XMLException("The prefix xmlns cannot be declared");
    if (uri == NamespaceSupport::XML_NAMESPACE || uri == NamespaceSupport::XMLNS_NAMESPACE)
        throw XMLException("A reserved namespace cannot be bound to another prefix", uri);
    if (!prefix.empty() && uri.empty())
        throw XMLException("A prefix cannot be bound to an empty namespace", prefix);
    if (_namespaces.isDeclaredHere(prefix))
    {
        if (_namespaces.getURI(prefix) == uri)
            return false;
        throw XMLException("Conflicting declarations of a prefix on one element", prefix);
    }
    if (!prefix.empty())
        checkLocalName(prefix, "namespace prefix");
    checkURI(uri);
    _namespaces.declarePrefix(prefix, uri);
    ++_bindingsEpoch;
    if (!inPlace)
        _declarations.add(prefix, uri);
    return true;
}

void XMLWriter::Impl::checkURI(const XMLString& uri)
{
    if (_plainURIs.contains(uri))
        return;
    if (isPlainAttributeValue(uri))
        _plainURIs.add(uri);
    else
        checkText(uri);
}

void XMLWriter::Impl::declareFresh(const XMLString& uri, XMLString& prefix)
{
    do
    {
        // Built in place: no temporary strings per fresh prefix.
        char digits[16];
        const char* end = std::to_chars(digits, digits + sizeof(digits), ++_prefixCounter).ptr;
        prefix.assign("ns", 2);
        prefix.append(digits, static_cast<std::size_t>(end - digits));
    }
    while (_namespaces.isPrefixBound(prefix));
    declare(prefix, uri, false);
}

inline const XMLString& XMLWriter::Impl::elementName(const XMLString& uri, const XMLString& localName,
                                             const XMLString& qname, XMLString& built)
{
    KnownName* pSlot;
    if (const KnownName* pKnown = knownName(uri, localName, qname, false, pSlot))
        return pKnown->written;
    const unsigned long epoch = _bindingsEpoch;
    const XMLString* pName;
    if (localName.empty())
    {
        checkQualifiedName(qname, "element");
        pName = &qname;
    }
    else if (uri.empty())
    {
        elementNameInScope(uri, localName, qname, built);
        pName = &localName;
    }
    else
    {
        elementNameInScope(uri, localName, qname, built);
        pName = &built;
    }
    if (pSlot && _bindingsEpoch == epoch)
        remember(*pSlot, uri, localName, qname, false, *pName);
    return *pName;
}

void XMLWriter::Impl::elementNameInScope(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                                         XMLString& name)
{
    if (uri.empty())
        checkQualifiedName(localName, "element");
    else
        checkLocalName(localName, "element");
    if (uri.empty())
    {
        // An element in no namespace must not fall under a default namespace.
        if (!_namespaces.getURI(EMPTY).empty())
            declare(EMPTY, EMPTY, false);
        return; // written as localName
    }

    // The prefix the qualified name suggests, when it still means uri; else
    // any prefix bound to uri; else the suggested one, declared; else a new one.
    const XMLString::size_type colon = qname.find(':');
    const bool hasSuggestion         = !qname.empty();
    _prefix.assign(qname, 0, colon == XMLString::npos ? 0 : colon);
    if (!(hasSuggestion && _namespaces.getURI(_prefix) == uri))
    {
        if (_namespaces.getURI(EMPTY) == uri)
            _prefix.clear();
        else
        {
            // uri is not the default namespace, so a prefix bound to it is
            // not empty: one look-up tells whether there is one, and which.
            const XMLString& bound = _namespaces.getPrefix(uri);
            if (!bound.empty())
                _prefix = bound;
            else if (hasSuggestion && (openContext(), !_namespaces.isDeclaredHere(_prefix)))
                declare(_prefix, uri, false);
            else
                declareFresh(uri, _prefix);
        }
    }
    if (_prefix.empty())
        name = localName;
    else
    {
        name = _prefix;
        name += ':';
        name += localName;
    }
}

inline const XMLString& XMLWriter::Impl::attributeName(const XMLString& uri, const XMLString& localName,
                                               const XMLString& qname, XMLString& built)
{
    // A known name that an attribute of this tag points to keeps its slot
    // until the tag is written.
    KnownName* pSlot;
    if (KnownName* pKnown = knownName(uri, localName, qname, true, pSlot))
    {
        pKnown->tag = _tag;
        return pKnown->written;
    }
    const unsigned long epoch = _bindingsEpoch;
    const XMLString& name = attributeNameInScope(uri, localName, qname, built);
    if (!pSlot || _bindingsEpoch != epoch)
        return name;
    remember(*pSlot, uri, localName, qname, true, name);
    pSlot->tag = _tag;
    return pSlot->written;
}

const XMLString& XMLWriter::Impl::attributeNameInScope(const XMLString& uri, const XMLString& localName,
                                                      const XMLString& qname, XMLString& built)
{
    if (localName.empty())
    {
        checkQualifiedName(qname, "attribute");
        return qname;
    }
    if (uri.empty())
    {
        checkQualifiedName(localName, "attribute");
        return localName;
    }
    checkLocalName(localName, "attribute");
    const XMLString::size_type colon = qname.find(':');
    _prefix.assign(qname, 0, colon == XMLString::npos ? 0 : colon);
    openContext();
    switch (_namespaces.attributePrefix(_prefix, uri, _prefix))
    {
    case NamespaceSupport::PREFIX_BOUND:
        break;
    case NamespaceSupport::PREFIX_DECLARE:
        declare(_prefix, uri, false);
        break;
    case NamespaceSupport::PREFIX_NEW:
        declareFresh(uri, _prefix);
        break;
    }
    built = _prefix;
    built += ':';
    built += localName;
    return built;
}

inline XMLWriter::Impl::KnownName* XMLWriter::Impl::knownName(const XMLString& uri, const XMLString& localName,
                                                              const XMLString& qname, bool attribute,
                                                              KnownName*& pSlot)
{
    pSlot = nullptr;
    // Without a local name the qualified name is the name.
    const XMLString& key = localName.empty() ? qname : localName;
    if (!_ptrKnownNames || key.empty())
        return startKnownNames();
    // The lengths and a few bytes tell most names of a document apart; two
    // slots for each hash, so that two names used all the time can share one.
    const std::size_t size = key.size();
    const std::uint64_t hash = (size << 24) ^ (static_cast<std::uint64_t>(static_cast<unsigned char>(key[0])) << 16)
                             ^ (static_cast<std::uint64_t>(static_cast<unsigned char>(key[size / 2])) << 8)
                             ^ static_cast<unsigned char>(key[size - 1]) ^ (qname.size() << 32) ^ (uri.size() << 40)
                             ^ (attribute ? 1ull << 63 : 0);
    const std::size_t pairs = KNOWN_NAMES / 2;
    KnownName* const pPair = &_ptrKnownNames[2 * ((hash * 0x9E3779B97F4A7C15u) >> 40 & (pairs - 1))];
    const unsigned long stamp = _bindingsEpoch * 2 + (attribute ? 1 : 0);
    for (int i = 0; i < 2; ++i)
    {
        KnownName& known = pPair[i];
        // Without a local name only the qualified name counts; with one in no
        // namespace the qualified name does not.
        if ((known.stamp & 1) == (stamp & 1) && known.stamp != 0 && same(known.localName, localName)
            && (localName.empty() ? same(known.qname, qname)
                                  : same(known.uri, uri) && (uri.empty() || same(known.qname, qname))))
        {
            if (known.stamp == stamp || holdsStill(known))
            {
                known.stamp = stamp;
                return &known;
            }
        }
    }
    pSlot = freeSlot(pPair);
    return nullptr;
}

bool XMLWriter::Impl::holdsStill(const KnownName& known) const
{
    switch (known.scope)
    {
    case KnownName::ANY_SCOPE:
        return true;
    case KnownName::NO_DEFAULT:
        return _namespaces.getURI(EMPTY).empty();
    case KnownName::OWN_PREFIX:
        return _namespaces.getURI(known.prefix) == known.uri;
    default:
        return false;
    }
}

XMLWriter::Impl::KnownName* XMLWriter::Impl::startKnownNames()
{
    // A writer that has seen few names works them out every time: the
    // table would cost more than a short document.
    const unsigned long NAMES_BEFORE_TABLE = 64;
    if (!_ptrKnownNames && ++_namesLookedUp >= NAMES_BEFORE_TABLE)
        _ptrKnownNames.reset(new KnownName[KNOWN_NAMES]);
    return nullptr;
}

XMLWriter::Impl::KnownName* XMLWriter::Impl::freeSlot(KnownName* pPair) const
{
    // Not a slot an attribute of this tag points to; of the others, one of
    // another epoch is free, else the one not filled last.
    KnownName* pFirst  = pPair[0].tag != _tag ? &pPair[0] : nullptr;
    KnownName* pSecond = pPair[1].tag != _tag ? &pPair[1] : nullptr;
    if (!pFirst || !pSecond)
        return pFirst ? pFirst : pSecond;
    if (pFirst->stamp / 2 != _bindingsEpoch)
        return pFirst;
    if (pSecond->stamp / 2 != _bindingsEpoch)
        return pSecond;
    return pFirst->filled > pSecond->filled ? pSecond : pFirst;
}

void XMLWriter::Impl::remember(KnownName& known, const XMLString& uri, const XMLString& localName,
                               const XMLString& qname, bool attribute, const XMLString& name)
{
    known.uri       = uri;
    known.localName = localName;
    known.qname     = qname;
    known.written   = name;
    known.stamp     = _bindingsEpoch * 2 + (attribute ? 1 : 0);
    known.filled    = ++_knownNamesFilled;
    if (localName.empty() || (attribute && uri.empty()))
        known.scope = KnownName::ANY_SCOPE;
    else if (uri.empty())
        known.scope = KnownName::NO_DEFAULT;
    else if (!qname.empty() && same(name, qname))
    {
        // The suggested prefix is the first choice whenever it means uri.
        const XMLString::size_type colon = qname.find(':');
        known.scope = KnownName::OWN_PREFIX;
        known.prefix.assign(qname, 0, colon == XMLString::npos ? 0 : colon);
    }
    else
        known.scope = KnownName::SAME_EPOCH;
}

void XMLWriter::Impl::startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname)
{
    startElement(uri, localName, qname, NO_ATTRIBUTES);
}

void XMLWriter::Impl::startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                             const Attributes& attributes)
{
    if (_inCDATA)
        throw XMLException("Element start inside a CDATA section");
    if (_inDTD)
        throw XMLException("Element start inside the document type declaration");
    if (_depth == 0 && _rootWritten)
        throw XMLException("A document has only one document element");

    // Everything is worked out before anything is written, so that a refused
    // element leaves the output as it was.
    const bool writesDoctype = _depth == 0 && (_dtdPending || (!_dtdWritten && !_internalSubset.empty()));
    // The element's entry counts as open only once _depth takes it in.
    if (_depth == _elements.size())
        _elements.emplace_back();
    Element& element = _elements[_depth];
    // The element's context of bindings is opened once something asks for
    // it: most elements declare nothing.
    _contextPending = true;
    ++_tag;
    const unsigned long epoch = _bindingsEpoch;
    const std::size_t mark = _out.size();
    const std::size_t nameMark = _names.size();
    try
    {
        if (_pendingMappings.begin() != _pendingMappings.end())
        {
            _declarations.clear();
            for (const Declaration& mapping : _pendingMappings)
                declare(mapping.prefix, mapping.uri, false);
        }
        // Namespace declarations given as attributes (by a reader without
        // namespace processing) keep their place among the attributes; one
        // that repeats an announced mapping is dropped.
        const std::size_t n = static_cast<std::size_t>(attributes.getLength());
        if (_attributeNames.size() < n)
            _attributeNames.resize(n);
        if (_builtNames.size() < n)
            _builtNames.resize(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            AttributeName& name = _attributeNames[i];
            const int index = static_cast<int>(i);
            name.pURI       = &attributes.getURI(index);
            name.pLocalName = &attributes.getLocalName(index);
            name.pQName     = &attributes.getQName(index);
            // Most attributes are in no namespace and have a local name: no declaration.
            name.xmlns = (name.pLocalName->empty() || name.pURI->size() == NamespaceSupport::XMLNS_NAMESPACE.size())
                      && isXmlnsAttribute(*name.pURI, *name.pLocalName, *name.pQName, _prefix);
            name.data = nullptr;
            if (name.xmlns && declare(_prefix, attributes.getValue(index), true))
            {
                XMLString& built = _builtNames[i];
                built = NamespaceSupport::XMLNS_NAMESPACE_PREFIX;
                if (!_prefix.empty())
                {
                    built += ':';
                    built += _prefix;
                }
                name.data = built.data();
                name.size = built.size();
            }
        }

        // Kept before the attributes' names are worked out: they may take
        // the known name's slot.
        const XMLString& elementWritten = elementName(uri, localName, qname, _builtElementName);
        const std::size_t writtenLength = elementWritten.size();
        _names.append(elementWritten.data(), writtenLength);
        _names.append(uri.data(), localName.empty() ? 0 : uri.size());

        for (std::size_t i = 0; i < n; ++i)
        {
            AttributeName& name = _attributeNames[i];
            if (name.xmlns)
                continue;
            const XMLString& written = attributeName(*name.pURI, *name.pLocalName, *name.pQName, _builtNames[i]);
            name.data = written.data();
            name.size = written.size();
        }
        if (n > 1)
            refuseDuplicateAttributes(_attributeNames, n);

        const char* const written = _names.data() + nameMark;
        beginContent(true);
        if (writesDoctype)
        {
            std::string doctype;
            appendDoctype(doctype, XMLString(written, writtenLength));
            _out.append(doctype);
            _out.append(_afterDoctype);
            if (_options & PRETTY_PRINT)
                _out.put('\n');
        }
        char* pOut = _out.reserve(writtenLength + 1);
        *pOut++ = '<';
        copyBytes(pOut, written, writtenLength);
        _out.commit(pOut + writtenLength);
        if (_bindingsEpoch != epoch)
        {
            for (const Declaration& declaration : _declarations)
            {
                if (declaration.prefix.empty())
                    _out.appendLiteral(" xmlns=\"");
                else
                {
                    _out.appendLiteral(" xmlns:");
                    _out.append(declaration.prefix);
                    _out.appendLiteral("=\"");
                }
                if (_plainURIs.contains(declaration.uri))
                    _out.append(declaration.uri);
                else
                    appendAttributeValue(_out, declaration.uri);
                _out.put('"');
            }
        }
        for (std::size_t i = 0; i < n; ++i)
        {
            const AttributeName& name = _attributeNames[i];
            if (!name.data)
                continue;
            const XMLString& value = attributes.getValue(static_cast<int>(i));
            char* pAttribute = _out.reserve(name.size + value.size() + 4);
            *pAttribute++ = ' ';
            copyBytes(pAttribute, name.data, name.size);
            pAttribute += name.size;
            *pAttribute++ = '=';
            *pAttribute++ = '"';
            // Most values need no escape: copied with the name, in one go;
            // else as far as they need none, and escaped from there.
            const unsigned char* begin = reinterpret_cast<const unsigned char*>(value.data());
            const std::size_t plain =
                static_cast<std::size_t>(skipPlain<'&', '<', '"', 0>(begin, begin + value.size(), ATTRIBUTE_VALUE)
                                         - begin);
            copyBytes(pAttribute, value.data(), plain);
            if (plain == value.size())
            {
                pAttribute[plain] = '"';
                _out.commit(pAttribute + plain + 1);
                continue;
            }
            _out.commit(pAttribute + plain);
            appendEscaped<'&', '<', '"', 0>(_out, value.data() + plain, value.size() - plain, ATTRIBUTE_VALUE);
            _out.put('"');
        }
    }
    catch (...)
    {
        _out.truncate(mark);
        _names.truncate(nameMark);
        if (!_contextPending)
            _namespaces.popContext();
        _contextPending = false;
        ++_bindingsEpoch;
        _declarations.clear();
        throw;
    }
    _pendingMappings.clear();
    _declarations.clear();
    if (writesDoctype)
        doctypeWritten();

    written();
    _startTagOpen = true;

    // endElement compares the uri with a local name, else the qualified name
    // (the name as written).
    ++_depth;
    element.nameBegin     = nameMark;
    element.writtenLength = static_cast<std::uint32_t>(_names.size() - nameMark - (localName.empty() ? 0 : uri.size()));
    element.localLength   = static_cast<std::uint32_t>(localName.size());
    element.uriLength     = static_cast<std::uint32_t>(localName.empty() ? 0 : uri.size());
    element.hasChildren   = false;
    element.hasText       = false;
    element.declares      = _bindingsEpoch != epoch;
    element.hasContext    = !_contextPending;
    _contextPending       = false;
}

inline void XMLWriter::Impl::endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname)
{
    if (_depth == 0)
        throw XMLException("End tag without a start tag", localName.empty() ? qname : localName);
    if (_inCDATA)
        throw XMLException("Element end inside a CDATA section");
    Element& element = _elements[_depth - 1];
    const char* const pWritten = _names.data() + element.nameBegin;
    // The names given to the end may be partial; those given must fit the
    // start. A local name ends the name as written.
    bool mismatch;
    if (!localName.empty() && element.localLength != 0)
        mismatch = localName.size() != element.localLength
                || !sameBytes(localName.data(), pWritten + element.writtenLength - element.localLength, localName.size())
                || uri.size() != element.uriLength
                || !sameBytes(uri.data(), pWritten + element.writtenLength, uri.size());
    else
        mismatch = localName.empty() && element.localLength == 0
                && !(qname.size() == element.writtenLength && sameBytes(qname.data(), pWritten, qname.size()));
    if (mismatch)
        throw XMLException("End tag does not match the start tag", writtenName(element));

    if (_startTagOpen)
        _out.appendLiteral("/>");
    else
    {
        if ((_options & PRETTY_PRINT) && element.hasChildren && !element.hasText)
            newLine(_depth - 1);
        char* pOut = _out.reserve(element.writtenLength + 3);
        pOut[0] = '<';
        pOut[1] = '/';
        copyBytes(pOut + 2, pWritten, element.writtenLength);
        pOut[2 + element.writtenLength] = '>';
        _out.commit(pOut + element.writtenLength + 3);
    }
    written();
    --_depth;
    _names.truncate(element.nameBegin);
    if (element.hasContext)
        _namespaces.popContext();
    if (element.declares)
        ++_bindingsEpoch;
    if (_depth == 0)
        _rootWritten = true;
}

inline void XMLWriter::Impl::characters(const XMLChar ch[], int start, int length)
{
    // Content is copied with the ">" of an open start tag as far as it has
    // nothing to escape or to check, most often to its end; the rest is
    // escaped from there.
    if (length > 0 && _depth != 0 && !_inCDATA && !_inDTD)
    {
        const std::size_t n    = static_cast<std::size_t>(length);
        const char* const text = ch + start;
        const std::size_t mark = _out.size();
        char* pOut = _out.reserve(n + 1);
        if (_startTagOpen)
            *pOut++ = '>';
        std::size_t plain = 0;
        if (n < 16)
        {
            // Short text (white space between tags, most often) is tested as
            // it is copied.
            for (; plain < n && TEXT.plain(static_cast<unsigned char>(text[plain])); ++plain)
                pOut[plain] = text[plain];
        }
        else
        {
            const unsigned char* begin = reinterpret_cast<const unsigned char*>(text);
            plain = static_cast<std::size_t>(skipPlain<'&', '<', '>', 1>(begin, begin + n, TEXT) - begin);
            copyBytes(pOut, text, plain);
        }
        _out.commit(pOut + plain);
        _elements[_depth - 1].hasText = true;
        if (plain != n)
        {
            try
            {
                appendText(_out, text + plain, n - plain);
            }
            catch (...)
            {
                _out.truncate(mark);
                throw;
            }
        }
        written();
        return;
    }
    writeCharacters(ch, start, length);
}

void XMLWriter::Impl::writeCharacters(const XMLChar ch[], int start, int length)
{
    if (length <= 0)
        return;
    const char* text = ch + start;
    const std::size_t n = static_cast<std::size_t>(length);
    if (_inDTD)
        throw XMLException("Text inside the document type declaration");
    if (_depth == 0)
    {
        if (!isWhitespace(text, n))
            throw XMLException("Text outside the document element");
        if (_options & PRETTY_PRINT)
            return;
        if (_dtdPending)
        {
            _afterDoctype.append(text, n);
            return;
        }
        _out.append(text, n);
        written();
        return;
    }
    const std::size_t mark = _out.size();
    try
    {
        beginContent(false);
        if (_inCDATA)
            appendCDATA(_out, text, n, _cdataBrackets);
        else
            appendText(_out, text, n);
    }
    catch (...)
    {
        _out.truncate(mark);
        throw;
    }
    written();
}

void XMLWriter::Impl::characters(const XMLString& text)
{
    characters(text.data(), 0, static_cast<int>(text.size()));
}

void XMLWriter::Impl::ignorableWhitespace(const XMLChar ch[], int start, int length)
{
    characters(ch, start, length);
}

void XMLWriter::Impl::processingInstruction(const XMLString& target, const XMLString& data)
{
    if (_inCDATA)
        throw XMLException("Processing instruction inside a CDATA section");
    checkName(target, "processing instruction");
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
        throw XMLException("Reserved processing instruction target", target);
    if (data.find("?>") != XMLString::npos)
        throw XMLException("Processing instruction data cannot contain \"?>\"");
    checkText(data);
    writeMarkup({"<?", target, data.empty() ? "" : " ", data, "?>"});
}

void XMLWriter::Impl::startPrefixMapping(const XMLString& prefix, const XMLString& uri)
{
    _pendingMappings.add(prefix, uri);
}

void XMLWriter::Impl::endPrefixMapping(const XMLString&)
{
    // The binding ends with the element that declared it.
}

void XMLWriter::Impl::skippedEntity(const XMLString& name)
{
    // Only a general entity in content can be written back as a reference.
    if (_depth == 0 || _inCDATA || name.empty() || name[0] == '%')
        return;
    checkName(name, "entity");
    beginContent(false);
    _out.put('&');
    _out.append(name);
    _out.put(';');
    written();
}

void XMLWriter::Impl::startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId)
{
    if (_inDTD || _dtdWritten || _dtdPending || _depth > 0 || _rootWritten)
        throw XMLException("A document type declaration must come once, before the document element");
    if (!name.empty())
        checkName(name, "document type");
    checkPublicId(publicId);
    checkText(systemId);
    _dtdName     = name;
    _dtdPublicId = publicId;
    _dtdSystemId = systemId;
    _inDTD       = true;
}

void XMLWriter::Impl::endDTD()
{
    if (!_inDTD)
        throw XMLException("End of a document type declaration that was not started");
    _inDTD = false;
    if (_dtdName.empty())
        _dtdPending = true; // written before the document element, under its name
    else
    {
        std::string doctype;
        if ((_options & PRETTY_PRINT) && _anyOutput)
            doctype += '\n';
        appendDoctype(doctype, _dtdName);
        _out.append(doctype);
        written();
        doctypeWritten();
    }
}

void XMLWriter::Impl::appendExternalId(std::string& out, const XMLString* publicId, const XMLString* systemId)
{
    if (publicId)
    {
        checkPublicId(*publicId);
        out += " PUBLIC ";
        appendQuoted(out, *publicId);
        if (systemId)
        {
            out += ' ';
            appendQuoted(out, *systemId);
        }
    }
    else if (systemId)
    {
        out += " SYSTEM ";
        appendQuoted(out, *systemId);
    }
}

void XMLWriter::Impl::appendDoctype(std::string& out, const XMLString& rootName)
{
    out += "<!DOCTYPE ";
    out += rootName;
    if (!_dtdPublicId.empty())
        appendExternalId(out, &_dtdPublicId, &_dtdSystemId);
    else if (!_dtdSystemId.empty())
        appendExternalId(out, nullptr, &_dtdSystemId);
    if (!_internalSubset.empty())
    {
        out += " [";
        for (const std::string& declaration : _internalSubset)
        {
            out += '\n';
            out += declaration;
        }
        out += "\n]";
    }
    out += '>';
}

void XMLWriter::Impl::doctypeWritten()
{
    _internalSubset.clear();
    _afterDoctype.clear();
    _dtdPending = false;
    _dtdWritten = true;
}

void XMLWriter::Impl::addToInternalSubset(const std::string& declaration)
{
    if (_dtdWritten || _depth > 0 || _rootWritten)
        throw XMLException("Declarations must come before the document element");
    _internalSubset.push_back(declaration);
}

void XMLWriter::Impl::startEntity(const XMLString&)
{
}

void XMLWriter::Impl::endEntity(const XMLString&)
{
}

void XMLWriter::Impl::startCDATA()
{
    if (_inCDATA)
        throw XMLException("CDATA sections cannot be nested");
    if (_depth == 0)
        throw XMLException("CDATA section outside the document element");
    beginContent(false);
    _out.appendLiteral("<![CDATA[");
    written();
    _inCDATA       = true;
    _cdataBrackets = 0;
}

void XMLWriter::Impl::endCDATA()
{
    if (!_inCDATA)
        throw XMLException("End of a CDATA section that was not started");
    _out.appendLiteral("]]>");
    written();
    _inCDATA = false;
}

void XMLWriter::Impl::comment(const XMLChar ch[], int start, int length)
{
    if (_inCDATA)
        throw XMLException("Comment inside a CDATA section");
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
    const std::string_view text(ch + start, n);
    if (text.find("--") != std::string_view::npos || (!text.empty() && text.back() == '-'))
        throw XMLException("A comment cannot contain \"--\" or end with \"-\"");
    checkText(text.data(), text.size());
    writeMarkup({"<!--", text, "-->"});
}

void XMLWriter::Impl::notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId)
{
    checkName(name, "notation");
    if (!publicId && !systemId)
        throw XMLException("A notation needs a public or a system identifier", name);
    std::string declaration("<!NOTATION ");
    declaration += name;
    appendExternalId(declaration, publicId, systemId);
    declaration += '>';
    addToInternalSubset(declaration);
}

void XMLWriter::Impl::unparsedEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId,
                                   const XMLString& notationName)
{
    checkName(name, "entity");
    checkName(notationName, "notation");
    std::string declaration("<!ENTITY ");
    declaration += name;
    appendExternalId(declaration, publicId, &systemId);
    declaration += " NDATA ";
    declaration += notationName;
    declaration += '>';
    addToInternalSubset(declaration);
}

XMLString XMLWriter::replaceNonXMLCharacters(const XMLString& text)
{
    static const char REPLACEMENT[] = "\xEF\xBF\xBD";
    XMLString result;
    result.reserve(text.size());
    const unsigned char* p   = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p != end)
    {
        if (*p >= 0x20 && *p < 0x80)
        {
            result += static_cast<char>(*p++);
            continue;
        }
        int c;
        const int n = UTF8.decode(p, static_cast<std::size_t>(end - p), c);
        if (c >= 0 && isXMLChar(c))
            result.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
        else
            result += REPLACEMENT;
        p += n;
    }
    return result;
}

XMLWriter::XMLWriter(std::ostream& ostr, int options): _ptrImpl(new Impl(ostr, options))
{
}

XMLWriter::~XMLWriter() = default;

void XMLWriter::setIndent(const std::string& indent)
{
    _ptrImpl->setIndent(indent);
}

void XMLWriter::setOutputStream(std::ostream& ostr)
{
    _ptrImpl->setOutputStream(ostr);
}

void XMLWriter::setDocumentLocator(const Locator*)
{
}

void XMLWriter::startDocument()
{
    _ptrImpl->startDocument();
}

void XMLWriter::endDocument()
{
    _ptrImpl->endDocument();
}

void XMLWriter::startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                             const Attributes& attributes)
{
    _ptrImpl->startElement(uri, localName, qname, attributes);
}

void XMLWriter::startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname)
{
    _ptrImpl->startElement(uri, localName, qname);
}

void XMLWriter::endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname)
{
    _ptrImpl->endElement(uri, localName, qname);
}

void XMLWriter::characters(const XMLChar ch[], int start, int length)
{
    _ptrImpl->characters(ch, start, length);
}

void XMLWriter::characters(const XMLString& text)
{
    _ptrImpl->characters(text);
}

void XMLWriter::ignorableWhitespace(const XMLChar ch[], int start, int length)
{
    _ptrImpl->ignorableWhitespace(ch, start, length);
}

void XMLWriter::processingInstruction(const XMLString& target, const XMLString& data)
{
    _ptrImpl->processingInstruction(target, data);
}

void XMLWriter::startPrefixMapping(const XMLString& prefix, const XMLString& uri)
{
    _ptrImpl->startPrefixMapping(prefix, uri);
}

void XMLWriter::endPrefixMapping(const XMLString& prefix)
{
    _ptrImpl->endPrefixMapping(prefix);
}

void XMLWriter::skippedEntity(const XMLString& name)
{
    _ptrImpl->skippedEntity(name);
}

void XMLWriter::startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId)
{
    _ptrImpl->startDTD(name, publicId, systemId);
}

void XMLWriter::endDTD()
{
    _ptrImpl->endDTD();
}

void XMLWriter::startEntity(const XMLString& name)
{
    _ptrImpl->startEntity(name);
}

void XMLWriter::endEntity(const XMLString& name)
{
    _ptrImpl->endEntity(name);
}

void XMLWriter::startCDATA()
{
    _ptrImpl->startCDATA();
}

void XMLWriter::endCDATA()
{
    _ptrImpl->endCDATA();
}

void XMLWriter::comment(const XMLChar ch[], int start, int length)
{
    _ptrImpl->comment(ch, start, length);
}

void XMLWriter::notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId)
{
    _ptrImpl->notationDecl(name, publicId, systemId);
}

void XMLWriter::unparsedEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId,
                                   const XMLString& notationName)
{
    _ptrImpl->unparsedEntityDecl(name, publicId, systemId, notationName);
}

} } // namespace Tarvo::XML
