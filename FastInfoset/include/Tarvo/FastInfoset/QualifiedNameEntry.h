#ifndef Tarvo_FastInfoset_QualifiedNameEntry_INCLUDED
#define Tarvo_FastInfoset_QualifiedNameEntry_INCLUDED

#include <cstdint>

namespace Tarvo {
namespace FastInfoset {

/// A qualified name as three indices into the string tables of one document
/// vocabulary. Index 0 names the empty placeholder: no prefix, no namespace.
class QualifiedNameEntry
{
public:
    QualifiedNameEntry(): prefixIndex(0), namespaceNameIndex(0), localNameIndex(0) {}
    QualifiedNameEntry(std::uint32_t prefix, std::uint32_t namespaceName, std::uint32_t localName):
        prefixIndex(prefix), namespaceNameIndex(namespaceName), localNameIndex(localName)
    {
    }

    bool operator==(const QualifiedNameEntry& other) const
    {
        return prefixIndex == other.prefixIndex && namespaceNameIndex == other.namespaceNameIndex
            && localNameIndex == other.localNameIndex;
    }
    bool operator!=(const QualifiedNameEntry& other) const { return !(*this == other); }

    /// Lexicographic: prefix, then namespace name, then local name.
    bool operator<(const QualifiedNameEntry& other) const
    {
        if (prefixIndex != other.prefixIndex) return prefixIndex < other.prefixIndex;
        if (namespaceNameIndex != other.namespaceNameIndex) return namespaceNameIndex < other.namespaceNameIndex;
        return localNameIndex < other.localNameIndex;
    }

    std::uint32_t prefixIndex;        // PREFIX table; 0 = no prefix
    std::uint32_t namespaceNameIndex; // NAMESPACE_NAME table; 0 = no namespace
    std::uint32_t localNameIndex;     // LOCAL_NAME table
};

} } // namespace Tarvo::FastInfoset

#endif
