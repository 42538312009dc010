#ifndef Tarvo_Remoting_CalculatorService_INCLUDED
#define Tarvo_Remoting_CalculatorService_INCLUDED

// The tests of every transport run the example calculator service; they name
// its classes in the test namespace.

#include "../../../examples/calculator/CalculatorService.h"

namespace Tarvo {
namespace Remoting {
namespace Test {

using namespace ::CalculatorExample;

} } } // namespace Tarvo::Remoting::Test

#endif
