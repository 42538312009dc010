#include "Tarvo/Exception.h"

#include <iostream>

int main()
{
    try
    {
        throw Tarvo::NotFoundException("consumer");
    }
    catch (const Tarvo::Exception& exc)
    {
        std::cout << "consumer built against the installed libraries: " << exc.displayText() << "\n";
    }
    return 0;
}
