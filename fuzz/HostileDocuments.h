#ifndef Tarvo_Fuzz_HostileDocuments_INCLUDED
#define Tarvo_Fuzz_HostileDocuments_INCLUDED

// Documents and requests built to hurt a parser: entity bombs, external
// references, extreme nesting and width, lengths that promise more than the
// input holds, indices beyond every table, and broken HTTP framing. The
// hostile-input tests feed each to the library and check that it ends with
// a clear refusal in bounded time and memory; TarvoHostileSeeds writes the
// same bytes as seeds for the fuzz target named in each entry.

#include <string>
#include <vector>

namespace Tarvo {
namespace Fuzz {

struct HostileDocument
{
    enum Kind
    {
        XML_TEXT,     // XML text for SAXParser
        SOAP_REQUEST, // a SOAP request for the Wrenlet Deserializer
        FAST_INFOSET, // a Fast Infoset document
        FI_SOAP_REQUEST, // a SOAP request in Fast Infoset for the Wrenlet Deserializer
        HTTP_REQUEST  // the bytes of an HTTP request
    };

    std::string name;   // also the seed's file name
    Kind        kind;
    std::string bytes;
    std::string target; // the fuzz target that gets it as a seed
    std::string note;   // what it attacks
};

/// The whole table, built once.
const std::vector<HostileDocument>& hostileDocuments();

/// The entries of one kind.
std::vector<const HostileDocument*> hostileDocuments(HostileDocument::Kind kind);

/// The entry of that name; throws Tarvo::NotFoundException when there is none.
const HostileDocument& hostileDocument(const std::string& name);

/// A file name that no document may read: external-entity documents name
/// it, and the tests create it with SECRET_TEXT so that a load would show.
extern const char* const SECRET_FILE;
extern const char* const SECRET_TEXT;

/// The file that fi-external-vocabulary-self names; the tests write that
/// document there, so that a parser allowed to load it meets itself.
extern const char* const SELF_VOCABULARY_FILE;

/// The first byte the DeserializerFuzzer expects before a SOAP document
/// (SOAP mode, request, first signature).
extern const char DESERIALIZER_SOAP_REQUEST;

} } // namespace Tarvo::Fuzz

#endif
