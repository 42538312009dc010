/*
 * Keeps the endpoint text as given; the constructor neither parses nor checks it.
 */
#include "Tarvo/Remoting/Listener.h"

namespace Tarvo {
namespace Remoting {

Listener::Listener(const std::string& endPoint): _endPoint(endPoint)
{
}

Listener::~Listener() = default;

} } // namespace Tarvo::Remoting
