// XML text to Fast Infoset and back with Converter.
#include "Tarvo/FastInfoset/Converter.h"

#include <iostream>
#include <sstream>

int main()
{
    using Tarvo::FastInfoset::Converter;

    std::istringstream xml("<order id=\"7\"><item sku=\"a-1\">2</item><item sku=\"b-2\">1</item></order>");
    std::stringstream fi;
    // Strings of up to 16 bytes enter the vocabulary; TYPED_VALUES stores
    // numbers and the like in binary where that is smaller.
    Converter::convertToFIS(xml, fi, 16, Converter::TYPED_VALUES);

    std::ostringstream back;
    Converter::convertToXML(fi, back, 0);
    std::cout << fi.str().size() << " bytes of Fast Infoset: " << back.str() << "\n";
    return back.str().find("<item sku=\"b-2\">1</item>") != std::string::npos ? 0 : 1;
}
