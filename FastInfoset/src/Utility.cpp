/*
 * Converts between XML and Fast Infoset streams by calling Converter with fixed options: 0 towards
 * Fast Infoset, and an XML declaration towards XML.
 */
#include "Tarvo/FastInfoset/Utility.h"

#include "Tarvo/FastInfoset/Converter.h"
#include "Tarvo/XML/XMLWriter.h"

namespace Tarvo {
namespace FastInfoset {

void Utility::convertToFIS(std::istream& istr, std::ostream& ostr, int maxIndexedStringLength)
{
    Converter::convertToFIS(istr, ostr, maxIndexedStringLength, 0);
}


void Utility::convertToXML(std::istream& istr, std::ostream& ostr)
{
    Converter::convertToXML(istr, ostr, Tarvo::XML::XMLWriter::WRITE_XML_DECLARATION);
}

} } // namespace Tarvo::FastInfoset
