#ifndef Tarvo_Wrenlet_Transport_INCLUDED
#define Tarvo_Wrenlet_Transport_INCLUDED

#include <string>

namespace Tarvo {
namespace Remoting {
namespace Wrenlet {

/// The SOAP transport. For now it holds only the element names of the plain
/// mode error document, which the serializer writes and the deserializer reads.
class Transport
{
public:
    static const std::string EXCEPTION_TAG; ///< "exception": document element of a plain-mode error
    static const std::string TYPE_TAG;      ///< "type": class name of the exception
    static const std::string MESSAGE_TAG;   ///< "message": display text of the exception
};

} } } // namespace Tarvo::Remoting::Wrenlet

#endif
