// The primitive readers of Decoder on a BitStreamReader over memory and over
// a stream. The first byte picks the reader (low 3 bits) and the bit position
// it starts at (next 3 bits); the reader then runs until it refuses or the
// input ends. Memory and stream mode must read the same values.

#include "FISFuzzSupport.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/Decoder.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

using Tarvo::FastInfoset::BitStreamReader;
using Tarvo::FastInfoset::Decoder;
using Tarvo::FastInfoset::DocumentVocabulary;

namespace {

// The positions at which each reader is used in a document.
const unsigned INTEGER_POSITIONS[] = {1, 2, 3, 4, 6};
const unsigned LENGTH_POSITIONS[] = {1, 4, 6};
const unsigned STRING_POSITIONS[] = {2, 4};

const DocumentVocabulary& vocabulary()
{
    static const DocumentVocabulary voc(DocumentVocabulary::VOC_VECTOR);
    return voc;
}

template <std::size_t N>
unsigned pick(const unsigned (&positions)[N], unsigned selector)
{
    return positions[selector % N];
}

// Reads values with one reader until it refuses; the text of every value
// read is appended to log, so that the two input modes can be compared.
void readAll(BitStreamReader& reader, unsigned reader_kind, unsigned selector, std::string& log)
{
    const int MAX_VALUES = 256;
    try
    {
        for (int i = 0; i < MAX_VALUES; ++i)
        {
            // Bring the reader to the position the construct starts at.
            unsigned position = 0;
            switch (reader_kind)
            {
            case 0: position = pick(INTEGER_POSITIONS, selector + i); break;
            case 1: case 2: position = pick(LENGTH_POSITIONS, selector + i); break;
            case 3: case 5: position = 0; break;
            case 4: position = 6; break;
            case 6: position = pick(STRING_POSITIONS, selector + i); break;
            default: position = (selector + i) & 7; break;
            }
            const unsigned now = reader.bitPosition();
            reader.skip(static_cast<int>((position + 8 - now) % 8));

            switch (reader_kind)
            {
            case 0:
            {
                unsigned int value;
                Decoder::integer(reader, value);
                log += std::to_string(value) + ' ';
                break;
            }
            case 1:
            {
                unsigned long length;
                Decoder::nonEmptyStringLength(reader, length);
                log += std::to_string(length) + ' ';
                break;
            }
            case 2:
            {
                std::string bytes;
                Decoder::nonEmptyOctetString(reader, bytes);
                log += bytes + ' ';
                break;
            }
            case 3:
            {
                unsigned int count;
                Decoder::lengthOfSequence(reader, count);
                log += std::to_string(count) + ' ';
                break;
            }
            case 4:
            {
                const auto entry = Decoder::nameSurrogate(reader);
                log += std::to_string(entry.prefixIndex) + ':' + std::to_string(entry.namespaceNameIndex) + ':'
                    + std::to_string(entry.localNameIndex) + ' ';
                break;
            }
            case 5:
                Decoder::skipAdditionalData(reader);
                log += "+ ";
                break;
            case 6:
            {
                std::string text;
                Decoder::encodedCharacterString(reader, text, vocabulary());
                log += text + ' ';
                break;
            }
            default:
            {
                // The reader's own operations, sized by the position.
                unsigned long long value = 0;
                std::string bytes;
                bool ok;
                switch (i % 4)
                {
                case 0: ok = reader.read(value, 1 + static_cast<int>(selector % 64)); break;
                case 1: { unsigned char v; ok = reader.peek(v, 1 + static_cast<int>(selector % 8)); value = v; break; }
                case 2: ok = reader.read(bytes, selector * 37u % 300u); break;
                default: { unsigned short v; ok = reader.read(v, 1 + static_cast<int>(i % 16)); value = v; break; }
                }
                // What a failed read leaves in value is not specified.
                if (!ok)
                {
                    log += "end";
                    return;
                }
                log += std::to_string(value) + bytes + ' ';
                break;
            }
            }
        }
    }
    catch (const Tarvo::Exception& e)
    {
        Tarvo::Fuzz::refused(e);
        log += "refused";
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned kind = data[0] & 7;
    const unsigned selector = data[0] >> 3;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const std::size_t restSize = size - 1;

    std::string fromMemory;
    {
        BitStreamReader reader(rest, restSize);
        readAll(reader, kind, selector, fromMemory);
    }
    std::string fromStream;
    {
        std::istringstream istr(std::string(rest, restSize));
        BitStreamReader reader(istr);
        readAll(reader, kind, selector, fromStream);
    }
    if (fromMemory != fromStream)
    {
        std::cerr << "memory and stream mode differ:\n" << fromMemory << "\n---\n" << fromStream << std::endl;
        std::abort();
    }
    return 0;
}
