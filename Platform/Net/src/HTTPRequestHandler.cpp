/*
 * Defines the handler's constructor and destructor, both with default behaviour.
 */
#include "Tarvo/Net/HTTPRequestHandler.h"

namespace Tarvo {
namespace Net {

HTTPRequestHandler::HTTPRequestHandler() = default;

HTTPRequestHandler::~HTTPRequestHandler() = default;

} } // namespace Tarvo::Net
