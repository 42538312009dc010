#ifndef Tarvo_Remoting_Deserializer_INCLUDED
#define Tarvo_Remoting_Deserializer_INCLUDED

#include "Tarvo/Config.h"
#include "Tarvo/Remoting/PropertyStore.h"

#include <istream>
#include <string>
#include <vector>

namespace Tarvo {
namespace Remoting {

/// Reads one message in the format of a transport and hands out its values
/// in the order of the method signature.
///
/// One message is read as: reset(), setInputStream(), detectRequestName() or
/// detectReplyName() when the caller wants the call name, properties,
/// deserializeRequestStart() or deserializeReplyStart(), the parameters in
/// order, deserializeRequestEnd() or deserializeReplyEnd().
///
/// deserialize() returns whether the value was present; an absent optional
/// value leaves the variable untouched, an absent mandatory one throws
/// MissingParamException. A vector is read as deserializeVectorBegin(), then
/// elements under the vector's name until one is absent, then
/// deserializeVectorEnd(); the size passed back is a hint and may be 0.
///
/// One message at a time; not thread-safe.
class Deserializer: public PropertyStore
{
public:
    Deserializer();
    virtual ~Deserializer();

    /// Declares that the next element read has an attribute name.
    virtual void pushAttribute(const std::string& namespaceURI, const std::string& name, bool mandatory) = 0;

    virtual void deserializeRequestStart(const std::string& name) = 0;
    virtual const std::string& detectRequestName() = 0;
    /// Throws RemoteException when the reply is an error document and
    /// WrongReplyException when it answers another call.
    virtual void deserializeReplyStart(const std::string& name) = 0;
    virtual const std::string& detectReplyName() = 0;
    virtual void deserializeRequestEnd(const std::string& name) = 0;
    virtual void deserializeReplyEnd(const std::string& name) = 0;

    virtual bool deserializeComplexTypeStart(const std::string& name, bool mandatory) = 0;
    virtual void deserializeComplexTypeEnd(const std::string& name) = 0;

    virtual bool deserialize(const std::string& name, bool mandatory, signed char& value) = 0;
    virtual bool deserialize(const std::string& name, bool mandatory, unsigned char& value) = 0;
    virtual bool deserialize(const std::string& name, bool mandatory, short& value) = 0;
    virtual bool deserialize(const std::string& name, bool mandatory, unsigned short& value) = 0;
    virtual bool deserialize(const std::string& name, bool mandatory, int& value) = 0;
    virtual bool deserialize(const std::string& name, bool mandatory, unsigned int& value) = 0;
    virtual bool deserialize(const std::string& name, bool mandatory, long& value) = 0;
    virtual bool deserialize(const std::string& name, bool mandatory, unsigned long& value) = 0;
    virtual bool deserialize(const std::string& name, bool mandatory, long long& value) = 0;
    virtual bool deserialize(const std::string& name, bool mandatory, unsigned long long& value) = 0;
    virtual bool deserialize(const std::string& name, bool mandatory, float& value) = 0;
    virtual bool deserialize(const std::string& name, bool mandatory, double& value) = 0;
    virtual bool deserialize(const std::string& name, bool mandatory, bool& value) = 0;
    virtual bool deserialize(const std::string& name, bool mandatory, char& value) = 0;
    virtual bool deserialize(const std::string& name, bool mandatory, std::string& value) = 0;
    virtual bool deserialize(const std::string& name, bool mandatory, std::vector<char>& value) = 0;

    virtual bool deserializeVectorBegin(const std::string& name, bool mandatory, unsigned& size) = 0;
    virtual void deserializeVectorEnd(const std::string& name) = 0;
    virtual void deserializeNullElement(const std::string& name) = 0;

    /// Clears all properties, then calls resetImpl().
    void reset();

    /// Calls setInputStreamImpl(istr): the message comes from istr (not owned).
    void setInputStream(std::istream& istr);

protected:
    virtual void resetImpl() = 0;
    virtual void setInputStreamImpl(std::istream& istr) = 0;

private:
    Deserializer(const Deserializer&) = delete;
    Deserializer& operator=(const Deserializer&) = delete;
};

} } // namespace Tarvo::Remoting

#endif
