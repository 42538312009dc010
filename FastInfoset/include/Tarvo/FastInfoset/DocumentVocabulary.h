#ifndef Tarvo_FastInfoset_DocumentVocabulary_INCLUDED
#define Tarvo_FastInfoset_DocumentVocabulary_INCLUDED

#include "Tarvo/FastInfoset/DecodingAlgorithm.h"
#include "Tarvo/FastInfoset/DocumentRestrictedAlphabet.h"
#include "Tarvo/FastInfoset/EncodingAlgorithm.h"
#include "Tarvo/FastInfoset/QualifiedNameEntry.h"
#include "Tarvo/FastInfoset/Vocabulary.h"

#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

/// The complete set of vocabulary tables one document is written or read
/// with: eight string tables, the element-name and attribute-name tables,
/// the restricted alphabets and the encoding-algorithm tables, and the URI
/// under which the set serves as an external vocabulary.
///
/// An initialised vocabulary holds every table with its predefined entries
/// (the prefix "xml" and its namespace name at index 1, the placeholder at
/// index 0 of every table); a bare one (DontInitialize, or after clear())
/// holds none. The vocabulary owns its tables; copies never share one. One
/// thread at a time.
///
/// A table that holds only its predefined entries is not made until it is
/// asked for to change: until then the const accessors show a table of the
/// same kind built once and shared, read-only, by every vocabulary and
/// thread. So a new vocabulary allocates nothing, and reset() costs what the
/// last document entered: it drops the tables that were changed and keeps
/// the memory of those that can be emptied in place.
class DocumentVocabulary
{
public:
    /// A string table: its position in the table list.
    enum ID
    {
        RESTRICTED_ALPHABET     = 0, // no table: the alphabets are a member of their own
        ENCODING_ALGORITHM      = 1, // no table: the algorithm tables are members
        PREFIX                  = 2,
        NAMESPACE_NAME          = 3,
        LOCAL_NAME              = 4,
        OTHER_NCNAME            = 5,
        OTHER_URI               = 6,
        ATTRIBUTE_VALUE         = 7,
        OTHER_STRING            = 8,
        CONTENT_CHARACTER_CHUNK = 9
    };

    /// Which table class the vocabulary builds.
    enum VocabularyImpl
    {
        VOC_HASH   = 0, // fixed-capacity hash tables; the writer's default
        VOC_MAP    = 1, // ordered maps without a capacity limit
        VOC_VECTOR = 2  // append-only lists that never look up: the parser's
    };

    /// The form of an encoded character string, the value of its two-bit
    /// discriminator. The int base makes every int a valid value, so that a
    /// form from outside can be told apart from the four without undefined behaviour.
    enum CharacterStringEncoding: int
    {
        ENC_UTF8      = 0,
        ENC_UTF16     = 1, // big-endian, no byte-order mark
        ENC_ALPHABET  = 2, // codes of a restricted alphabet, packed
        ENC_ALGORITHM = 3  // the octets of an encoding algorithm
    };

    /// Selects the constructor that builds no tables at all.
    enum DontInitialize
    {
        DONT_INITIALIZE
    };

    typedef Vocabulary<std::string>        StringVocabulary;
    typedef Vocabulary<QualifiedNameEntry> NameVocabulary;

    /// An initialised vocabulary of the given implementation.
    explicit DocumentVocabulary(VocabularyImpl impl = VOC_HASH);
    /// The same, known under uri as an external vocabulary.
    DocumentVocabulary(const std::string& uri, VocabularyImpl impl);
    /// A bare vocabulary: no tables, VOC_HASH, empty URI, default alphabets and algorithms.
    explicit DocumentVocabulary(DontInitialize);
    /// A deep copy: every table is cloned.
    DocumentVocabulary(const DocumentVocabulary& other);
    /// Takes over other's tables; other is left bare.
    DocumentVocabulary(DocumentVocabulary&& other) noexcept;
    ~DocumentVocabulary();

    DocumentVocabulary& operator=(const DocumentVocabulary& other);
    DocumentVocabulary& operator=(DocumentVocabulary&& other) noexcept;

    /// What this vocabulary adds to doc, which must have at least as many
    /// tables: every table minus doc's, renumbered from 0 and without
    /// placeholders, and the alphabets beyond doc's. Algorithm tables stay at
    /// their defaults and the URI empty.
    DocumentVocabulary operator-(const DocumentVocabulary& doc) const;

    /// These entries in tables of kind impl, with the URI and alphabets.
    /// Append-only tables take every entry at the index it had, so a
    /// vocabulary taken from outside never changes a parser's kind of
    /// tables; lookup tables enter a value held twice once and renumber the
    /// name surrogates to match (the form a writer can take).
    DocumentVocabulary reentered(VocabularyImpl impl) const;

    /// Discards all entries beyond the predefined ones and the document's own
    /// restricted alphabets: every table holds its predefined entries, of the
    /// same implementation.
    void reset();
    /// Deletes all tables; alphabets, algorithm tables, implementation and URI stay.
    void clear();

    /// Replaces the table at id by voc, deleting the old one; takes ownership of voc.
    void initialize(ID id, StringVocabulary* voc);

    /// The string table at id; null for the positions without a table and in
    /// a bare vocabulary. The non-const accessors make a table that is still
    /// shared (the const ones may show the shared one: its address changes
    /// once it is made, its entries' contents do not).
    StringVocabulary* vocabulary(ID id);
    const StringVocabulary* vocabulary(ID id) const;
    /// The name tables; null in a bare vocabulary.
    NameVocabulary* elementNames() { return names(0); }
    const NameVocabulary* elementNames() const { return names(0); }
    NameVocabulary* attributeNames() { return names(1); }
    const NameVocabulary* attributeNames() const { return names(1); }
    /// Whether the table at id (or a name table: ID positions 10 and 11)
    /// still holds only its predefined entries in the shared form.
    bool isInitial(int position) const { return (_initial & (1u << position)) != 0; }

    DocumentRestrictedAlphabet& restrictedAlphabets() { return _restrictedAlphabets; }
    const DocumentRestrictedAlphabet& restrictedAlphabets() const { return _restrictedAlphabets; }
    const EncodingAlgorithm& encodingAlgorithms() const { return _encodingAlgorithms; }
    const DecodingAlgorithm& decodingAlgorithms() const { return _decodingAlgorithms; }

    const std::string& uri() const { return _uri; }
    void setURI(const std::string& uri) { _uri = uri; }
    VocabularyImpl implementation() const { return _implementation; }

private:
    static constexpr int TABLES = CONTENT_CHARACTER_CHUNK + 1;
    static constexpr int NAME_POSITION = TABLES; // of the element names; the attribute names follow

    bool hasTables() const;
    NameVocabulary* names(int which);
    const NameVocabulary* names(int which) const;
    StringVocabulary* makeTable(int id);
    NameVocabulary* makeNames(int which);
    /// The tables of one kind as every vocabulary starts them, made once.
    struct Shared
    {
        const StringVocabulary* strings[TABLES]; // null at 0 and 1
        const NameVocabulary*   names;
    };
    static const Shared& shared(VocabularyImpl impl);
    void setImplementation(VocabularyImpl impl);
    void copy(const DocumentVocabulary& other);
    void take(DocumentVocabulary& other) noexcept;

    VocabularyImpl             _implementation;
    const Shared*              _pShared;              // the initial tables of _implementation
    StringVocabulary*          _vocabularies[TABLES]; // owned; indexed by ID; null at 0 and 1, absent or initial
    NameVocabulary*            _pNames[2];            // owned; element, attribute names; null when absent or initial
    unsigned int               _initial;              // bit per position: a table shown in its shared form
    unsigned int               _made;                 // bit per position: a table this vocabulary made, of its kind
    DocumentRestrictedAlphabet _restrictedAlphabets;
    EncodingAlgorithm          _encodingAlgorithms;
    DecodingAlgorithm          _decodingAlgorithms;
    std::string                _uri;
};


//
// inlines
//

inline DocumentVocabulary::StringVocabulary* DocumentVocabulary::vocabulary(ID id)
{
    const unsigned int position = static_cast<unsigned int>(id);
    if (position >= TABLES) return nullptr;
    if (_initial & (1u << position)) return makeTable(static_cast<int>(position));
    return _vocabularies[position];
}

inline const DocumentVocabulary::StringVocabulary* DocumentVocabulary::vocabulary(ID id) const
{
    const unsigned int position = static_cast<unsigned int>(id);
    if (position >= TABLES) return nullptr;
    if (_initial & (1u << position)) return _pShared->strings[position];
    return _vocabularies[position];
}

inline DocumentVocabulary::NameVocabulary* DocumentVocabulary::names(int which)
{
    if (_initial & (1u << (NAME_POSITION + which))) return makeNames(which);
    return _pNames[which];
}

inline const DocumentVocabulary::NameVocabulary* DocumentVocabulary::names(int which) const
{
    if (_initial & (1u << (NAME_POSITION + which))) return _pShared->names;
    return _pNames[which];
}

} } // namespace Tarvo::FastInfoset

#endif
