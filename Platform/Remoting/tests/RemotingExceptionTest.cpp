/*
 * Checks the shared contract of the remoting exceptions through one template: text, code, base
 * class and copying. Each type runs through it with the display name and base it must have.
 */
#include "Tarvo/Remoting/RemotingException.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tarvo::Remoting;

namespace {

template <class E, class Base>
void expectException(const char* name)
{
    SCOPED_TRACE(name);
    E exc("Object not found", "/soap/T/o");
    EXPECT_STREQ(name, exc.name());
    EXPECT_EQ("Object not found: /soap/T/o", exc.message());
    EXPECT_EQ(std::string(name) + ": Object not found: /soap/T/o", exc.displayText());
    EXPECT_EQ(0, exc.code());
    EXPECT_NE(nullptr, dynamic_cast<const Base*>(&exc));
    // The copy is held by the base type on purpose. typeid proves that clone() kept the exact
    // class, which EXPECT_THROW alone would not, as it also accepts classes derived from E.
    std::unique_ptr<Tarvo::Exception> pClone(exc.clone());
    EXPECT_EQ(typeid(E), typeid(*pClone));
    EXPECT_THROW(pClone->rethrow(), E);
}

} // namespace


TEST(RemotingExceptionTest, FamilyHasItsNamesAndBases)
{
    expectException<RemotingException, Tarvo::RuntimeException>("Remoting exception");
    expectException<RemoteException, RemotingException>("Remote exception");
    expectException<DeserializerException, RemotingException>("Deserializer exception");
    expectException<SerializerException, RemotingException>("Serializer exception");
    expectException<MissingParamException, DeserializerException>("Missing parameter");
    expectException<WrongReplyException, DeserializerException>("Wrong reply");
    expectException<UnknownObjectException, RemotingException>("Unknown object");
    expectException<UnknownTransportException, RemotingException>("Unknown transport");
}
