// Writes the hostile documents as fuzz seeds: DIR/<Target>/<name>, one file
// each. Usage: TarvoHostileSeeds DIR

#include "HostileDocuments.h"

#include <filesystem>
#include <fstream>
#include <iostream>

// Goes through the hostile table twice: first each document goes under the target it names, then
// the XML_TEXT ones go under XmlToFastInfosetFuzzer too. A wrong argument count exits with 2, a
// failed write in the first pass with 1.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: TarvoHostileSeeds DIR\n";
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    for (const auto& d : Tarvo::Fuzz::hostileDocuments())
    {
        const std::filesystem::path targetDir = dir / d.target;
        std::filesystem::create_directories(targetDir);
        std::ofstream out(targetDir / d.name, std::ios::binary | std::ios::trunc);
        out.write(d.bytes.data(), static_cast<std::streamsize>(d.bytes.size()));
        // A failed open shows here as well: it sets the stream's failbit, and write then does
        // nothing.
        if (!out)
        {
            std::cerr << "cannot write " << (targetDir / d.name).string() << "\n";
            return 1;
        }
    }
    // Every target that takes XML text gets the XML documents too.
    for (const auto* d : Tarvo::Fuzz::hostileDocuments(Tarvo::Fuzz::HostileDocument::XML_TEXT))
    {
        const std::filesystem::path targetDir = dir / "XmlToFastInfosetFuzzer";
        std::filesystem::create_directories(targetDir);
        std::ofstream out(targetDir / d->name, std::ios::binary | std::ios::trunc);
        out.write(d->bytes.data(), static_cast<std::streamsize>(d->bytes.size()));
    }
    // Counts table entries, so the second copies of the XML documents are not included.
    std::cout << "wrote " << Tarvo::Fuzz::hostileDocuments().size() << " hostile documents to " << dir.string() << "\n";
    return 0;
}
