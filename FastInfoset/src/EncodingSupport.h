#ifndef Tarvo_FastInfoset_EncodingSupport_INCLUDED
#define Tarvo_FastInfoset_EncodingSupport_INCLUDED

// Pieces shared by the sources of the encoding classes; not installed.

#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/Decoder.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/MemoryStream.h"

#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {
namespace EncodingSupport {

/// The values of an encoded string end before its length prefix said.
[[noreturn]] inline void endOfStream()
{
    throw FISEncodingException("Encountered end of stream during string reading");
}

/// Reads the length prefix of a list of fixed-size values and returns the
/// number of values; a length that is no multiple of the size throws E.
template <class E>
unsigned long valueCount(BitStreamReader& reader, unsigned long octetsPerValue, const char* sizeMessage)
{
    unsigned long length = 0;
    Decoder::nonEmptyStringLength(reader, length);
    if (length % octetsPerValue != 0)
        throw E(sizeMessage);
    return length / octetsPerValue;
}

/// Room for the values a length prefix announces, but never more than a
/// small block up front: the count comes from the document.
template <class T>
void reserveValues(std::vector<T>& values, unsigned long count)
{
    values.reserve(count < 1024 ? count : 1024);
}

/// Reads count values of Bits bits each (two's complement) into values.
/// Memory grows with the data actually read, never with the announced count.
template <class T, class Raw, int Bits>
void readValues(BitStreamReader& reader, unsigned long count, std::vector<T>& values)
{
    reserveValues(values, count);
    for (unsigned long i = 0; i < count; ++i)
    {
        Raw raw = 0;
        if (!reader.read(raw, Bits))
            endOfStream();
        values.push_back(static_cast<T>(raw));
    }
}

/// Appends from to to; from may be to itself.
template <class T>
void appendList(std::vector<T>& to, const std::vector<T>& from)
{
    if (&to == &from)
    {
        const std::vector<T> copy(from);
        to.insert(to.end(), copy.begin(), copy.end());
    }
    else to.insert(to.end(), from.begin(), from.end());
}

/// Splits text at every single space, keeping empty tokens, and hands each
/// token to parseToken(token, value), then the value to take(value); stops
/// at the first token refused and returns false. An empty text has no token.
/// One token string serves them all: a check runs for every text of a typed
/// conversion and must not allocate per token.
template <class T, class ParseToken, class Take>
bool forEachToken(const std::string& text, ParseToken parseToken, Take take)
{
    if (text.empty()) return true;
    std::string token;
    std::string::size_type start = 0;
    for (;;)
    {
        const std::string::size_type stop = text.find(' ', start);
        const std::string::size_type end = stop == std::string::npos ? text.size() : stop;
        token.assign(text, start, end - start);
        T value;
        if (!parseToken(token, value)) return false;
        take(value);
        if (stop == std::string::npos) return true;
        start = stop + 1;
    }
}

/// The tokens of text as values, split as forEachToken does. All or
/// nothing: the first token refused leaves values empty.
template <class T, class ParseToken>
void parseTokens(const std::string& text, std::vector<T>& values, ParseToken parseToken)
{
    values.clear();
    if (!forEachToken<T>(text, parseToken, [&values](const T& value) { values.push_back(value); }))
        values.clear();
}

/// The number of tokens of text when every one of them parses, else 0:
/// what a check needs, without keeping the values.
template <class T, class ParseToken>
unsigned long long countTokens(const std::string& text, ParseToken parseToken)
{
    unsigned long long count = 0;
    if (!forEachToken<T>(text, parseToken, [&count](const T&) { ++count; }))
        return 0;
    return count;
}

/// Appends the values' texts, separated by single spaces.
template <class T, class AppendValue>
void appendJoined(std::string& text, const std::vector<T>& values, AppendValue appendValue)
{
    bool first = true;
    for (const T& value: values)
    {
        if (!first) text += ' ';
        first = false;
        appendValue(text, value);
    }
}

/// Runs text through a decoding stream (hexadecimal or base64). Appends the
/// octets to pOctets unless it is null, counts them in count, and returns
/// false when the decoder stopped on malformed text before the end.
template <class TextDecoder>
bool decodeText(const std::string& text, std::string* pOctets, unsigned long& count)
{
    Tarvo::MemoryInputStream source(text.data(), text.size());
    TextDecoder decoder(source);
    char buffer[512];
    count = 0;
    for (;;)
    {
        decoder.read(buffer, sizeof(buffer));
        const std::streamsize got = decoder.gcount();
        if (got <= 0) break;
        if (pOctets) pOctets->append(buffer, static_cast<std::size_t>(got));
        count += static_cast<unsigned long>(got);
    }
    return !decoder.bad();
}

/// The text form of octets through an encoding stream set up by configure.
template <class TextEncoder, class Configure>
void encodeText(const std::string& octets, std::string& text, Configure configure)
{
    std::ostringstream out;
    {
        TextEncoder encoder(out);
        configure(encoder);
        encoder.write(octets.data(), static_cast<std::streamsize>(octets.size()));
        encoder.close();
    }
    text = out.str();
}

/// A size for a check function, which counts in int.
inline int checkResult(unsigned long long octets)
{
    return octets > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(octets);
}

} } } // namespace Tarvo::FastInfoset::EncodingSupport

#endif
