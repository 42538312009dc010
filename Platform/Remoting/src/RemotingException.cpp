/*
 * Implements the exceptions of remoting and their display texts. A handler for RemotingException
 * covers all the others. One for DeserializerException also takes MissingParamException and
 * WrongReplyException, so handlers for these two must stand before it.
 */
#include "Tarvo/Remoting/RemotingException.h"

#include <typeinfo>

namespace Tarvo {
namespace Remoting {

TARVO_IMPLEMENT_EXCEPTION(RemotingException, Tarvo::RuntimeException, "Remoting exception")
TARVO_IMPLEMENT_EXCEPTION(RemoteException, RemotingException, "Remote exception")
TARVO_IMPLEMENT_EXCEPTION(DeserializerException, RemotingException, "Deserializer exception")
TARVO_IMPLEMENT_EXCEPTION(SerializerException, RemotingException, "Serializer exception")
TARVO_IMPLEMENT_EXCEPTION(MissingParamException, DeserializerException, "Missing parameter")
TARVO_IMPLEMENT_EXCEPTION(WrongReplyException, DeserializerException, "Wrong reply")
TARVO_IMPLEMENT_EXCEPTION(UnknownObjectException, RemotingException, "Unknown object")
TARVO_IMPLEMENT_EXCEPTION(UnknownTransportException, RemotingException, "Unknown transport")

} } // namespace Tarvo::Remoting
