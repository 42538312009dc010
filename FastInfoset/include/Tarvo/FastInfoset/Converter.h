#ifndef Tarvo_FastInfoset_Converter_INCLUDED
#define Tarvo_FastInfoset_Converter_INCLUDED

#include "Tarvo/Config.h"
#include <istream>
#include <ostream>

namespace Tarvo {
namespace FastInfoset {

/// Converts between XML text and Fast Infoset by chaining a SAX parser with a
/// writer: XML text through the XML parser into a FastInfosetWriter, or a Fast
/// Infoset document through FastInfosetParser into an XML writer.
///
/// Every call has a parser and a writer of its own (a thread keeps those of
/// its last call of each direction that ran to its end for its next, which
/// writes the same bytes as new ones would), so conversions may run
/// concurrently on different streams. The streams are not owned. Errors are
/// those of the parser and writer involved, passed on unchanged; on an error
/// the output stream holds whatever was written up to it.
class Converter
{
public:
    /// Option flags of convertToFIS.
    enum Options
    {
        /// Drop text made only of white space between markup (WhitespaceFilter).
        STRIP_WHITESPACE  = 0x01,
        /// The same filter, under the flag older callers pass.
        FILTER_WHITESPACE = 0x80,
        /// Precede the document with the Fast Infoset XML declaration.
        XML_DECLARATION   = 0x100,
        /// Store text and attribute values whose whole text is the text form of
        /// a number, boolean, UUID or base64 value with that encoding algorithm,
        /// where that is smaller and reads back as exactly the same text.
        TYPED_VALUES      = 0x200
    };

    /// XML text from istr to Fast Infoset on ostr. Non-identifying strings
    /// (attribute values, text, comments) of at most maxIndexedStringLength
    /// bytes are entered into the vocabulary; options combine Options.
    /// A negative length is refused with InvalidArgumentException.
    static void convertToFIS(std::istream& istr, std::ostream& ostr, int maxIndexedStringLength, int options);

    /// Fast Infoset from istr to XML text on ostr; options are those of
    /// Tarvo::XML::XMLWriter (1: XML declaration, 2: pretty printing).
    static void convertToXML(std::istream& istr, std::ostream& ostr, int options);

private:
    Converter() = delete;
};

} } // namespace Tarvo::FastInfoset

#endif
