/*
 * Instantiates the HashVocabulary template for strings and for qualified name entries.
 */
#include "Tarvo/FastInfoset/HashVocabulary.h"

namespace Tarvo {
namespace FastInfoset {

template class HashVocabulary<std::string>;
template class HashVocabulary<QualifiedNameEntry>;

} } // namespace Tarvo::FastInfoset
