#include "Tarvo/Remoting/Wrenlet/Transport.h"

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

const std::string Transport::EXCEPTION_TAG("exception");
const std::string Transport::TYPE_TAG("type");
const std::string Transport::MESSAGE_TAG("message");

} } } // namespace Tarvo::Remoting::Wrenlet
