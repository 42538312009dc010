/*
 * Defines the constructor and destructor out of line, both defaulted.
 */
#include "Tarvo/Remoting/Transport.h"

namespace Tarvo {
namespace Remoting {

Transport::Transport() = default;

Transport::~Transport() = default;

} } // namespace Tarvo::Remoting
