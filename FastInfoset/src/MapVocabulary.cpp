/*
 * Instantiates the MapVocabulary members for strings and qualified name entries.
 */
#include "Tarvo/FastInfoset/MapVocabulary.h"

namespace Tarvo {
namespace FastInfoset {

template class MapVocabulary<std::string>;
template class MapVocabulary<QualifiedNameEntry>;

} } // namespace Tarvo::FastInfoset
