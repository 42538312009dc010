// Runs a fuzz target over files without libFuzzer, so that every build (gcc,
// sanitizers, release) replays the seed corpus and the regression inputs.
//
// Arguments are files or directories (their regular files, in name order).
// Each file is copied into a heap block of exactly its size, so that a read
// one byte beyond the input lands outside the block and the address sanitizer
// sees it. Exits 1 when a path cannot be read; a fault in the target ends the
// process as it would under libFuzzer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

bool runFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::cerr << "cannot read " << path.string() << "\n";
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // new[] of exactly the input's size: no slack for an over-read to hide in.
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[bytes.empty() ? 1 : bytes.size()]);
    if (!bytes.empty())
        std::memcpy(block.get(), bytes.data(), bytes.size());
    LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : block.get(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::size_t count = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path arg(argv[i]);
        if (arg.string().rfind("-", 0) == 0)
            continue; // a libFuzzer flag, such as -runs=0, means nothing here
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec))
        {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(arg, ec))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& file : files)
            {
                ok = runFile(file) && ok;
                ++count;
            }
        }
        else
        {
            ok = runFile(arg) && ok;
            ++count;
        }
        if (ec)
        {
            std::cerr << "cannot list " << arg.string() << ": " << ec.message() << "\n";
            ok = false;
        }
    }
    std::cout << "replayed " << count << " inputs\n";
    return ok ? 0 : 1;
}
