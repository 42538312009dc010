#ifndef Tarvo_Fuzz_FuzzSupport_INCLUDED
#define Tarvo_Fuzz_FuzzSupport_INCLUDED

// Handlers for the fuzz targets and the hostile-input tests. They read every
// byte of every string they are given, so that a string pointing outside its
// buffer or into freed memory is seen by the address sanitizer, and fold the
// bytes into a checksum that the compiler cannot drop.

#include "Tarvo/Exception.h"
#include "Tarvo/XML/Attributes.h"
#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/DTDHandler.h"
#include "Tarvo/XML/LexicalHandler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

namespace Tarvo {
namespace Fuzz {

/// Called with every Tarvo::Exception a target catches: a refusal is the
/// right answer to bad input. With TARVO_FUZZ_STRICT set in the environment,
/// a broken internal check (an assertion, a null pointer, a bugcheck) that
/// input reached is reported and aborts, so that a run can look for them.
inline void refused(const Tarvo::Exception& e)
{
    static const bool strict = std::getenv("TARVO_FUZZ_STRICT") != nullptr;
    if (strict && (dynamic_cast<const Tarvo::LogicException*>(&e) != nullptr))
    {
        std::cerr << "internal check reached by input: " << e.displayText() << std::endl;
        std::abort();
    }
}

/// A content handler (ContentBase: ContentHandler or a class derived from
/// it), LexicalHandler and DTDHandler that touches everything.
template <class ContentBase>
class BasicTouchingHandler: public ContentBase,
                            public Tarvo::XML::LexicalHandler,
                            public Tarvo::XML::DTDHandler
{
public:
    std::uint64_t checksum = 0;
    std::size_t   events = 0;
    std::size_t   skippedEntities = 0;

    void touch(const char* p, std::size_t n)
    {
        std::uint64_t h = checksum;
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
        checksum = h;
        ++events;
    }
    void touch(const std::string& s) { touch(s.data(), s.size()); }
    void touch(const std::string* s) { if (s) touch(*s); }
    void touchChars(const char ch[], int start, int length)
    {
        if (length > 0)
            touch(ch + start, static_cast<std::size_t>(length));
        else
            ++events;
    }

    // ContentHandler
    void setDocumentLocator(const Tarvo::XML::Locator*) override {}
    void startDocument() override { ++events; }
    void endDocument() override { ++events; }
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override
    {
        touch(uri); touch(localName); touch(qname);
        for (int i = 0; i < attributes.getLength(); ++i)
        {
            touch(attributes.getURI(i)); touch(attributes.getLocalName(i)); touch(attributes.getQName(i));
            touch(attributes.getType(i)); touch(attributes.getValue(i));
        }
    }
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override
    {
        touch(uri); touch(localName); touch(qname);
    }
    void characters(const char ch[], int start, int length) override { touchChars(ch, start, length); }
    void ignorableWhitespace(const char ch[], int start, int length) override { touchChars(ch, start, length); }
    void processingInstruction(const std::string& target, const std::string& data) override { touch(target); touch(data); }
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override { touch(prefix); touch(uri); }
    void endPrefixMapping(const std::string& prefix) override { touch(prefix); }
    void skippedEntity(const std::string& name) override { touch(name); ++skippedEntities; }

    // LexicalHandler
    void startDTD(const std::string& name, const std::string& publicId, const std::string& systemId) override
    {
        touch(name); touch(publicId); touch(systemId);
    }
    void endDTD() override { ++events; }
    void startEntity(const std::string& name) override { touch(name); }
    void endEntity(const std::string& name) override { touch(name); }
    void startCDATA() override { ++events; }
    void endCDATA() override { ++events; }
    void comment(const char ch[], int start, int length) override { touchChars(ch, start, length); }

    // DTDHandler
    void notationDecl(const std::string& name, const std::string* publicId, const std::string* systemId) override
    {
        touch(name); touch(publicId); touch(systemId);
    }
    void unparsedEntityDecl(const std::string& name, const std::string* publicId, const std::string& systemId,
                            const std::string& notationName) override
    {
        touch(name); touch(publicId); touch(systemId); touch(notationName);
    }
};

typedef BasicTouchingHandler<Tarvo::XML::ContentHandler> TouchingHandler;

} } // namespace Tarvo::Fuzz

#endif
