// One decoder of the algorithm table, picked by the first byte (all 32
// indices, the invalid ones included), reads values from the rest of the
// input, as a document holds them after the algorithm index (at the fifth
// bit). Each value is delivered as text and typed, merged with the one
// before, and, when its own algorithm accepts its text form again, encoded
// and decoded once more: the text must survive that unchanged.

#include "FISFuzzSupport.h"

#include "Tarvo/AutoPtr.h"
#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/BitStreamReader.h"
#include "Tarvo/FastInfoset/BitStreamWriter.h"
#include "Tarvo/FastInfoset/DecodingAlgorithm.h"
#include "Tarvo/FastInfoset/Encoding.h"
#include "Tarvo/FastInfoset/EncodingAlgorithm.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

using namespace Tarvo::FastInfoset;

namespace {

// Collects what a value delivers through characters(): its text form.
class TextCapture: public Tarvo::Fuzz::TouchingHandler
{
public:
    std::string text;
    void characters(const char ch[], int start, int length) override
    {
        touchChars(ch, start, length);
        text.append(ch + start, static_cast<std::size_t>(length));
    }
};

std::string textOf(const Encoding& value)
{
    TextCapture capture;
    value.handle(static_cast<Tarvo::XML::ContentHandler*>(&capture));
    return capture.text;
}

const DecodingAlgorithm& decodings()
{
    static const DecodingAlgorithm table;
    return table;
}

const EncodingAlgorithm& encodings()
{
    static const EncodingAlgorithm table;
    return table;
}

void checkRoundTrip(unsigned index, const std::string& text)
{
    const CheckFunction check = encodings().check(index);
    if (check(text) <= 0)
        return;
    std::ostringstream out;
    {
        BitStreamWriter writer(out, false);
        writer.writeBits(4, false);
        encodings().encoding(index)(writer, text);
        writer.writeBits(4, false);
    }
    const std::string encoded = out.str();
    BitStreamReader reader(encoded.data(), encoded.size());
    reader.skip(4);
    Tarvo::AutoPtr<Encoding> again = decodings().decoding(index)(reader);
    again->createContent();
    const std::string textAgain = textOf(*again);
    if (textAgain != text)
    {
        std::cerr << "algorithm " << index << " does not read back its own text:\n[" << text << "]\n["
                  << textAgain << "]" << std::endl;
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned index = data[0] % EncodingAlgorithm::USER_DEFINED;
    BitStreamReader reader(reinterpret_cast<const char*>(data + 1), size - 1);
    Tarvo::Fuzz::TouchingFISHandler sink;
    Tarvo::AutoPtr<Encoding> merged;
    try
    {
        for (int i = 0; i < 64; ++i)
        {
            // A value starts at the fifth bit of a byte.
            reader.skip(static_cast<int>((4 + 8 - reader.bitPosition()) % 8));
            Tarvo::AutoPtr<Encoding> value = decodings().decoding(index)(reader);
            value->createContent();
            sink.touch(value->content());
            value->handle(static_cast<Tarvo::XML::ContentHandler*>(&sink));
            value->handle(static_cast<FISContentHandler*>(&sink));
            checkRoundTrip(index, textOf(*value));
            if (!merged)
                merged = value;
            else if (merged->merge(*value))
                merged->createContent();
        }
    }
    catch (const Tarvo::Exception& e)
    {
        Tarvo::Fuzz::refused(e);
    }
    if (merged)
    {
        sink.touch(merged->content());
        merged->handle(static_cast<FISContentHandler*>(&sink));
    }
    return 0;
}
