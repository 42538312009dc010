#ifndef Tarvo_FastInfoset_EventRecorder_INCLUDED
#define Tarvo_FastInfoset_EventRecorder_INCLUDED

#include "EventListing.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Tarvo {
namespace FastInfoset {

class FastInfosetParser;

namespace Test {

namespace Detail {

/// Holds the recorder's stream, so that it exists before the listing writing to it.
struct ListingBuffer
{
    std::ostringstream stream;
};

} // namespace Detail

/// The event listing of ../shared/fi-vectors (see its README), kept in
/// memory: the fi tool's EventListing writing into a string.
///
/// As a FISContentHandler it receives typed values as such; plain() is the
/// same recorder seen as a plain content handler, which gets their text.
class EventRecorder: private Detail::ListingBuffer,
                     public Tarvo::Tools::EventListing
{
public:
    EventRecorder();
    ~EventRecorder() override;

    /// The listing so far.
    std::string listing() const { return stream.str(); }
    /// The listing so far; the next one starts empty.
    std::string takeListing()
    {
        std::string text = stream.str();
        stream.str(std::string());
        return text;
    }

    /// Attributes the parser read with an encoding algorithm are listed with
    /// their values (ALG[n] ...), as in the typed vector. Null: as text.
    using Tarvo::Tools::EventListing::setParser;

    /// Comments reported inside the DTD are dropped (false, the vectors'
    /// choice) or listed after it (true, where our writer puts them).
    void setListDTDComments(bool list) { _listDTDComments = list; }

    /// This recorder as a handler without typed callbacks.
    Tarvo::XML::ContentHandler* plain();

    // LexicalHandler
    void startDTD(const std::string& name, const std::string& publicId, const std::string& systemId) override;
    void endDTD() override;
    void comment(const char ch[], int start, int length) override;

private:
    class Plain;

    std::vector<std::string> _dtdComments;
    int _dtdDepth;
    bool _listDTDComments;
    std::unique_ptr<Plain> _pPlain;
};

} } } // namespace Tarvo::FastInfoset::Test

#endif
