/*
 * Defines the exception types of the network library through a shared macro that takes the type,
 * its base and a text.
 */
#include "Tarvo/Net/NetException.h"

namespace Tarvo {
namespace Net {

// The base of the types below: a handler for it catches them too, so handlers for those must come
// first.
TARVO_IMPLEMENT_EXCEPTION(NetException, Tarvo::IOException, "Net Exception")
TARVO_IMPLEMENT_EXCEPTION(InvalidAddressException, NetException, "Invalid address")
TARVO_IMPLEMENT_EXCEPTION(HostNotFoundException, NetException, "Host not found")
TARVO_IMPLEMENT_EXCEPTION(ConnectionRefusedException, NetException, "Connection refused")
TARVO_IMPLEMENT_EXCEPTION(ConnectionResetException, NetException, "Connection reset by peer")
TARVO_IMPLEMENT_EXCEPTION(MessageException, NetException, "Malformed message")
TARVO_IMPLEMENT_EXCEPTION(NoMessageException, NetException, "No message received")
TARVO_IMPLEMENT_EXCEPTION(HTTPException, NetException, "HTTP Exception")

} } // namespace Tarvo::Net
