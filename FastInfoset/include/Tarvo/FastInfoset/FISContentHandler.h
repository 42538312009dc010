#ifndef Tarvo_FastInfoset_FISContentHandler_INCLUDED
#define Tarvo_FastInfoset_FISContentHandler_INCLUDED

#include "Tarvo/XML/ContentHandler.h"

namespace Tarvo {
class UUID;
namespace FastInfoset {

/// A SAX content handler that also receives values stored with an encoding
/// algorithm as what they are: numbers, booleans, UUIDs and octets, instead
/// of their text. A value list arrives as one call per value, in order; plain
/// text, CDATA text and strings without an algorithm still arrive through
/// characters().
class FISContentHandler: public Tarvo::XML::ContentHandler
{
public:
    ~FISContentHandler() override;

    /// Raw octets of the hexadecimal and base64 algorithms, the whole value at once.
    virtual void binaryData(const char* data, unsigned long length) = 0;
    virtual void encodedData(short value) = 0;
    virtual void encodedData(int value) = 0;
    virtual void encodedData(long long value) = 0;
    virtual void encodedData(bool value) = 0;
    virtual void encodedData(float value) = 0;
    virtual void encodedData(double value) = 0;
    virtual void encodedData(const Tarvo::UUID& value) = 0;
};

} } // namespace Tarvo::FastInfoset

#endif
