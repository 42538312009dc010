#ifndef Tarvo_Net_NetException_INCLUDED
#define Tarvo_Net_NetException_INCLUDED

#include "Tarvo/Exception.h"

namespace Tarvo {
namespace Net {

/// The network library's exceptions. A timeout is the foundation's
/// TimeoutException, so that callers catch one class for every library.
TARVO_DECLARE_EXCEPTION(Tarvo_API, NetException, Tarvo::IOException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, InvalidAddressException, NetException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, HostNotFoundException, NetException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, ConnectionRefusedException, NetException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, ConnectionResetException, NetException)
/// A malformed or oversized HTTP message.
TARVO_DECLARE_EXCEPTION(Tarvo_API, MessageException, NetException)
/// The peer closed the connection before a message started.
TARVO_DECLARE_EXCEPTION(Tarvo_API, NoMessageException, NetException)
/// An HTTP exchange that worked but did not give what was asked (a status
/// other than 200 when a document is opened through a URI).
TARVO_DECLARE_EXCEPTION(Tarvo_API, HTTPException, NetException)

} } // namespace Tarvo::Net

#endif
