#ifndef Tarvo_Remoting_RemotingException_INCLUDED
#define Tarvo_Remoting_RemotingException_INCLUDED

#include "Tarvo/Exception.h"

namespace Tarvo {
namespace Remoting {

// The exceptions of the remoting framework. RemotingException is the base of
// all of them; a caller that only wants to know "the call failed" catches it.

/// A failure of the framework itself: bad URI, unknown method, misuse.
TARVO_DECLARE_EXCEPTION(Tarvo_API, RemotingException, Tarvo::RuntimeException)
/// The remote side reported an error (a fault or error document in the reply).
TARVO_DECLARE_EXCEPTION(Tarvo_API, RemoteException, RemotingException)
/// A message could not be read.
TARVO_DECLARE_EXCEPTION(Tarvo_API, DeserializerException, RemotingException)
/// A message could not be written.
TARVO_DECLARE_EXCEPTION(Tarvo_API, SerializerException, RemotingException)
/// A mandatory value is absent from a message; the message names it.
TARVO_DECLARE_EXCEPTION(Tarvo_API, MissingParamException, DeserializerException)
/// A reply names another call than the one expected.
TARVO_DECLARE_EXCEPTION(Tarvo_API, WrongReplyException, DeserializerException)
/// No object is registered under a URI.
TARVO_DECLARE_EXCEPTION(Tarvo_API, UnknownObjectException, RemotingException)
/// No transport factory or listener is registered under an identifier.
TARVO_DECLARE_EXCEPTION(Tarvo_API, UnknownTransportException, RemotingException)

} } // namespace Tarvo::Remoting

#endif
