// Converts a small document to Fast Infoset and back, and writes a SOAP
// request, through the installed libraries only.
#include "Tarvo/FastInfoset/Utility.h"
#include "Tarvo/Remoting/Wrenlet/Serializer.h"

#include <iostream>
#include <sstream>

int main()
{
    std::istringstream xml("<greeting lang=\"en\">hello</greeting>");
    std::stringstream fi;
    Tarvo::FastInfoset::Utility::convertToFIS(xml, fi, 16);
    std::ostringstream back;
    // A stringstream keeps separate read and write positions, so this reads from the first byte
    // without a rewind.
    Tarvo::FastInfoset::Utility::convertToXML(fi, back);

    std::ostringstream soap;
    Tarvo::Remoting::Wrenlet::Serializer serializer(true, false);
    serializer.reset();
    serializer.setOutputStream(soap);
    serializer.serializeRequestStart("add");
    serializer.serialize("a", 2);
    serializer.serialize("b", 3);
    serializer.serializeRequestEnd("add");

    // str() returns the whole buffer, including what convertToXML() has already read, so the size
    // is that of the full Fast Infoset.
    std::cout << "consumer: " << fi.str().size() << " bytes of Fast Infoset, back as " << back.str()
              << "; a SOAP request of " << soap.str().size() << " bytes\n";
    // Status 0 needs both halves: the text came back and some SOAP was written.
    return back.str().find("hello") != std::string::npos && !soap.str().empty() ? 0 : 1;
}
