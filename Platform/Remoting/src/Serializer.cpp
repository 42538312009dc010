#include "Tarvo/Remoting/Serializer.h"

namespace Tarvo {
namespace Remoting {

const std::string Serializer::PROP_HEADER("Tarvo.Remoting.Header");
const std::string Serializer::PROP_NAMESPACE("Tarvo.Remoting.Namespace");
const std::string Serializer::PROP_REQUEST_FAULT("Tarvo.Remoting.RequestFault");

Serializer::Serializer() = default;

Serializer::~Serializer() = default;

void Serializer::reset()
{
    clearAllProperties();
    resetImpl();
}

void Serializer::setOutputStream(std::ostream& ostr)
{
    setOutputStreamImpl(ostr);
}

} } // namespace Tarvo::Remoting
