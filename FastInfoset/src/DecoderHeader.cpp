// The document header and initial-vocabulary readers of Decoder stand apart
// from the primitive readers in Decoder.cpp: they build on the document
// vocabulary and, for an external vocabulary, on the parser and the writer.

#include "Tarvo/FastInfoset/Decoder.h"

#include "Tarvo/Bugcheck.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/Encoder.h"
#include "Tarvo/FastInfoset/FISDocumentHandler.h"
#include "Tarvo/FastInfoset/FISException.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/FastInfoset/FastInfosetWriter.h"
#include "Tarvo/NullStream.h"
#include "Tarvo/Path.h"
#include "Tarvo/String.h"
#include "Tarvo/URIStreamOpener.h"
#include "Tarvo/XML/InputSource.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLReader.h"

#include <algorithm>
#include <memory>

namespace Tarvo {
namespace FastInfoset {

namespace {

[[noreturn]] void endOfHeader()
{
    throw FISEncodingException("Unexpected end of document");
}

/// Adds value to a table being filled from the header; entries past the
/// largest index the format can refer to are not taken.
template <class T>
void addHeaderEntry(Vocabulary<T>& table, const T& value)
{
    // size() counts index 0, so it is the index the next entry would get, and one at
    // MAX_TABLE_INDEX still fits. A value not taken is dropped without an error; the callers have
    // read it by then, so the stream position stays right.
    if (table.size() > Decoder::MAX_TABLE_INDEX) return;
    bool existed;
    table.index(value, existed);
    // Reported under the name of the class, as its other checks are.
    if (existed) Tarvo::Bugcheck::assertion("!existed", "src/Decoder", __LINE__);
}

// Goes by the extension alone, in upper or lower case: "Base.XML" counts as XML, and what fails
// here is parsed as a Fast Infoset document.
bool isXMLResource(const std::string& uri)
{
    Tarvo::Path path(Tarvo::toLower(uri));
    path.makeFile();
    return path.getExtension() == "xml";
}

/// The vocabulary a writer builds while it encodes the XML text of stream.
void xmlVocabulary(std::istream& stream, DocumentVocabulary& vocabulary)
{
    // The encoded octets are thrown away; only the tables filled along the way are wanted.
    Tarvo::NullOutputStream sink;
    FastInfosetWriter writer(sink);
    Tarvo::XML::SAXParser parser;
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACES, true);
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    parser.setContentHandler(&writer);
    parser.setDTDHandler(&writer);
    // SAX reports comments and CDATA sections only to a lexical handler. The property travels as a
    // void pointer, so it must be the address of the LexicalHandler base.
    parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                       static_cast<Tarvo::XML::LexicalHandler*>(&writer));
    Tarvo::XML::InputSource source(stream);
    parser.parse(&source);
    vocabulary = writer.getDocumentVocabulary();
}

} // namespace


// Leaves the reader one bit into the octet after the version, where the seven flags of
// documentHeader() begin. The declaration comes back empty where the document has none.
void Decoder::documentPreHeader(BitStreamReader& reader, std::string& declaration)
{
    declaration.clear();
    // Mostly the identification and version alone, at hand in a block.
    std::size_t atHand = 0;
    // Looks ahead without consuming, so the slow path can read the same bits if the test below
    // fails. Whole octets can be compared only from an octet boundary.
    const unsigned char* p = reader.bitPosition() == 0 ? reader.bytesAtHand(atHand) : nullptr;
    if (p && atHand >= 5 && p[0] == (Encoder::DOCUMENTSTART >> 8) && p[1] == (Encoder::DOCUMENTSTART & 0xFF)
        && p[2] == 0 && p[3] == 1)
    {
        // These are 16 bits of identification, 16 of version and one of padding, the same as the
        // slow path takes; hence the five octets asked for above.
        reader.skipAtHand(33);
        return;
    }
    unsigned int id = 0;
    reader.read(id, 16);
    if (id == Encoder::XMLDECLARATION)
    {
        // The 16 bits just read were these two characters, so they are put back by hand. Reading
        // goes on to the first ">", and the identification must follow directly.
        declaration = "<?";
        unsigned int c = 0;
        do
        {
            if (!reader.read(c, 8))
                throw FISEncodingException("Unexpected end of document in the XML declaration");
            declaration += static_cast<char>(c);
        }
        while (c != '>');
        id = 0;
        reader.read(id, 16);
    }
    if (id != Encoder::DOCUMENTSTART)
        throw FISException("Not a valid Fast Infoset document (invalid header)");
    unsigned int version = 0;
    if (!reader.read(version, 16)) endOfHeader();
    if (version != 1)
        throw FISException("Unsupported Fast Infoset document version");
    reader.skip(1);
}


// Deals with the additional data and the initial vocabulary, which come first in the stream, and
// hands the other flags back for the parts still to be read. Flags of 0x22 mean an initial
// vocabulary, read here, and a standalone part to come.
Decoder::OpenHeaderParts Decoder::documentHeader(BitStreamReader& reader, DocumentVocabulary& vocabulary,
                                                 FISDocumentHandler* handler, const ExternalVocabularies* pExternal)
{
    unsigned int flags = 0;
    if (!reader.read(flags, 7)) endOfHeader();
    if (flags & 0x40) skipAdditionalData(reader);
    if (flags & 0x20)
        parseInitialVocabulary(reader, vocabulary, handler, pExternal);
    else
        vocabulary.reset();
    OpenHeaderParts parts;
    parts.notations               = (flags & 0x10) != 0;
    parts.unparsedEntities        = (flags & 0x08) != 0;
    parts.characterEncodingScheme = (flags & 0x04) != 0;
    parts.standalone              = (flags & 0x02) != 0;
    parts.version                 = (flags & 0x01) != 0;
    parts.initialVocabulary       = (flags & 0x20) != 0;
    return parts;
}


void Decoder::parseInitialVocabulary(BitStreamReader& reader, DocumentVocabulary& vocabulary,
                                     FISDocumentHandler* handler, const ExternalVocabularies* pExternal)
{
    // Three bits of padding and the thirteen flags fill two octets.
    reader.skip(3);
    unsigned int flags = 0;
    if (!reader.read(flags, 13)) endOfHeader();
    // Bit 12 is the external vocabulary, bit 0 the attribute name surrogates.
    if (flags & 0x1000)
    {
        handleExternalVocabulary(reader, vocabulary, handler, pExternal);
    }
    else
    {
        // An external vocabulary may stand alone, but without one at least one table has to
        // follow.
        if ((flags & 0x0FFF) == 0)
            throw FISException("Initial Vocabulary detected with zero information in it - at least one dictionary required");
        vocabulary.reset();
    }
    // The tests run in the order the parts have in the stream and cannot be rearranged. Alphabets
    // precede the strings that may be encoded with them, and strings precede the name surrogates
    // that refer to them by index.
    if (flags & 0x0800) handleRestrictedAlphabet(reader, vocabulary);
    if (flags & 0x0400) skipEncodingAlgos(reader, vocabulary);
    if (flags & 0x0200) handleVocabulary(reader, *vocabulary.vocabulary(DocumentVocabulary::PREFIX));
    if (flags & 0x0100) handleVocabulary(reader, *vocabulary.vocabulary(DocumentVocabulary::NAMESPACE_NAME));
    if (flags & 0x0080) handleVocabulary(reader, *vocabulary.vocabulary(DocumentVocabulary::LOCAL_NAME));
    if (flags & 0x0040) handleVocabulary(reader, *vocabulary.vocabulary(DocumentVocabulary::OTHER_NCNAME));
    if (flags & 0x0020) handleVocabulary(reader, *vocabulary.vocabulary(DocumentVocabulary::OTHER_URI));
    if (flags & 0x0010)
        handleEncodedCharacterStringVoc(reader, *vocabulary.vocabulary(DocumentVocabulary::ATTRIBUTE_VALUE), vocabulary);
    if (flags & 0x0008)
        handleEncodedCharacterStringVoc(reader, *vocabulary.vocabulary(DocumentVocabulary::CONTENT_CHARACTER_CHUNK), vocabulary);
    if (flags & 0x0004)
        handleEncodedCharacterStringVoc(reader, *vocabulary.vocabulary(DocumentVocabulary::OTHER_STRING), vocabulary);
    if (flags & 0x0002) handleNameSurrogatesVoc(reader, *vocabulary.elementNames());
    if (flags & 0x0001) handleNameSurrogatesVoc(reader, *vocabulary.attributeNames());
}


// Loading is open only to callers that pass ExternalVocabularies with load set. The handler is
// given the vocabulary as it was registered or loaded, not the reader's, which the document goes
// on filling.
void Decoder::handleExternalVocabulary(BitStreamReader& reader, DocumentVocabulary& vocabulary,
                                       FISDocumentHandler* handler, const ExternalVocabularies* pExternal)
{
    reader.skip(1);
    std::string uri;
    nonEmptyOctetString(reader, uri);

    // A registered vocabulary comes first, so that every document starts from
    // the same state even after an earlier one added to the tables.
    if (pExternal && pExternal->pRegistered)
    {
        const auto it = pExternal->pRegistered->find(uri);
        if (it != pExternal->pRegistered->end())
        {
            // Taken into the reader's own kind of tables: lookup tables would
            // merge a literal the document repeats and stop at their capacity.
            vocabulary = it->second.reentered(vocabulary.implementation());
            if (handler) handler->setExternalVocabulary(uri, it->second);
            return;
        }
    }
    if (uri == vocabulary.uri()) return;

    if (!pExternal || !pExternal->load)
        throw FISException("External vocabulary not available", uri);
    // The chain holds the URIs being loaded, outermost first. If A names B and B names A, it is A,
    // B when A turns up again, and the load stops here instead of recursing without end.
    if (std::find(pExternal->chain.begin(), pExternal->chain.end(), uri) != pExternal->chain.end())
        throw FISException("External vocabulary refers to itself", uri);
    // Stops long chains of different URIs, which the check above lets through.
    if (pExternal->chain.size() >= ExternalVocabularies::MAX_DEPTH)
        throw FISException("External vocabularies nested too deeply", uri);
    std::unique_ptr<std::istream> ptrStream(Tarvo::URIStreamOpener::defaultOpener().open(uri));
    DocumentVocabulary loaded(DocumentVocabulary::DONT_INITIALIZE);
    if (isXMLResource(uri))
    {
        xmlVocabulary(*ptrStream, loaded);
    }
    else
    {
        // A Fast Infoset document, which may name an external vocabulary itself.
        ExternalVocabularies inner(*pExternal);
        // Extends a copy, so the caller's chain stays as it was. The parser below holds a pointer
        // to inner, which therefore has to outlive it.
        inner.chain.push_back(uri);
        FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
        parser._pNesting = &inner;
        Tarvo::XML::InputSource source(*ptrStream);
        parser.parse(&source);
        loaded = std::move(parser._vocabulary);
    }
    // The loaded tables may be of another kind than the reader's, so their contents are carried
    // over into that kind.
    vocabulary = loaded.reentered(vocabulary.implementation());
    if (handler) handler->setExternalVocabulary(uri, loaded);
}


void Decoder::handleRestrictedAlphabet(BitStreamReader& reader, DocumentVocabulary& vocabulary)
{
    unsigned int count;
    lengthOfSequence(reader, count);
    std::string characters;
    for (unsigned int i = 0; i < count; ++i)
    {
        reader.skip(1);
        nonEmptyOctetString(reader, characters);
        // The order gives the numbers: directly after the fifteen built-in alphabets, the first
        // one added gets position 15.
        vocabulary.restrictedAlphabets().add(characters);
    }
}


// Reads the algorithm URIs only to get past them; nothing is kept.
void Decoder::skipEncodingAlgos(BitStreamReader& reader, DocumentVocabulary&)
{
    unsigned int count;
    lengthOfSequence(reader, count);
    std::string uri;
    for (unsigned int i = 0; i < count; ++i)
    {
        reader.skip(1);
        nonEmptyOctetString(reader, uri);
    }
}


void Decoder::handleVocabulary(BitStreamReader& reader, Vocabulary<std::string>& table)
{
    unsigned int count;
    lengthOfSequence(reader, count);
    std::string value;
    for (unsigned int i = 0; i < count; ++i)
    {
        reader.skip(1);
        nonEmptyOctetString(reader, value);
        addHeaderEntry(table, value);
    }
}


// Unlike plain names, these strings are decoded with the help of the vocabulary, which must
// already hold the alphabets of this header. An entry starts with two bits of padding here, not
// one.
void Decoder::handleEncodedCharacterStringVoc(BitStreamReader& reader, Vocabulary<std::string>& table,
                                              DocumentVocabulary& vocabulary)
{
    unsigned int count;
    lengthOfSequence(reader, count);
    std::string text;
    for (unsigned int i = 0; i < count; ++i)
    {
        reader.skip(2);
        encodedCharacterString(reader, text, vocabulary);
        addHeaderEntry(table, text);
    }
}


void Decoder::handleNameSurrogatesVoc(BitStreamReader& reader, Vocabulary<QualifiedNameEntry>& table)
{
    unsigned int count;
    lengthOfSequence(reader, count);
    for (unsigned int i = 0; i < count; ++i)
    {
        // Six bits of padding here; another count would shift all the reads that follow.
        reader.skip(6);
        addHeaderEntry(table, nameSurrogate(reader));
    }
}

} } // namespace Tarvo::FastInfoset
