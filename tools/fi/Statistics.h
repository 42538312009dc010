#ifndef Tarvo_Tools_Statistics_INCLUDED
#define Tarvo_Tools_Statistics_INCLUDED

#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FISContentHandler.h"
#include "Tarvo/XML/DTDHandler.h"
#include "Tarvo/XML/LexicalHandler.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Tarvo {
namespace FastInfoset {
class FastInfosetParser;
}
namespace Tools {

/// Counts what a Fast Infoset document holds while the parser reports it:
/// elements, attributes, character chunks, typed values per algorithm, and
/// for each vocabulary table how many strings came as literals (and how many
/// of those were entered) against index references.
///
/// A string counts as a reference when the table already held it: the
/// parser's table is watched as it grows, so the figures hold for any writer
/// that refers to what a table holds. Memory grows with the number of
/// distinct strings, as the parser's own tables do. The parser is not owned.
class Statistics: public Tarvo::FastInfoset::FISContentHandler,
                  public Tarvo::XML::LexicalHandler,
                  public Tarvo::XML::DTDHandler
{
public:
    explicit Statistics(const Tarvo::FastInfoset::FastInfosetParser& parser);
    ~Statistics() override;

    /// The report, with the document's size and that of its XML text.
    void print(std::ostream& ostr, const std::string& name, std::uint64_t fiSize, std::uint64_t xmlSize) const;

    // ContentHandler
    void setDocumentLocator(const Tarvo::XML::Locator* pLocator) override;
    void startDocument() override;
    void endDocument() override;
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Tarvo::XML::Attributes& attributes) override;
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override;
    void characters(const char ch[], int start, int length) override;
    void ignorableWhitespace(const char ch[], int start, int length) override;
    void processingInstruction(const std::string& target, const std::string& data) override;
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override;
    void endPrefixMapping(const std::string& prefix) override;
    void skippedEntity(const std::string& name) override;

    // FISContentHandler
    void binaryData(const char* data, unsigned long length) override;
    void encodedData(short value) override;
    void encodedData(int value) override;
    void encodedData(long long value) override;
    void encodedData(bool value) override;
    void encodedData(float value) override;
    void encodedData(double value) override;
    void encodedData(const Tarvo::UUID& value) override;

    // LexicalHandler
    void startDTD(const std::string& name, const std::string& publicId, const std::string& systemId) override;
    void endDTD() override;
    void startEntity(const std::string& name) override;
    void endEntity(const std::string& name) override;
    void startCDATA() override;
    void endCDATA() override;
    void comment(const char ch[], int start, int length) override;

    // DTDHandler
    void notationDecl(const std::string& name, const std::string* publicId, const std::string* systemId) override;
    void unparsedEntityDecl(const std::string& name, const std::string* publicId, const std::string& systemId,
                            const std::string& notationName) override;

private:
    Statistics(const Statistics&) = delete;
    Statistics& operator=(const Statistics&) = delete;

    enum { ELEMENT_NAMES = 10, ATTRIBUTE_NAMES = 11, TABLES = 12 };

    struct Table
    {
        std::uint64_t occurrences = 0;
        std::uint64_t references = 0;
        std::uint64_t entered = 0;
        std::size_t   accounted = 0;               // entries of the parser's table looked at
        std::unordered_set<std::string> known;     // what the table holds
        std::unordered_multiset<std::string> fresh; // entries not yet matched with a literal
    };

    /// s occurred where table t is used: a reference when t held it.
    /// Returns whether it came as a literal.
    bool occurrence(int t, const std::string& s);
    void name(int t, const std::string& uri, const std::string& localName, const std::string& qname);
    std::size_t tableSize(int t) const;
    std::string entry(int t, std::size_t index);
    std::string nameKey(const std::string& prefix, const std::string& uri, const std::string& localName) const;
    void typed(const char* algorithm);
    void endTyped();

    const Tarvo::FastInfoset::FastInfosetParser& _parser;
    Table         _tables[TABLES];
    std::uint64_t _elements;
    std::uint64_t _attributes;
    std::uint64_t _namespaces;
    std::uint64_t _chunks;
    std::uint64_t _comments;
    std::uint64_t _instructions;
    std::uint64_t _typedAttributes;
    std::map<std::string, std::uint64_t> _typedChunks;  // per algorithm
    std::map<std::string, std::uint64_t> _typedValues;
    std::map<std::string, std::uint64_t> _typedAttributesPer;
    std::unordered_map<std::string, std::string> _attributePrefixes; // of attribute name entries, by key
    const char*   _typedKind; // algorithm of the typed chunk being reported; null: none
    bool          _inCDATA;
    std::size_t   _depth;
    std::size_t   _maxDepth;
    std::string   _key;
};

} } // namespace Tarvo::Tools

#endif
