/*
 * Defines the factory's constructor and destructor, both with default behaviour.
 */
#include "Tarvo/Net/HTTPRequestHandlerFactory.h"

namespace Tarvo {
namespace Net {

HTTPRequestHandlerFactory::HTTPRequestHandlerFactory() = default;

HTTPRequestHandlerFactory::~HTTPRequestHandlerFactory() = default;

} } // namespace Tarvo::Net
