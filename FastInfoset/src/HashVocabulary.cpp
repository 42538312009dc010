#include "Tarvo/FastInfoset/HashVocabulary.h"

#include <cstdint>
#include <cstring>

namespace Tarvo {
namespace FastInfoset {

namespace {

inline std::uint64_t load64(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline std::uint64_t load32(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline std::uint64_t mix(std::uint64_t h, std::uint64_t word)
{
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

} // namespace


std::size_t VocabularyHash::of(const std::string& value)
{
    // Word by word, the last word overlapping the one before: every new
    // string a writer enters is hashed here, and an octet-by-octet hash
    // costs several times as much for the usual short names and values.
    const char* p = value.data();
    const std::size_t n = value.size();
    std::uint64_t h = mix(0, n);
    if (n >= 8)
    {
        const char* const last = p + n - 8;
        for (; p < last; p += 8) h = mix(h, load64(p));
        return static_cast<std::size_t>(mix(h, load64(last)));
    }
    if (n >= 4) return static_cast<std::size_t>(mix(h, (load32(p) << 32) | load32(p + n - 4)));
    if (n > 0)
    {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        return static_cast<std::size_t>(mix(h, u[0] | (std::uint64_t(u[n / 2]) << 8) | (std::uint64_t(u[n - 1]) << 16)));
    }
    return static_cast<std::size_t>(h);
}

template class HashVocabulary<std::string>;
template class HashVocabulary<QualifiedNameEntry>;

} } // namespace Tarvo::FastInfoset
