#include "Tarvo/Remoting/Skeleton.h"

#include "CalculatorService.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Tarvo::Remoting;
using namespace Tarvo::Remoting::Test;
using namespace CalculatorExample;

namespace {

/// A skeleton whose table is filled by the test.
class TableSkeleton: public Skeleton
{
public:
    explicit TableSkeleton(const std::function<void(TableSkeleton&)>& fill) { fill(*this); }

    template <class Method>
    void define(const MethodSignature& signature, Method method)
    {
        addMethod(signature, method);
    }
};

} // namespace


// Mistakes in a skeleton's table show when it is built, not at the first call.
TEST(SkeletonTest, TableMistakesAreRefusedAtConstruction)
{
    struct Case { const char* name; MethodSignature signature; const char* message; };
    const Case cases[] = {
        {"TooFewNames", {"add", {"a"}}, "Parameter names do not match the method: add"},
        {"TooManyNames", {"add", {"a", "b", "c"}}, "Parameter names do not match the method: add"},
        {"HeaderNotAParameter", {"add", {"a", "b"}, {"token"}}, "Header is not a parameter of add: token"},
        {"NoName", {"", {"a", "b"}}, "A remote method needs a name"},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        expectThrowWithMessage<Tarvo::InvalidArgumentException>(
            [&] { Skeleton::Ptr p(new TableSkeleton([&](TableSkeleton& s) {
                s.define(c.signature, &Calculator::add); })); },
            c.message);
    }
    expectThrowWithMessage<Tarvo::InvalidArgumentException>(
        [&] { Skeleton::Ptr p(new TableSkeleton([&](TableSkeleton& s) {
            s.define(CalculatorMethods::add(), &Calculator::add);
            s.define(CalculatorMethods::add(), &Calculator::divide); })); },
        "Method defined twice: add");
}

TEST(SkeletonTest, CallReadsCallsAndWritesOneMethod)
{
    Skeleton::Ptr pSkeleton(new CalculatorSkeleton);
    EXPECT_TRUE(pSkeleton->hasMethod("whoAmI"));
    EXPECT_FALSE(pSkeleton->hasMethod("multiply"));
    expectThrowWithMessage<RemotingException>([&] { pSkeleton->createCall("multiply"); }, "Unknown method: multiply");

    CallLog log;
    TextDeserializer deser(log);
    std::istringstream request("request =whoAmI\nheader =auth\ncomplex =auth\nvalue =token =string =t\n"
                               "endcomplex =auth\nvalue =greeting =string =Hi\nend =whoAmI\n");
    deser.setInputStream(request);
    std::unique_ptr<Skeleton::Call> pCall = pSkeleton->createCall("whoAmI");
    EXPECT_EQ("whoAmI", pCall->signature().name);
    pCall->prepare(deser);
    EXPECT_EQ("auth", deser.getProperty(Serializer::PROP_HEADER));
    deser.deserializeRequestStart("whoAmI");
    pCall->deserializeParameters(deser);
    deser.deserializeRequestEnd("whoAmI");

    Tarvo::AutoPtr<CalculatorImpl> pCalc(new CalculatorImpl);
    pCall->execute(*pCalc);
    TextSerializer ser(log);
    std::ostringstream reply;
    ser.setOutputStream(reply);
    pCall->serializeResult(ser);
    EXPECT_EQ("value =return =string =Hi,\\st\n", reply.str());
}
