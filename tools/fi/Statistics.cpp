#include "Statistics.h"

#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/FastInfoset/QualifiedNameEntry.h"
#include "Tarvo/FastInfoset/Vocabulary.h"
#include "Tarvo/XML/Attributes.h"

#include <cstdio>
#include <cstring>

namespace Tarvo {
namespace Tools {

using Tarvo::FastInfoset::DocumentVocabulary;

namespace {

// Names of the encoding algorithms by table index, as the format lists them.
const char* const ALGORITHMS[] = {"", "hexadecimal", "base64", "short", "int", "long", "boolean",
                                  "float", "double", "uuid", "cdata"};

struct TableName
{
    // Also the index into _tables, so it has to stay below TABLES.
    int         table;
    const char* name;
};

// The report prints its rows in this order. 10 and 11 repeat ELEMENT_NAMES and ATTRIBUTE_NAMES,
// which are private to Statistics and cannot be used here.
const TableName TABLE_NAMES[] = {
    {10, "element names"},
    {11, "attribute names"},
    {DocumentVocabulary::PREFIX, "prefixes"},
    {DocumentVocabulary::NAMESPACE_NAME, "namespace names"},
    {DocumentVocabulary::LOCAL_NAME, "local names"},
    {DocumentVocabulary::ATTRIBUTE_VALUE, "attribute values"},
    {DocumentVocabulary::CONTENT_CHARACTER_CHUNK, "character chunks"},
    {DocumentVocabulary::OTHER_STRING, "other strings"},
    {DocumentVocabulary::OTHER_NCNAME, "other NCNames"},
    {DocumentVocabulary::OTHER_URI, "other URIs"},
};

// "soap:Body" gives "soap"; a name without a colon gives an empty string.
std::string prefixOf(const std::string& qname)
{
    const std::string::size_type colon = qname.find(':');
    return colon == std::string::npos ? std::string() : qname.substr(0, colon);
}

} // namespace


Statistics::Statistics(const Tarvo::FastInfoset::FastInfosetParser& parser):
    _parser(parser),
    _elements(0),
    _attributes(0),
    _namespaces(0),
    _chunks(0),
    _comments(0),
    _instructions(0),
    _typedAttributes(0),
    _typedKind(nullptr),
    _inCDATA(false),
    _depth(0),
    _maxDepth(0)
{
}


Statistics::~Statistics()
{
}


// The size counts index 0 as well, which the callers leave out. A table that does not exist counts
// as empty.
std::size_t Statistics::tableSize(int t) const
{
    const DocumentVocabulary& v = _parser.vocabulary();
    if (t == ELEMENT_NAMES) return v.elementNames() ? v.elementNames()->size() : 0;
    if (t == ATTRIBUTE_NAMES) return v.attributeNames() ? v.attributeNames()->size() : 0;
    const auto* pTable = v.vocabulary(static_cast<DocumentVocabulary::ID>(t));
    return pTable ? pTable->size() : 0;
}


// The index has to be below tableSize(t), because the table pointers are used here without a null
// check. Not const: reading an attribute name also records its prefix.
std::string Statistics::entry(int t, std::size_t index)
{
    const DocumentVocabulary& v = _parser.vocabulary();
    const unsigned int i = static_cast<unsigned int>(index);
    if (t == ELEMENT_NAMES || t == ATTRIBUTE_NAMES)
    {
        const Tarvo::FastInfoset::QualifiedNameEntry& e =
            (t == ELEMENT_NAMES ? v.elementNames() : v.attributeNames())->value(i);
        const std::string& prefix = v.vocabulary(DocumentVocabulary::PREFIX)->value(e.prefixIndex);
        // An attribute key leaves the prefix out, so that it equals the key name() builds from an
        // event that has no prefix. The prefix is kept aside under that key.
        const std::string key = nameKey(t == ELEMENT_NAMES ? prefix : std::string(),
                                        v.vocabulary(DocumentVocabulary::NAMESPACE_NAME)->value(e.namespaceNameIndex),
                                        v.vocabulary(DocumentVocabulary::LOCAL_NAME)->value(e.localNameIndex));
        if (t == ATTRIBUTE_NAMES) _attributePrefixes[key] = prefix;
        return key;
    }
    return v.vocabulary(static_cast<DocumentVocabulary::ID>(t))->value(i);
}


// The separator is a character XML 1.0 does not allow, so the parts cannot run into each other:
// "a" + "bc" and "ab" + "c" give different keys.
std::string Statistics::nameKey(const std::string& prefix, const std::string& uri, const std::string& localName) const
{
    std::string key;
    key.reserve(prefix.size() + uri.size() + localName.size() + 2);
    key += prefix;
    key += '\1';
    key += uri;
    key += '\1';
    key += localName;
    return key;
}


// Take a new string that the parser enters into its table. The first call finds it in fresh, moves
// it to known, raises entered to 1 and returns true; the second finds it in known, raises
// references to 1 and returns false. A literal that was not entered returns true each time and
// leaves entered alone.
bool Statistics::occurrence(int t, const std::string& s)
{
    Table& table = _tables[t];
    // Entries the parser added since the last look wait here until a
    // literal claims them.
    const std::size_t size = tableSize(t);
    // accounted moves forward only, so an entry is read once however often the table is looked at.
    for (; table.accounted < size; ++table.accounted) table.fresh.insert(entry(t, table.accounted));
    ++table.occurrences;
    // known is asked before fresh. A string found in fresh is there because a literal has just put
    // it there, so it must not pass for a reference.
    if (table.known.count(s))
    {
        ++table.references;
        return false;
    }
    const auto it = table.fresh.find(s);
    if (it != table.fresh.end())
    {
        // Erasing by iterator removes one copy; erasing by value would drop all equal entries.
        table.fresh.erase(it);
        table.known.insert(s);
        ++table.entered;
    }
    return true;
}


void Statistics::name(int t, const std::string& uri, const std::string& localName, const std::string& qname)
{
    // The parser reports no prefix for attributes: they are told apart by
    // namespace and local name, and a literal one's prefix is its entry's.
    std::string prefix = t == ELEMENT_NAMES ? prefixOf(qname) : std::string();
    const std::string key = nameKey(prefix, uri, localName);
    // The parts of a name are read only when the name itself is a literal.
    if (!occurrence(t, key)) return;
    if (t == ATTRIBUTE_NAMES)
    {
        // The lookup has to follow occurrence(), which calls entry() for new table entries and so
        // fills _attributePrefixes. A literal name that was not entered has no record here and
        // keeps an empty prefix.
        const auto it = _attributePrefixes.find(key);
        if (it != _attributePrefixes.end()) prefix = it->second;
    }
    // An empty prefix or namespace means the name has none, so there is no string to count. The
    // local name is there in any case.
    if (!prefix.empty()) occurrence(DocumentVocabulary::PREFIX, prefix);
    if (!uri.empty()) occurrence(DocumentVocabulary::NAMESPACE_NAME, uri);
    occurrence(DocumentVocabulary::LOCAL_NAME, localName);
}


// Counts one value, and a new chunk when the algorithm differs from that of the open run. Three
// ints in a row give 3 values and 1 chunk; after endTyped() another int opens a second chunk.
void Statistics::typed(const char* algorithm)
{
    ++_typedValues[algorithm];
    // The text is compared, as equal string literals need not share an address.
    if (_typedKind && std::strcmp(_typedKind, algorithm) == 0) return;
    // Only the pointer is kept, so callers have to pass strings that outlive the run, such as
    // literals.
    _typedKind = algorithm;
    ++_typedChunks[algorithm];
}


void Statistics::endTyped()
{
    _typedKind = nullptr;
}


//
// Events
//


void Statistics::setDocumentLocator(const Tarvo::XML::Locator*)
{
}


void Statistics::startDocument()
{
    // What the tables hold before the body (built-in entries, an initial
    // vocabulary) is there to be referred to.
    for (int t = DocumentVocabulary::PREFIX; t < TABLES; ++t)
    {
        Table& table = _tables[t];
        const std::size_t size = tableSize(t);
        // Starts at 1 because index 0 is not counted as an entry. accounted ends at the table's
        // size, or at 1 for an empty table, and occurrence() goes on from there.
        for (table.accounted = 1; table.accounted < size; ++table.accounted)
            table.known.insert(entry(t, table.accounted));
    }
}


void Statistics::endDocument()
{
    endTyped();
}


void Statistics::startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                              const Tarvo::XML::Attributes& attributes)
{
    // Markup ends a run of typed values: ints before and after a child element are two chunks.
    endTyped();
    ++_elements;
    if (++_depth > _maxDepth) _maxDepth = _depth;
    name(ELEMENT_NAMES, uri, localName, qname);
    for (int i = 0; i < attributes.getLength(); ++i)
    {
        ++_attributes;
        name(ATTRIBUTE_NAMES, attributes.getURI(i), attributes.getLocalName(i), attributes.getQName(i));
        // Attribute i of the event is attribute i for the parser, which is asked while the event
        // is being handled. 0 means the value came as plain text.
        const unsigned int algorithm = _parser.attributeAlgorithm(i);
        if (algorithm != 0)
        {
            ++_typedAttributes;
            // The bound keeps the lookup inside the array: 4 gives "int", while 11 and above are
            // counted as "user-defined".
            ++_typedAttributesPer[algorithm < sizeof ALGORITHMS / sizeof ALGORITHMS[0] ? ALGORITHMS[algorithm]
                                                                                        : "user-defined"];
        }
        else
        {
            // A typed value is not looked up as a string, so only plain values count towards this
            // table.
            occurrence(DocumentVocabulary::ATTRIBUTE_VALUE, attributes.getValue(i));
        }
    }
}


void Statistics::endElement(const std::string&, const std::string&, const std::string&)
{
    endTyped();
    // _depth is unsigned and would wrap to a huge number below 0.
    if (_depth > 0) --_depth;
}


void Statistics::characters(const char ch[], int start, int length)
{
    endTyped();
    ++_chunks;
    if (_inCDATA)
    {
        // CDATA text is counted as typed content and kept away from the character chunk table.
        ++_typedChunks["cdata"];
        return;
    }
    // ch need not end with a null character, so the string is built from start and length.
    occurrence(DocumentVocabulary::CONTENT_CHARACTER_CHUNK, std::string(ch + start, static_cast<std::size_t>(length)));
}


void Statistics::ignorableWhitespace(const char ch[], int start, int length)
{
    characters(ch, start, length);
}


void Statistics::processingInstruction(const std::string& target, const std::string& data)
{
    endTyped();
    ++_instructions;
    occurrence(DocumentVocabulary::OTHER_NCNAME, target);
    if (!data.empty()) occurrence(DocumentVocabulary::OTHER_STRING, data);
}


// An empty prefix is the default namespace and an empty URI takes a declaration back. The
// declaration is counted in both cases, the empty string is not.
void Statistics::startPrefixMapping(const std::string& prefix, const std::string& uri)
{
    ++_namespaces;
    if (!prefix.empty()) occurrence(DocumentVocabulary::PREFIX, prefix);
    if (!uri.empty()) occurrence(DocumentVocabulary::NAMESPACE_NAME, uri);
}


void Statistics::endPrefixMapping(const std::string&)
{
}


void Statistics::skippedEntity(const std::string&)
{
    endTyped();
}


void Statistics::binaryData(const char*, unsigned long)
{
    // Both octet algorithms arrive here; each value is a chunk of its own.
    endTyped();
    ++_chunks;
    // The callback does not say which of the two algorithms was used, so they share one label.
    ++_typedValues["base64/hexadecimal"];
    ++_typedChunks["base64/hexadecimal"];
}


// In these overloads the argument type alone tells the algorithm; the value is not needed.
void Statistics::encodedData(short)
{
    typed("short");
}


void Statistics::encodedData(int)
{
    typed("int");
}


void Statistics::encodedData(long long)
{
    typed("long");
}


void Statistics::encodedData(bool)
{
    typed("boolean");
}


void Statistics::encodedData(float)
{
    typed("float");
}


void Statistics::encodedData(double)
{
    typed("double");
}


void Statistics::encodedData(const Tarvo::UUID&)
{
    typed("uuid");
}


void Statistics::startDTD(const std::string&, const std::string& publicId, const std::string& systemId)
{
    endTyped();
    if (!systemId.empty()) occurrence(DocumentVocabulary::OTHER_URI, systemId);
    if (!publicId.empty()) occurrence(DocumentVocabulary::OTHER_URI, publicId);
}


void Statistics::endDTD()
{
}


void Statistics::startEntity(const std::string&)
{
}


void Statistics::endEntity(const std::string&)
{
}


void Statistics::startCDATA()
{
    endTyped();
    _inCDATA = true;
}


void Statistics::endCDATA()
{
    _inCDATA = false;
}


void Statistics::comment(const char ch[], int start, int length)
{
    endTyped();
    ++_comments;
    // Comments and the data of processing instructions share this table, so a text seen in one can
    // be a reference in the other.
    occurrence(DocumentVocabulary::OTHER_STRING, std::string(ch + start, static_cast<std::size_t>(length)));
}


void Statistics::notationDecl(const std::string& name, const std::string* publicId, const std::string* systemId)
{
    occurrence(DocumentVocabulary::OTHER_NCNAME, name);
    // Unlike in startDTD(), an identifier can be null here, which is tested before it is read.
    if (systemId && !systemId->empty()) occurrence(DocumentVocabulary::OTHER_URI, *systemId);
    if (publicId && !publicId->empty()) occurrence(DocumentVocabulary::OTHER_URI, *publicId);
}


void Statistics::unparsedEntityDecl(const std::string& name, const std::string* publicId, const std::string& systemId,
                                    const std::string& notationName)
{
    occurrence(DocumentVocabulary::OTHER_NCNAME, name);
    occurrence(DocumentVocabulary::OTHER_URI, systemId);
    if (publicId && !publicId->empty()) occurrence(DocumentVocabulary::OTHER_URI, *publicId);
    occurrence(DocumentVocabulary::OTHER_NCNAME, notationName);
}


//
// Report
//


void Statistics::print(std::ostream& ostr, const std::string& name, std::uint64_t fiSize, std::uint64_t xmlSize) const
{
    char line[160];
    auto put = [&](const char* label, std::uint64_t value) {
        std::snprintf(line, sizeof line, "%-26s %12llu\n", label, static_cast<unsigned long long>(value));
        ostr << line;
    };

    ostr << name << "\n";
    put("Fast Infoset bytes", fiSize);
    put("decoded XML bytes", xmlSize);
    std::snprintf(line, sizeof line, "%-26s %12.3f\n", "FI/decoded XML", xmlSize ? double(fiSize) / double(xmlSize) : 0.0);
    ostr << line;
    put("elements", _elements);
    put("maximum depth", _maxDepth);
    put("attributes", _attributes);
    put("namespace declarations", _namespaces);
    put("character chunks", _chunks);
    put("comments", _comments);
    put("processing instructions", _instructions);

    if (!_typedChunks.empty() || _typedAttributes > 0)
    {
        ostr << "\ntyped content              chunks       values   attributes\n";
        std::map<std::string, int> algorithms;
        for (const auto& a: _typedChunks) algorithms[a.first];
        for (const auto& a: _typedAttributesPer) algorithms[a.first];
        for (const auto& a: algorithms)
        {
            const auto chunks = _typedChunks.find(a.first);
            const auto values = _typedValues.find(a.first);
            const auto attrs = _typedAttributesPer.find(a.first);
            std::snprintf(line, sizeof line, "  %-24s %12llu %12llu %12llu\n", a.first.c_str(),
                          static_cast<unsigned long long>(chunks == _typedChunks.end() ? 0 : chunks->second),
                          static_cast<unsigned long long>(values == _typedValues.end() ? 0 : values->second),
                          static_cast<unsigned long long>(attrs == _typedAttributesPer.end() ? 0 : attrs->second));
            ostr << line;
        }
    }

    ostr << "\ntable                    literals      entered   references      entries\n";
    for (const TableName& t: TABLE_NAMES)
    {
        const Table& table = _tables[t.table];
        const std::size_t size = tableSize(t.table);
        std::snprintf(line, sizeof line, "  %-20s %12llu %12llu %12llu %12llu\n", t.name,
                      static_cast<unsigned long long>(table.occurrences - table.references),
                      static_cast<unsigned long long>(table.entered),
                      static_cast<unsigned long long>(table.references),
                      static_cast<unsigned long long>(size > 0 ? size - 1 : 0));
        ostr << line;
    }
}

} } // namespace Tarvo::Tools
