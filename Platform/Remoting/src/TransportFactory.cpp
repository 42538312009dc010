/*
 * Defines the constructor and destructor out of line, both defaulted.
 */
#include "Tarvo/Remoting/TransportFactory.h"

namespace Tarvo {
namespace Remoting {

TransportFactory::TransportFactory() = default;

TransportFactory::~TransportFactory() = default;

} } // namespace Tarvo::Remoting
