#ifndef Tarvo_Wrenlet_Deserializer_INCLUDED
#define Tarvo_Wrenlet_Deserializer_INCLUDED

#include "Tarvo/Remoting/Deserializer.h"
#include "Tarvo/Remoting/Wrenlet/XmlContentHandler.h"
#include "Tarvo/XML/SAXParser.h"

#include <cstddef>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <stack>
#include <string>
#include <utility>
#include <vector>

namespace Tarvo {
namespace FastInfoset {
class FastInfosetParser;
} // namespace FastInfoset

namespace Remoting {
namespace Wrenlet {

/// Reads a SOAP 1.1 envelope (SOAP mode) or a plain-mode document and answers
/// the remoting framework's deserialization calls for it.
///
/// setInputStream() reads the whole document, refusing one larger than the
/// maximum document size before anything is parsed, and builds a tree of
/// XmlContentHandler::Entry records; the framework's calls, which come in the
/// order of the method signature, are then matched against the children of
/// the current element in document order. A SOAP fault (inside Body, or as a
/// direct child of Envelope) and the plain-mode exception document become a
/// RemoteException thrown by deserializeReplyStart().
///
/// With setFastInfoset(true) the document is read as Fast Infoset, into the
/// same tree: binary values arrive as base64 text, an external vocabulary is
/// never fetched (a document naming one is refused), and the parser's own
/// limits of nesting and lengths apply besides the tree's.
///
/// The parser loads no external entities or DTDs. Streams are not owned.
/// One message at a time: reset() before every message.
class Deserializer: public Tarvo::Remoting::Deserializer
{
public:
    /// The maximum document size unless another is given: 16 MB.
    static const std::size_t DEFAULT_MAX_DOCUMENT_SIZE = 16 * 1024 * 1024;

    /// soapMode selects SOAP envelopes (true) or plain documents (false).
    /// A document larger than maxDocumentSize bytes is refused.
    explicit Deserializer(bool soapMode, std::size_t maxDocumentSize = DEFAULT_MAX_DOCUMENT_SIZE);
    ~Deserializer() override;

    void setMaxDocumentSize(std::size_t maxDocumentSize);
    std::size_t getMaxDocumentSize() const;

    /// Whether the documents given from the next setInputStream() on are read
    /// as Fast Infoset (true) or as XML text (false, the default).
    void setFastInfoset(bool fastInfoset);
    bool getFastInfoset() const { return _fastInfoset; }

    /// Declares an attribute of the next element read: of a complex value
    /// (declare, deserializeComplexTypeStart, read the attribute) or of a
    /// simple one (declare, read the element's value, read the attribute).
    void pushAttribute(const std::string& namespaceURI, const std::string& name, bool mandatory) override;
    void deserializeRequestStart(const std::string& name) override;
    const std::string& detectRequestName() override;
    void deserializeReplyStart(const std::string& name) override;
    const std::string& detectReplyName() override;
    void deserializeRequestEnd(const std::string& name) override;
    void deserializeReplyEnd(const std::string& name) override;
    bool deserializeComplexTypeStart(const std::string& name, bool mandatory) override;
    void deserializeComplexTypeEnd(const std::string& name) override;
    bool deserialize(const std::string& name, bool mandatory, signed char& value) override;
    bool deserialize(const std::string& name, bool mandatory, unsigned char& value) override;
    bool deserialize(const std::string& name, bool mandatory, short& value) override;
    bool deserialize(const std::string& name, bool mandatory, unsigned short& value) override;
    bool deserialize(const std::string& name, bool mandatory, int& value) override;
    bool deserialize(const std::string& name, bool mandatory, unsigned int& value) override;
    bool deserialize(const std::string& name, bool mandatory, long& value) override;
    bool deserialize(const std::string& name, bool mandatory, unsigned long& value) override;
    bool deserialize(const std::string& name, bool mandatory, long long& value) override;
    bool deserialize(const std::string& name, bool mandatory, unsigned long long& value) override;
    bool deserialize(const std::string& name, bool mandatory, float& value) override;
    bool deserialize(const std::string& name, bool mandatory, double& value) override;
    bool deserialize(const std::string& name, bool mandatory, bool& value) override;
    bool deserialize(const std::string& name, bool mandatory, char& value) override;
    bool deserialize(const std::string& name, bool mandatory, std::string& value) override;
    bool deserialize(const std::string& name, bool mandatory, std::vector<char>& value) override;
    /// size is always 0: a vector is read element by element until one is absent.
    bool deserializeVectorBegin(const std::string& name, bool mandatory, unsigned& size) override;
    void deserializeVectorEnd(const std::string& name) override;
    void deserializeNullElement(const std::string& name) override;

protected:
    void resetImpl() override;
    void setInputStreamImpl(std::istream& istr) override;

private:
    typedef XmlContentHandler::Entry Entry;
    typedef std::pair<Entry*, int> Cursor; // an entry and the index of its next unread child

    const std::string& detectMethodName();
    void deserializeMethodStart(const std::string& name);
    void deserializeMethodEnd(const std::string& name);
    Entry* envelope() const;
    Entry* faultElement(Entry* pEnvelope) const;
    const std::string& getData(const std::string& name, bool mandatory, bool& found);
    void handleConditionalError(const std::string& name, bool mandatory);
    void checkAttributes(Entry* pOwner);
    bool checkHeaderStart(const std::string& name);
    void checkHeaderEnd(const std::string& name);
    void drainHeaders();
    [[noreturn]] void illegalValue(const char* type, const std::string& text);
    template <class T> bool readSigned(const std::string& name, bool mandatory, T& value, const char* type);
    template <class T> bool readUnsigned(const std::string& name, bool mandatory, T& value, const char* type);
    template <class T> bool readFloat(const std::string& name, bool mandatory, T& value, const char* type);

    bool                                               _soapMode;
    std::size_t                                        _maxDocumentSize;
    Entry*                                             _pRoot;     // the document entry of the last parse; not owned
    Tarvo::XML::SAXParser                              _parser;
    std::unique_ptr<Tarvo::FastInfoset::FastInfosetParser> _ptrFIParser; // made on the first Fast Infoset document
    bool                                               _fastInfoset;
    XmlContentHandler                                  _handler;
    std::stack<Cursor, std::vector<Cursor>>            _entries;  // a vector keeps its memory across messages
    std::map<std::string, std::pair<std::string, bool>> _attr;     // declared attributes: name -> (namespace URI, mandatory)
    Entry*                                             _pAttrOwner; // the element the declarations in _attr belong to, once read
    std::string                                        _attrValue;
    std::string                                        _document;  // the last request's bytes; memory kept for the next
    std::set<std::string>                              _headers;   // header names not yet read
    Entry*                                             _pHeaderLevel; // the Header entry while it is on the stack
    Entry                                              _noHeader;  // stands in for a Header element the envelope lacks
    std::string                                        _methodName;
};

} } } // namespace Tarvo::Remoting::Wrenlet

#endif
