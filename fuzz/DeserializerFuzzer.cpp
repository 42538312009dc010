// A SOAP or plain-mode document through the Wrenlet Deserializer, read as a
// request or a reply against one of a few method signatures. The first byte
// picks the mode (bit 0: SOAP), request or reply (bit 1) and the signature
// (the rest); the remaining bytes are the document. FastInfosetDeserializerFuzzer
// builds this file to read the document as Fast Infoset.

#include "FuzzSupport.h"

#include "Tarvo/Exception.h"
#include "Tarvo/Remoting/Serializer.h"
#include "Tarvo/Remoting/Wrenlet/Deserializer.h"

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#ifndef TARVO_FUZZ_FAST_INFOSET
#define TARVO_FUZZ_FAST_INFOSET 0
#endif

using Tarvo::Remoting::Wrenlet::Deserializer;

namespace {

Tarvo::Fuzz::TouchingHandler& sink()
{
    static Tarvo::Fuzz::TouchingHandler handler;
    return handler;
}

// The parameters of one method, read in signature order.
typedef std::function<void(Deserializer&)> Parameters;

void numbers(Deserializer& d)
{
    int a = 0;
    unsigned int b = 0;
    long long c = 0;
    unsigned long long e = 0;
    short f = 0;
    unsigned short g = 0;
    signed char h = 0;
    unsigned char i = 0;
    d.deserialize("a", true, a);
    d.deserialize("b", false, b);
    d.deserialize("c", false, c);
    d.deserialize("e", false, e);
    d.deserialize("f", false, f);
    d.deserialize("g", false, g);
    d.deserialize("h", false, h);
    d.deserialize("i", false, i);
}

void reals(Deserializer& d)
{
    double x = 0;
    float y = 0;
    bool z = false;
    char w = 0;
    long l = 0;
    unsigned long u = 0;
    d.deserialize("return", true, x);
    d.deserialize("y", false, y);
    d.deserialize("z", false, z);
    d.deserialize("w", false, w);
    d.deserialize("l", false, l);
    d.deserialize("u", false, u);
}

void texts(Deserializer& d)
{
    std::string s;
    std::vector<char> bytes;
    if (d.deserialize("s", false, s))
        sink().touch(s);
    if (d.deserialize("bytes", false, bytes) && !bytes.empty())
        sink().touch(bytes.data(), bytes.size());
    unsigned size = 0;
    if (d.deserializeVectorBegin("v", false, size))
    {
        std::string item;
        for (int n = 0; n < 10000 && d.deserialize("v", false, item); ++n)
            sink().touch(item);
        d.deserializeVectorEnd("v");
    }
}

void complexValue(Deserializer& d)
{
    d.pushAttribute("", "x", false);
    d.pushAttribute("urn:n", "y", false);
    if (d.deserializeComplexTypeStart("p", false))
    {
        std::string x, y, name;
        d.deserialize("x", false, x);
        d.deserialize("y", false, y);
        int a = 0;
        d.deserialize("a", false, a);
        if (d.deserializeComplexTypeStart("q", false))
        {
            d.deserialize("name", false, name);
            d.deserializeComplexTypeEnd("q");
        }
        d.deserializeNullElement("n");
        d.deserializeComplexTypeEnd("p");
        sink().touch(x);
        sink().touch(name);
    }
    // An attribute of a simple value.
    d.pushAttribute("", "unit", false);
    double v = 0;
    std::string unit;
    d.deserialize("v", false, v);
    d.deserialize("unit", false, unit);
}

void headers(Deserializer& d)
{
    d.pushProperty(Tarvo::Remoting::Serializer::PROP_HEADER, "auth");
    d.pushProperty(Tarvo::Remoting::Serializer::PROP_HEADER, "trace");
}

void readMessage(Deserializer& d, bool request, int signature)
{
    const std::string& name = request ? d.detectRequestName() : d.detectReplyName();
    sink().touch(name);
    const std::string call(name);
    if (signature == 4)
        headers(d);
    if (request)
        d.deserializeRequestStart(call);
    else
        d.deserializeReplyStart(call);
    if (signature == 4)
    {
        // Header values come first, as complex values under their names.
        if (d.deserializeComplexTypeStart("auth", false))
        {
            std::string token;
            d.deserialize("token", false, token);
            d.deserializeComplexTypeEnd("auth");
        }
        int id = 0;
        d.deserialize("trace", false, id);
    }
    switch (signature)
    {
    case 0: numbers(d); break;
    case 1: reals(d); break;
    case 2: texts(d); break;
    case 3: complexValue(d); break;
    default: numbers(d); break;
    }
    if (request)
        d.deserializeRequestEnd(call);
    else
        d.deserializeReplyEnd(call);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool soapMode = (data[0] & 1) != 0;
    const bool request = (data[0] & 2) != 0;
    const int signature = (data[0] >> 2) % 5;
    const std::string document(reinterpret_cast<const char*>(data + 1), size - 1);

    // A small document limit, so that the size check is reached too.
    static Deserializer soap(true, 1 << 20);
    static Deserializer plain(false, 1 << 20);
    Deserializer& d = soapMode ? soap : plain;
    d.setFastInfoset(TARVO_FUZZ_FAST_INFOSET);
    // The same deserializer reads every input: a refused message must not
    // spoil the next one.
    for (int pass = 0; pass < 2; ++pass)
    {
        try
        {
            std::istringstream in(document);
            d.reset();
            d.setInputStream(in);
            readMessage(d, request, signature);
        }
        catch (const Tarvo::Exception& e)
        {
            Tarvo::Fuzz::refused(e);
        }
    }
    return 0;
}
