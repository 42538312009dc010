#include "Tarvo/FastInfoset/HashVocabulary.h"

#include "Tarvo/String.h"

namespace Tarvo {
namespace FastInfoset {

std::size_t VocabularyHash::of(const std::string& value)
{
    return Tarvo::hash(value);
}

template class HashVocabulary<std::string>;
template class HashVocabulary<QualifiedNameEntry>;

} } // namespace Tarvo::FastInfoset
