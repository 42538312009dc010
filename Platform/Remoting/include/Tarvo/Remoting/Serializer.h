#ifndef Tarvo_Remoting_Serializer_INCLUDED
#define Tarvo_Remoting_Serializer_INCLUDED

#include "Tarvo/Exception.h"
#include "Tarvo/Remoting/PropertyStore.h"

#include <ostream>
#include <string>
#include <vector>

namespace Tarvo {
namespace Remoting {

/// Writes one message (a request, a reply or an error document) in the
/// format of a transport.
///
/// One message is written as: reset(), setOutputStream(), properties,
/// serializeRequestStart() or serializeReplyStart(), the values of the
/// parameters in order (pushAttribute() calls announce attributes of the
/// element started next), then serializeRequestEnd() or serializeReplyEnd().
/// serializeError() stands alone and writes a whole error document.
///
/// A vector is written as serializeVectorBegin(name, size), its elements each
/// under the same name, serializeVectorEnd(name). A complex value is written as
/// serializeComplexTypeStart(name), its members, serializeComplexTypeEnd(name).
///
/// One message at a time; not thread-safe.
class Serializer: public PropertyStore
{
public:
    /// A stacked property: each value names one parameter that travels as a
    /// header of the message rather than in its body.
    static const std::string PROP_HEADER;
    /// The namespace URI of the elements of the current call.
    static const std::string PROP_NAMESPACE;
    /// Set (to "true") before serializeError() when the request itself could
    /// not be read or called (not XML, an unknown object or method, a missing
    /// or malformed parameter), as opposed to a failure of the called object.
    /// A format that tells the two apart reads it; reset() clears it.
    static const std::string PROP_REQUEST_FAULT;

    Serializer();
    virtual ~Serializer();

    virtual void pushAttribute(const std::string& namespaceURI, const std::string& name) = 0;

    virtual void serializeRequestStart(const std::string& name) = 0;
    virtual void serializeRequestEnd(const std::string& name) = 0;
    virtual void serializeReplyStart(const std::string& name) = 0;
    virtual void serializeReplyEnd(const std::string& name) = 0;
    virtual void serializeComplexTypeStart(const std::string& name) = 0;
    virtual void serializeComplexTypeEnd(const std::string& name) = 0;

    /// Writes a complete error document for exc onto ostr.
    virtual void serializeError(std::ostream& ostr, const std::string& name, Tarvo::Exception& exc) = 0;

    virtual void serialize(const std::string& name, signed char value) = 0;
    virtual void serialize(const std::string& name, unsigned char value) = 0;
    virtual void serialize(const std::string& name, short value) = 0;
    virtual void serialize(const std::string& name, unsigned short value) = 0;
    virtual void serialize(const std::string& name, int value) = 0;
    virtual void serialize(const std::string& name, unsigned int value) = 0;
    virtual void serialize(const std::string& name, long value) = 0;
    virtual void serialize(const std::string& name, unsigned long value) = 0;
    virtual void serialize(const std::string& name, long long value) = 0;
    virtual void serialize(const std::string& name, unsigned long long value) = 0;
    virtual void serialize(const std::string& name, bool value) = 0;
    virtual void serialize(const std::string& name, float value) = 0;
    virtual void serialize(const std::string& name, double value) = 0;
    virtual void serialize(const std::string& name, char value) = 0;
    virtual void serialize(const std::string& name, const char* value) = 0;
    virtual void serialize(const std::string& name, const std::string& value) = 0;
    virtual void serialize(const std::string& name, const std::vector<char>& value) = 0;

    virtual void serializeVectorBegin(const std::string& name, unsigned size) = 0;
    virtual void serializeVectorEnd(const std::string& name) = 0;
    virtual void serializeNullElement(const std::string& name) = 0;

    /// Clears all properties, then calls resetImpl().
    void reset();

    /// Calls setOutputStreamImpl(ostr): the message goes to ostr (not owned).
    void setOutputStream(std::ostream& ostr);

protected:
    virtual void resetImpl() = 0;
    virtual void setOutputStreamImpl(std::ostream& ostr) = 0;

private:
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;
};

} } // namespace Tarvo::Remoting

#endif
