#ifndef Tarvo_Foundation_Hash_INCLUDED
#define Tarvo_Foundation_Hash_INCLUDED

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Tarvo {

/// The words hash() reads, loaded from any alignment.
namespace HashDetail {

[[gnu::always_inline]] inline std::uint64_t load64(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

[[gnu::always_inline]] inline std::uint32_t load32(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

[[gnu::always_inline]] inline std::uint64_t mix(std::uint64_t h, std::uint64_t word)
{
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

} // namespace HashDetail

/// Whether the n octets at a and b are equal. The short keys most names and
/// values are compared in two overlapping words, without a call; three
/// octets and fewer one by one.
[[gnu::always_inline]] inline bool sameOctets(const char* a, const char* b, std::size_t n)
{
    using namespace HashDetail;
    if (n > 16) return std::memcmp(a, b, n) == 0;
    if (n >= 8) return ((load64(a) ^ load64(b)) | (load64(a + n - 8) ^ load64(b + n - 8))) == 0;
    if (n >= 4) return ((load32(a) ^ load32(b)) | (load32(a + n - 4) ^ load32(b + n - 4))) == 0;
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

/// A hash of the size octets at data, continuing seed (so that a key of
/// several parts hashes as one). Word by word, the last word overlapping the
/// one before: a short name or value costs one or two multiplications and
/// every octet counts. The high bits are the best mixed; tables take their
/// slot from them. The same octets give the same value in every process and
/// run, so tables built on it lay out their entries reproducibly.
[[gnu::always_inline]] inline std::uint64_t hash(const char* data, std::size_t size, std::uint64_t seed = 0)
{
    using namespace HashDetail;
    std::uint64_t h = mix(seed, size);
    if (size >= 8)
    {
        const char* const last = data + size - 8;
        for (; data < last; data += 8) h = mix(h, load64(data));
        return mix(h, load64(last));
    }
    if (size >= 4) return mix(h, (std::uint64_t(load32(data)) << 32) | load32(data + size - 4));
    if (size > 0)
    {
        const auto* u = reinterpret_cast<const unsigned char*>(data);
        return mix(h, u[0] | (std::uint64_t(u[size / 2]) << 8) | (std::uint64_t(u[size - 1]) << 16));
    }
    return h;
}

/// hash() of the octets of str, reduced to std::size_t.
inline std::size_t hash(const std::string& str)
{
    return static_cast<std::size_t>(hash(str.data(), str.size()));
}

} // namespace Tarvo

#endif
