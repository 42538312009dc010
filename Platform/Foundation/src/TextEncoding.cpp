/*
 * Supplies the empty constructor and destructor of the class through which TextConverter decodes
 * and encodes.
 */
#include "Tarvo/TextEncoding.h"

namespace Tarvo {

TextEncoding::TextEncoding()
{
}

TextEncoding::~TextEncoding()
{
}

} // namespace Tarvo
