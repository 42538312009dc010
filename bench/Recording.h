/*
 * Captures a document's SAX events in memory once and plays them back into another handler, so
 * that a writer can be timed with no parser in the loop. Recording is itself a handler: its
 * callbacks append events that refer to pooled strings, a shared text block and a shared attribute
 * array, and replay turns them back into calls in the same order. GrowingSink gives a writer a
 * reusable destination and has to be rewound between iterations. The two no-op handlers take the
 * writer's place when a parser is the thing being timed.
 */
#ifndef Tarvo_Bench_Recording_INCLUDED
#define Tarvo_Bench_Recording_INCLUDED

#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/XML/Attributes.h"
#include "Tarvo/XML/ContentHandler.h"
#include "Tarvo/XML/DTDHandler.h"
#include "Tarvo/XML/DefaultHandler.h"
#include "Tarvo/XML/LexicalHandler.h"

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>
#include <unordered_set>
#include <vector>

namespace Tarvo {
namespace Bench {

/// An output buffer that keeps its storage from one iteration to the next,
/// so that the timing shows the writer and not the growth of a string stream.
class GrowingSink: public std::streambuf
{
public:
    // Starts with 1 MiB (1 << 20 octets). The rewind is needed because a streambuf has no put area
    // until setp is called.
    GrowingSink(): _block(1 << 20) { rewind(); }
    // Moves the write position back to the start but keeps the block at its grown size, so a later
    // iteration of the same output does not reach overflow's resize again.
    void rewind() { setp(_block.data(), _block.data() + _block.size()); }
    std::size_t size() const { return static_cast<std::size_t>(pptr() - pbase()); }
    // Valid for size() octets and not null-terminated; an overflow may move the block, so fetch
    // the pointer again after writing more.
    const char* data() const { return pbase(); }

protected:
    // Called by the stream when the put area is full. Doubles the block and carries on behind the
    // octets already written: at the first overflow 1048576 octets are used, the block becomes
    // 2097152, and c lands at index 1048576.
    int_type overflow(int_type c) override
    {
        // Taken before the resize, which may move the storage and leave the put pointers dangling.
        const std::size_t used = size();
        _block.resize(_block.size() * 2);
        setp(_block.data(), _block.data() + _block.size());
        // setp puts the write position back at the start, so without this step the next octets
        // would overwrite the output so far.
        pbump(static_cast<int>(used));
        if (c != traits_type::eof()) sputc(static_cast<char>(c));
        // Returning eof would tell the stream that the write failed; not_eof gives another value
        // even when c is eof, which only asks for room.
        return traits_type::not_eof(c);
    }

private:
    std::vector<char> _block;
};

/// The events of one document, kept in memory and replayed in order.
///
/// Replay calls the writer's SAX entry points with the arguments a parser
/// gives, at as little cost of its own as possible: names and values are
/// interned once, so replay hands out references to strings it already
/// holds; text lives in one block; an event is a few words, and attribute
/// lists are ranges of one array behind a single reused Attributes object.
class Recording: public Tarvo::XML::ContentHandler,
                 public Tarvo::XML::LexicalHandler,
                 public Tarvo::XML::DTDHandler
{
public:
    // ENTITY stands for an unparsed entity declaration. Entity boundaries and skipped entities
    // have no kind, as their callbacks record nothing.
    enum Kind: std::uint8_t
    {
        START_DOCUMENT, END_DOCUMENT, START_ELEMENT, END_ELEMENT, CHARACTERS, PI,
        START_PREFIX, END_PREFIX, START_CDATA, END_CDATA, COMMENT, START_DTD, END_DTD, NOTATION, ENTITY
    };

    // Counts start tags while recording; replay leaves it alone.
    std::size_t elements = 0;

    // Dropped, so a replayed handler gets no locator.
    void setDocumentLocator(const Tarvo::XML::Locator*) override {}
    void startDocument() override { add(START_DOCUMENT); }
    void endDocument() override { add(END_DOCUMENT); }
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override
    {
        // The event keeps an index and not a pointer, because the array may move as later tags add
        // to it. If the first tag has two attributes and the second has one, their ranges are
        // offset 0, length 2 and offset 2, length 1.
        const std::uint32_t first = static_cast<std::uint32_t>(_attributes.size());
        for (int i = 0; i < attributes.getLength(); ++i)
        {
            _attributes.push_back(Attribute{&intern(attributes.getURI(i)), &intern(attributes.getLocalName(i)),
                                            &intern(attributes.getQName(i)), &intern(attributes.getType(i)),
                                            &intern(attributes.getValue(i))});
        }
        add(START_ELEMENT, &intern(uri), &intern(localName), &intern(qname), nullptr, first,
            static_cast<std::uint32_t>(_attributes.size()) - first);
        ++elements;
    }
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override
    {
        add(END_ELEMENT, &intern(uri), &intern(localName), &intern(qname));
    }
    void characters(const char ch[], int start, int length) override { addText(CHARACTERS, ch + start, length); }
    // Recorded as ordinary text, so replay delivers it through characters.
    void ignorableWhitespace(const char ch[], int start, int length) override { characters(ch, start, length); }
    void processingInstruction(const std::string& target, const std::string& data) override
    {
        add(PI, &intern(target), &intern(data));
    }
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override
    {
        add(START_PREFIX, &intern(prefix), &intern(uri));
    }
    void endPrefixMapping(const std::string& prefix) override { add(END_PREFIX, &intern(prefix)); }
    void skippedEntity(const std::string&) override {}
    void startDTD(const std::string& name, const std::string& publicId, const std::string& systemId) override
    {
        add(START_DTD, &intern(name), &intern(publicId), &intern(systemId));
    }
    void endDTD() override { add(END_DTD); }
    // Only the boundaries are dropped; events reported between them are recorded by their own
    // callbacks.
    void startEntity(const std::string&) override {}
    void endEntity(const std::string&) override {}
    void startCDATA() override { add(START_CDATA); }
    void endCDATA() override { add(END_CDATA); }
    void comment(const char ch[], int start, int length) override { addText(COMMENT, ch + start, length); }
    void notationDecl(const std::string& name, const std::string* publicId, const std::string* systemId) override
    {
        // A null identifier stays null.
        add(NOTATION, &intern(name), publicId ? &intern(*publicId) : nullptr, systemId ? &intern(*systemId) : nullptr);
    }
    void unparsedEntityDecl(const std::string& name, const std::string* publicId, const std::string& systemId,
                            const std::string& notationName) override
    {
        add(ENTITY, &intern(name), publicId ? &intern(*publicId) : nullptr, &intern(systemId), &intern(notationName));
    }

    /// Any handler of all three roles: FastInfosetWriter, XMLWriter.
    template <class Handler>
    void replay(Handler& w) const
    {
        // One object is pointed at a new range for each start tag, so a handler that keeps the
        // reference after startElement returns would see a later tag's attributes.
        RecordedAttributes attributes;
        const char* const text = _text.data();
        // The handler must not be this same recording: appending events during the loop would
        // invalidate the iteration.
        for (const Event& e: _events)
        {
            // There is no default case, so a new Kind without a case here would be recorded but
            // silently left out of the replay.
            switch (e.kind)
            {
            case START_DOCUMENT: w.startDocument(); break;
            case END_DOCUMENT: w.endDocument(); break;
            case START_ELEMENT:
                // For a tag without attributes the pointer may lie one past the end of the array;
                // with length 0 it is not dereferenced.
                attributes.set(_attributes.data() + e.offset, static_cast<int>(e.length));
                w.startElement(*e.a, *e.b, *e.c, attributes);
                break;
            case END_ELEMENT: w.endElement(*e.a, *e.b, *e.c); break;
            // The start argument is 0 because recording already resolved the parser's start into
            // the offset.
            case CHARACTERS: w.characters(text + e.offset, 0, static_cast<int>(e.length)); break;
            case PI: w.processingInstruction(*e.a, *e.b); break;
            case START_PREFIX: w.startPrefixMapping(*e.a, *e.b); break;
            case END_PREFIX: w.endPrefixMapping(*e.a); break;
            case START_CDATA: w.startCDATA(); break;
            case END_CDATA: w.endCDATA(); break;
            case COMMENT: w.comment(text + e.offset, 0, static_cast<int>(e.length)); break;
            case START_DTD: w.startDTD(*e.a, *e.b, *e.c); break;
            case END_DTD: w.endDTD(); break;
            // The identifiers go on as pointers, since either may be null; the name is always set.
            case NOTATION: w.notationDecl(*e.a, e.b, e.c); break;
            case ENTITY: w.unparsedEntityDecl(*e.a, e.b, *e.c, *e.d); break;
            }
        }
    }

private:
    // Points into _strings and owns nothing; equal strings share one address.
    struct Attribute
    {
        const std::string* pURI;
        const std::string* pLocalName;
        const std::string* pQName;
        const std::string* pType;
        const std::string* pValue;
    };

    /// A range of recorded attributes, as a parser's list for one start tag.
    class RecordedAttributes: public Tarvo::XML::Attributes
    {
    public:
        void set(const Attribute* pFirst, int length)
        {
            _pFirst = pFirst;
            _length = length;
        }
        // A linear search that returns -1 when no attribute matches, which byIndex relies on.
        int getIndex(const std::string& qname) const override
        {
            for (int i = 0; i < _length; ++i)
                if (*_pFirst[i].pQName == qname) return i;
            return -1;
        }
        int getIndex(const std::string& uri, const std::string& localName) const override
        {
            for (int i = 0; i < _length; ++i)
                if (*_pFirst[i].pURI == uri && *_pFirst[i].pLocalName == localName) return i;
            return -1;
        }
        int getLength() const override { return _length; }
        // The index accessors do not check their argument: i must lie between 0 and getLength() -
        // 1.
        const std::string& getLocalName(int i) const override { return *_pFirst[i].pLocalName; }
        const std::string& getQName(int i) const override { return *_pFirst[i].pQName; }
        const std::string& getType(int i) const override { return *_pFirst[i].pType; }
        const std::string& getURI(int i) const override { return *_pFirst[i].pURI; }
        const std::string& getValue(int i) const override { return *_pFirst[i].pValue; }
        const std::string& getType(const std::string& qname) const override { return byIndex(getIndex(qname), &Attribute::pType); }
        const std::string& getType(const std::string& uri, const std::string& localName) const override
        {
            return byIndex(getIndex(uri, localName), &Attribute::pType);
        }
        const std::string& getValue(const std::string& qname) const override { return byIndex(getIndex(qname), &Attribute::pValue); }
        const std::string& getValue(const std::string& uri, const std::string& localName) const override
        {
            return byIndex(getIndex(uri, localName), &Attribute::pValue);
        }

    private:
        // The member pointer picks the type or the value, so the four lookups by name share this
        // code. A missing attribute yields the empty string, just as one with an empty value does;
        // the string is static so that the reference outlives the call.
        const std::string& byIndex(int i, const std::string* Attribute::*field) const
        {
            static const std::string EMPTY;
            return i < 0 ? EMPTY : *(_pFirst[i].*field);
        }

        const Attribute* _pFirst = nullptr;
        int              _length = 0;
    };

    // The pointers hold the callback's string arguments in order, and those a kind does not use
    // stay null. Replay dereferences by kind, so recording and replay must agree on which are set.
    struct Event
    {
        Kind               kind;
        const std::string* a;
        const std::string* b;
        const std::string* c;
        const std::string* d;
        std::uint32_t      offset; // text: into _text; start element: first attribute
        std::uint32_t      length; // text: octets; start element: attribute count
    };

    // A string seen before is not stored again; insert then returns the existing element.
    const std::string& intern(const std::string& s)
    {
        // A set's elements keep their addresses.
        return *_strings.insert(s).first;
    }

    void add(Kind kind, const std::string* a = nullptr, const std::string* b = nullptr,
             const std::string* c = nullptr, const std::string* d = nullptr,
             std::uint32_t offset = 0, std::uint32_t length = 0)
    {
        _events.push_back(Event{kind, a, b, c, d, offset, length});
    }

    // Copies the text, so the caller's buffer need not outlive the callback. Adjacent pieces stay
    // separate events, and replay keeps the parser's chunking.
    void addText(Kind kind, const char* data, int length)
    {
        // Added before the append, while the size of _text is still the start of the new piece:
        // with 5 octets stored, a piece of 2 gets offset 5 and length 2.
        add(kind, nullptr, nullptr, nullptr, nullptr, static_cast<std::uint32_t>(_text.size()),
            static_cast<std::uint32_t>(length));
        _text.append(data, static_cast<std::size_t>(length));
    }

    // Events and attributes point at these elements, so none may be erased while they are in use.
    std::unordered_set<std::string> _strings;
    std::string                     _text;
    std::vector<Attribute>          _attributes;
    std::vector<Event>              _events;
};

/// Handlers that do nothing, to time the XML parser alone.
class NullHandler: public Tarvo::XML::DefaultHandler<>,
                   public Tarvo::XML::LexicalHandler,
                   public Tarvo::XML::DTDHandler
{
public:
    // Only the lexical and DTD callbacks are overridden here; the content callbacks stay as
    // DefaultHandler defines them.
    void startDTD(const std::string&, const std::string&, const std::string&) override {}
    void endDTD() override {}
    void startEntity(const std::string&) override {}
    void endEntity(const std::string&) override {}
    void startCDATA() override {}
    void endCDATA() override {}
    void comment(const char[], int, int) override {}
    void notationDecl(const std::string&, const std::string*, const std::string*) override {}
    void unparsedEntityDecl(const std::string&, const std::string*, const std::string&, const std::string&) override {}
};

/// No-op callbacks, counting elements so that both sides can be compared.
class NoOpFISHandler: public Tarvo::FastInfoset::FISContentHandler
{
public:
    // Keeps adding up over successive parses with the same handler, as nothing here resets it.
    std::size_t elements = 0;

    void setDocumentLocator(const Tarvo::XML::Locator*) override {}
    void startDocument() override {}
    void endDocument() override {}
    void startElement(const std::string&, const std::string&, const std::string&, const Tarvo::XML::Attributes&) override
    {
        ++elements;
    }
    void endElement(const std::string&, const std::string&, const std::string&) override {}
    void characters(const char*, int, int) override {}
    void ignorableWhitespace(const char*, int, int) override {}
    void processingInstruction(const std::string&, const std::string&) override {}
    void startPrefixMapping(const std::string&, const std::string&) override {}
    void endPrefixMapping(const std::string&) override {}
    void skippedEntity(const std::string&) override {}
    // Binary and typed values are dropped as they arrive, so this handler adds no conversion to
    // text to the measured time.
    void binaryData(const char*, unsigned long) override {}
    void encodedData(short) override {}
    void encodedData(int) override {}
    void encodedData(long long) override {}
    void encodedData(bool) override {}
    void encodedData(float) override {}
    void encodedData(double) override {}
    void encodedData(const Tarvo::UUID&) override {}
};

} } // namespace Tarvo::Bench

#endif
