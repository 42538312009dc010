#ifndef Tarvo_Wrenlet_Serializer_INCLUDED
#define Tarvo_Wrenlet_Serializer_INCLUDED

#include "Tarvo/Remoting/Serializer.h"
#include "Tarvo/SharedPtr.h"
#include "Tarvo/XML/AttributesImpl.h"

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <stack>
#include <string>
#include <vector>

namespace Tarvo {
namespace XML {
class ContentHandler;
class XMLWriter;
} // namespace XML
namespace FastInfoset {
class FastInfosetWriter;
} // namespace FastInfoset

namespace Remoting {
namespace Wrenlet {

/// Writes the remoting framework's serialization calls for one message as a
/// SOAP 1.1 envelope (SOAP mode) or as the bare call element (plain mode).
///
/// The framework announces header parameters (PROP_HEADER) and attributes
/// (pushAttribute) before their values arrive, so the serializer holds part of
/// the document in memory: the envelope head until the header parameters are
/// through, and afterwards an element that still waits for attribute values.
///
/// Text values may hold what XML cannot: C0 controls other than tab, line
/// feed and carriage return, U+FFFE, U+FFFF, bytes that are not UTF-8 (a lone
/// surrogate included). Each such character or byte is written as U+FFFD, as
/// in faults, so that a message is always complete once it has begun.
///
/// The same document is written as XML text or, with setFastInfoset(true), as
/// a Fast Infoset document: no XML declaration, no initial or external
/// vocabulary, tables empty at the start of every message, names and short
/// text indexed within it, binary values as raw octets of the base64
/// algorithm. A fault in Fast Infoset is always written inside Body.
///
/// Streams are not owned. One message at a time: reset() before every message.
class Serializer: public Tarvo::Remoting::Serializer
{
public:
    static const std::string SOAPNAMESPACE;         ///< the SOAP 1.1 envelope namespace
    static const std::string SOAPENCODINGNAMESPACE; ///< the SOAP 1.1 encoding namespace
    static const std::string SOAPPREFIX;            ///< "soap"
    static const std::string SOAPBODY;              ///< "Body"
    static const std::string SOAPHEADER;            ///< "Header"
    static const std::string EMPTYSTRING;           ///< ""
    static const Tarvo::XML::AttributesImpl EMPTYATTRIBUTES;
    static const std::string VAL_TRUE;              ///< "true"
    static const std::string VAL_FALSE;             ///< "false"
    static const std::string ENVELOPE;              ///< "Envelope"
    static const std::string FAULT;                 ///< "Fault"
    static const std::string ENCODINGSTYLE;         ///< "encodingStyle"
    static const std::string FAULTCODE;             ///< "faultcode"
    static const std::string FAULTCODESERVER;       ///< "soap:Server"
    static const std::string FAULTCODECLIENT;       ///< "soap:Client"
    static const std::string FAULTSTRING;           ///< "faultstring"
    static const std::string REPLY;                 ///< "Response"

    /// An element kept in memory until everything its start tag needs is known.
    struct DelayedElement
    {
        std::string                        name;
        std::string                        namespaceURI;
        std::string                        value;          ///< written right after the start tag
        bool                               simple;         ///< a leaf, closed as soon as it is written
        Tarvo::XML::AttributesImpl         attributes;     ///< attributes collected so far
        std::map<std::string, std::string> attributeNames; ///< declared, still without value: name -> namespace URI
        std::vector<DelayedElement>        children;
        int                                childIndex;     ///< most recently appended child; -1 when none
        bool                               binary = false; ///< value holds raw octets, not base64 text

        DelayedElement(const std::string& name, const std::string& namespaceURI, const std::string& value,
                       bool simple);
        DelayedElement(const std::string& name, const std::string& namespaceURI, const std::string& value,
                       bool simple, const std::map<std::string, std::string>& attributeNames);
    };

    /// soapMode selects a SOAP envelope (true) or plain documents (false);
    /// prettyPrint indents the output. faultInBody writes standard SOAP 1.1
    /// faults: inside the Body, where every SOAP stack looks for them, with
    /// the code soap:Client when the property PROP_REQUEST_FAULT is set
    /// (the request could not be read or called) and soap:Server otherwise;
    /// the listener sends them with status 500. By default the fault is a
    /// direct child of the Envelope with the code soap:Server, where and as
    /// existing peers of this format expect it. The deserializer reads both.
    Serializer(bool soapMode, bool prettyPrint, bool faultInBody = false);
    ~Serializer() override;

    void setFaultInBody(bool faultInBody);
    bool getFaultInBody() const;

    /// Whether the messages written from the next setOutputStream() on are
    /// Fast Infoset documents (true) or XML text (false, the default).
    void setFastInfoset(bool fastInfoset);
    bool getFastInfoset() const { return _fastInfoset; }

    /// Whether the document written since the last reset() is an error
    /// document (serializeError()).
    bool faultWritten() const { return _faultWritten; }

    void pushAttribute(const std::string& namespaceURI, const std::string& name) override;
    void serializeRequestStart(const std::string& name) override;
    void serializeRequestEnd(const std::string& name) override;
    void serializeReplyStart(const std::string& name) override;
    void serializeReplyEnd(const std::string& name) override;
    void serializeComplexTypeStart(const std::string& name) override;
    void serializeComplexTypeEnd(const std::string& name) override;
    /// Writes a SOAP fault (SOAP mode) or an exception document (plain mode)
    /// onto ostr; name is not written. The caller flushes ostr.
    void serializeError(std::ostream& ostr, const std::string& name, Tarvo::Exception& exc) override;
    void serialize(const std::string& name, signed char value) override;
    void serialize(const std::string& name, unsigned char value) override;
    void serialize(const std::string& name, short value) override;
    void serialize(const std::string& name, unsigned short value) override;
    void serialize(const std::string& name, int value) override;
    void serialize(const std::string& name, unsigned int value) override;
    void serialize(const std::string& name, long value) override;
    void serialize(const std::string& name, unsigned long value) override;
    void serialize(const std::string& name, long long value) override;
    void serialize(const std::string& name, unsigned long long value) override;
    void serialize(const std::string& name, bool value) override;
    void serialize(const std::string& name, float value) override;
    void serialize(const std::string& name, double value) override;
    void serialize(const std::string& name, char value) override;
    void serialize(const std::string& name, const char* value) override;
    void serialize(const std::string& name, const std::string& value) override;
    void serialize(const std::string& name, const std::vector<char>& value) override;
    void serializeVectorBegin(const std::string& name, unsigned size) override;
    void serializeVectorEnd(const std::string& name) override;
    /// A null value is written as the absence of its element.
    void serializeNullElement(const std::string& name) override;

protected:
    void resetImpl() override;
    void setOutputStreamImpl(std::ostream& ostr) override;

private:
    typedef void (Serializer::*StartElementHandler)(const std::string& name, const std::string& value);
    typedef void (Serializer::*ComplexHandler)(const std::string& name);

    void serializeMethodStart(const std::string& name);
    void serializeMethodEnd(const std::string& name);
    void serializeData(const std::string& name, const std::string& text);
    void serializeText(const std::string& name, const std::string& value);
    void createSoapEnvelope();
    const std::string& elementNamespace() const;

    // Delayed mode: the envelope head is built in memory.
    void handleStartElementImpl(const std::string& name, const std::string& value);
    void handleStartElementComplexImpl(const std::string& name);
    void handleEndElementComplexImpl(const std::string& name);
    bool checkHeadersStart(const std::string& name);
    void checkHeadersEnd(const std::string& name);
    void writeRoot();
    void write(const DelayedElement& element, bool close);

    // Direct mode: elements go to the writer, one element may be held back.
    void handleStartElementXml(const std::string& name, const std::string& value);
    void handleStartElementComplexXml(const std::string& name);
    void handleEndElementComplexXml(const std::string& name);
    void releaseHeld();

    void writeValue(const std::string& value, bool binary);
    std::string attributeText(const std::string& value) const;
    void closeXML();
    void initialState();
    void releaseWriter();

    bool                                       _soapMode;
    bool                                       _prettyPrint;
    bool                                       _faultInBody;
    std::unique_ptr<Tarvo::XML::XMLWriter>     _ptrWriter;       // the writer of the message being written
    std::unique_ptr<Tarvo::XML::XMLWriter>     _ptrSpareWriter;  // the last message's, for the next one
    std::unique_ptr<Tarvo::FastInfoset::FastInfosetWriter> _ptrFIWriter; // the Fast Infoset message being written
    std::unique_ptr<std::ostream>              _ptrFIStream;     // what _ptrFIWriter writes to; forwards to _pOstr
    Tarvo::XML::ContentHandler*                _pHandler;        // _ptrWriter or _ptrFIWriter; not owned
    bool                                       _fastInfoset;
    bool                                       _binaryValue;     // the value being serialized is raw octets
    std::map<std::string, std::string>         _attr;      // pending attribute declarations: name -> namespace URI
    std::set<std::string>                      _headers;   // parameter names that belong in the Header
    Tarvo::SharedPtr<DelayedElement>           _ptrRoot;   // the delayed Envelope (SOAP mode)
    Tarvo::SharedPtr<DelayedElement>           _ptrSpareRoot; // the last message's Envelope, for the next one
    std::stack<DelayedElement*, std::vector<DelayedElement*>> _elemStack; // open delayed elements, pointing into _ptrRoot's tree
    int                                        _depth;     // complex nesting below the call element
    Tarvo::SharedPtr<DelayedElement>           _ptrDummy;  // the held element of direct mode
    StartElementHandler                        _pStartElement;
    ComplexHandler                             _pStartComplex;
    ComplexHandler                             _pEndComplex;
    bool                                       _rootWritten;
    bool                                       _faultWritten;
    std::ostream*                              _pOstr;     // not owned
};

} } } // namespace Tarvo::Remoting::Wrenlet

#endif
