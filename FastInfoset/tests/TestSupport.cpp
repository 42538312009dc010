/*
 * Replaces the global operator new and delete with malloc and free so that an AllocationProbe can
 * see the requests of the whole test program, and adds helpers for hex, bits and files. A probe
 * switches recording on and off through two atomics that all probes share, so only one may live at
 * a time.
 */
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <new>

namespace {
    // Constant-initialized, so allocations made before main already find valid values.
    std::atomic<bool>        probing(false);
    std::atomic<std::size_t> largestRequest(0);

    void* allocate(std::size_t size)
    {
        if (probing.load(std::memory_order_relaxed))
        {
            std::size_t seen = largestRequest.load(std::memory_order_relaxed);
            // A failed exchange reloads seen, so the loop ends once a size at least as large is
            // stored, whichever thread stored it.
            while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {}
        }
        // malloc(0) may return null, which would pass for exhausted memory.
        if (void* p = std::malloc(size ? size : 1)) return p;
        throw std::bad_alloc();
    }
}

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace Tarvo {
namespace FastInfoset {
namespace Test {

std::string unhex(const std::string& text)
{
    std::string bytes;
    // -1 means no digit is pending: "4 1" keeps 4, then appends 4 * 16 + 1 = 0x41. An unpaired
    // last digit is dropped.
    int high = -1;
    for (char c : text)
    {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else continue;
        if (high < 0)
            high = v;
        else
        {
            bytes += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    return bytes;
}

std::string bits(const std::string& bytes, std::size_t count)
{
    std::string text;
    // Stops early when bytes run out. Bit 9 is mask 0x40 of byte 1.
    for (std::size_t i = 0; i < count && i / 8 < bytes.size(); ++i)
        text += (static_cast<unsigned char>(bytes[i / 8]) & (0x80 >> (i % 8))) ? '1' : '0';
    return text;
}

AllocationProbe::AllocationProbe()
{
    // Reset before recording starts, or a request noted in between would be lost.
    largestRequest = 0;
    probing = true;
}

AllocationProbe::~AllocationProbe()
{
    probing = false;
}

std::size_t AllocationProbe::largest() const
{
    return largestRequest.load();
}

std::vector<std::string> xmlFileNames(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* pDir = opendir(directory.c_str()))
    {
        while (dirent* pEntry = readdir(pDir))
        {
            const std::string name(pEntry->d_name);
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) names.push_back(name);
        }
        closedir(pDir);
    }
    // readdir promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} } } // namespace Tarvo::FastInfoset::Test
