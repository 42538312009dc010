/*
 * Instantiates the VectorVocabulary members for strings and qualified name entries.
 */
#include "Tarvo/FastInfoset/VectorVocabulary.h"

namespace Tarvo {
namespace FastInfoset {

template class VectorVocabulary<std::string>;
template class VectorVocabulary<QualifiedNameEntry>;

} } // namespace Tarvo::FastInfoset
