/*
 * Each typed callback folds its value into the checksum and event count it inherits, a UUID as its
 * text and a number as its raw bytes, so typed and character events land in one comparable result.
 */
#ifndef Tarvo_Fuzz_FISFuzzSupport_INCLUDED
#define Tarvo_Fuzz_FISFuzzSupport_INCLUDED

// The touching handler with the typed callbacks of a Fast Infoset reader.

#include "FuzzSupport.h"

#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/UUID.h"

#include <cstring>

namespace Tarvo {
namespace Fuzz {

class TouchingFISHandler: public BasicTouchingHandler<Tarvo::FastInfoset::FISContentHandler>
{
public:
    void binaryData(const char* data, unsigned long length) override { touch(data, length); }
    void encodedData(short value) override { touchValue(value); }
    void encodedData(int value) override { touchValue(value); }
    void encodedData(long long value) override { touchValue(value); }
    void encodedData(bool value) override { touchValue(value); }
    void encodedData(float value) override { touchValue(value); }
    void encodedData(double value) override { touchValue(value); }
    void encodedData(const Tarvo::UUID& value) override { touch(value.toString()); }

private:
    template <class T>
    void touchValue(const T& value)
    {
        // The checksum sees width and bit pattern, so short 1 and int 1 differ, as do 0.0 and
        // -0.0. While the checksum is still 0, a value of all zero bytes leaves it 0 and shows
        // only in events.
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        touch(bytes, sizeof(T));
    }
};

} } // namespace Tarvo::Fuzz

#endif
