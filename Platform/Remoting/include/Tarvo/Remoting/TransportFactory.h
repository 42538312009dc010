#ifndef Tarvo_Remoting_TransportFactory_INCLUDED
#define Tarvo_Remoting_TransportFactory_INCLUDED

#include "Tarvo/Config.h"

namespace Tarvo {
namespace Remoting {

class Transport;

/// Creates the transports of one kind; registered with TransportManager.
/// create() may be called from several threads at once.
class TransportFactory
{
public:
    TransportFactory();
    virtual ~TransportFactory();

    /// A new transport, owned by the caller.
    virtual Transport* create() = 0;

private:
    TransportFactory(const TransportFactory&) = delete;
    TransportFactory& operator=(const TransportFactory&) = delete;
};

} } // namespace Tarvo::Remoting

#endif
