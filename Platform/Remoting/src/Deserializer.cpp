/*
 * Starts a message by clearing the properties of the previous one, then the state of the format.
 */
#include "Tarvo/Remoting/Deserializer.h"

namespace Tarvo {
namespace Remoting {

Deserializer::Deserializer() = default;

Deserializer::~Deserializer() = default;

void Deserializer::reset()
{
    clearAllProperties();
    resetImpl();
}

void Deserializer::setInputStream(std::istream& istr)
{
    setInputStreamImpl(istr);
}

} } // namespace Tarvo::Remoting
