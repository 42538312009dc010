#ifndef Tarvo_FastInfoset_FISDocumentHandler_INCLUDED
#define Tarvo_FastInfoset_FISDocumentHandler_INCLUDED

#include <string>

namespace Tarvo {
namespace FastInfoset {

class DocumentVocabulary;

/// What a Fast Infoset document handler takes over from a source beyond its
/// SAX events: the vocabulary to start from, the external vocabulary the
/// document refers to and whether an XML declaration precedes the document.
/// A parser that re-encodes a document hands these to its writer before
/// startDocument, so that the writer's header reproduces the source's.
class FISDocumentHandler
{
public:
    /// The working vocabulary becomes a copy of vocabulary.
    virtual void setDocumentVocabulary(const DocumentVocabulary& vocabulary) = 0;

    /// The working vocabulary itself.
    virtual DocumentVocabulary& getDocumentVocabulary() = 0;
    virtual const DocumentVocabulary& getDocumentVocabulary() const = 0;

    /// Whether "<?xml encoding='finf'?>" precedes the next document.
    virtual void setWriteXMLDeclaration(bool flag) = 0;

    /// The next document refers to vocabulary under uri; an empty uri refers to none.
    virtual void setExternalVocabulary(const std::string& uri, const DocumentVocabulary& vocabulary) = 0;

    virtual ~FISDocumentHandler() {}
};

} } // namespace Tarvo::FastInfoset

#endif
