/*
 * Checks a Skeleton without an ORB: first the rules for its method table, then one call taken
 * through its steps by hand. TableSkeleton lets a test fill the table during construction, so a
 * refused entry appears as an exception of the constructor. Mixer supplies parameter lists that
 * the calculator lacks. The last test joins skeleton, deserializer, object and serializer in the
 * order a call needs.
 */
#include "Tarvo/Remoting/Skeleton.h"

#include "CalculatorService.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Tarvo::Remoting;
using namespace Tarvo::Remoting::Test;
using namespace CalculatorExample;

namespace {

/// A skeleton whose table is filled by the test.
class TableSkeleton: public Skeleton
{
public:
    // An exception from fill leaves the constructor, so no skeleton with a half-filled table
    // remains.
    explicit TableSkeleton(const std::function<void(TableSkeleton&)>& fill) { fill(*this); }

    // Passes entries on to addMethod, so that lambdas outside the class can fill the table.
    template <class Method>
    void define(const MethodSignature& signature, Method method)
    {
        addMethod(signature, method);
    }
};

/// Methods whose header parameters the skeleton must refuse.
class Mixer: public RemoteObject
{
public:
    // The methods are only put into tables, not called; what counts is the order and the types of
    // their parameters.
    Mixer(): RemoteObject("Mixer", "mix") {}
    int pointLast(int a, const Point& p) { return a + p.x; }
    int twoPoints(const Point& p, const Point& q) { return p.x + q.x; }
    int ints(const std::vector<int>& values, const Point& p) { return static_cast<int>(values.size()) + p.x; }
};

} // namespace


// Mistakes in a skeleton's table show when it is built, not at the first call.
TEST(SkeletonTest, TableMistakesAreRefusedAtConstruction)
{
    struct Case { const char* name; MethodSignature signature; const char* message; };
    // add takes two parameters, so one name is too few and three are too many. The last case has
    // the right count and fails for its empty name alone.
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
            // Another member function under the same name is refused as well: the name alone
            // selects the method of a request.
            s.define(CalculatorMethods::add(), &Calculator::divide); })); },
        "Method defined twice: add");
}

// A simple header, or a header after a body parameter, cannot be carried: it
// would reach the object as another parameter or not at all. Such a method is
// refused when the skeleton is built, rather than misrouting calls later.
TEST(SkeletonTest, HeadersThatCannotTravelAreRefused)
{
    struct Case { const char* name; std::function<void(TableSkeleton&)> fill; const char* message; };
    // In VectorHeader both parameters are marked, and the message names the first one at fault. In
    // SecondHeaderAfterBody p is not marked, which makes it a body parameter standing before the
    // header q.
    const Case cases[] = {
        {"SimpleHeader", [](TableSkeleton& s) { s.define({"add", {"a", "b"}, {"b"}}, &Calculator::add); },
         "Header must be of a complex type in add: b"},
        {"StringHeader",
         [](TableSkeleton& s) { s.define({"whoAmI", {"auth", "greeting"}, {"greeting"}}, &Calculator::whoAmI); },
         "Header must be of a complex type in whoAmI: greeting"},
        {"VectorHeader", [](TableSkeleton& s) { s.define({"ints", {"values", "p"}, {"values", "p"}}, &Mixer::ints); },
         "Header must be of a complex type in ints: values"},
        {"HeaderAfterBody", [](TableSkeleton& s) { s.define({"pointLast", {"a", "p"}, {"p"}}, &Mixer::pointLast); },
         "Header must come before the other parameters of pointLast: p"},
        {"SecondHeaderAfterBody",
         [](TableSkeleton& s) { s.define({"twoPoints", {"p", "q"}, {"q"}}, &Mixer::twoPoints); },
         "Header must come before the other parameters of twoPoints: q"},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.name);
        expectThrowWithMessage<Tarvo::InvalidArgumentException>(
            [&] { Skeleton::Ptr p(new TableSkeleton(c.fill)); }, c.message);
    }
    // Leading complex headers, one or several, are what travels.
    Skeleton::Ptr ok(new TableSkeleton([](TableSkeleton& s) {
        s.define({"twoPoints", {"p", "q"}, {"p", "q"}}, &Mixer::twoPoints);
        s.define({"whoAmI", {"auth", "greeting"}, {"auth"}}, &Calculator::whoAmI);
    }));
    EXPECT_TRUE(ok->hasMethod("twoPoints"));
    EXPECT_TRUE(ok->hasMethod("whoAmI"));
}

TEST(SkeletonTest, CallReadsCallsAndWritesOneMethod)
{
    Skeleton::Ptr pSkeleton(new CalculatorSkeleton);
    EXPECT_TRUE(pSkeleton->hasMethod("whoAmI"));
    EXPECT_FALSE(pSkeleton->hasMethod("multiply"));
    expectThrowWithMessage<RemotingException>([&] { pSkeleton->createCall("multiply"); }, "Unknown method: multiply");

    // Both serializers need a log to write to; this test checks the texts instead.
    CallLog log;
    TextDeserializer deser(log);
    // Leaves out the namespace record, which the deserializer treats as optional.
    std::istringstream request("request =whoAmI\nheader =auth\ncomplex =auth\nvalue =token =string =t\n"
                               "endcomplex =auth\nvalue =greeting =string =Hi\nend =whoAmI\n");
    deser.setInputStream(request);
    std::unique_ptr<Skeleton::Call> pCall = pSkeleton->createCall("whoAmI");
    EXPECT_EQ("whoAmI", pCall->signature().name);
    // Announces the header auth to the deserializer. This must come before
    // deserializeRequestStart, which compares the announced headers with those in the message and
    // removes them.
    pCall->prepare(deser);
    EXPECT_EQ("auth", deser.getProperty(Serializer::PROP_HEADER));
    deser.deserializeRequestStart("whoAmI");
    pCall->deserializeParameters(deser);
    deser.deserializeRequestEnd("whoAmI");

    Tarvo::AutoPtr<CalculatorImpl> pCalc(new CalculatorImpl);
    // The parameters were read into the call object before, so executing needs only the target.
    pCall->execute(*pCalc);
    TextSerializer ser(log);
    std::ostringstream reply;
    ser.setOutputStream(reply);
    pCall->serializeResult(ser);
    // Only the result is written; the reply's start and end are left to the caller. The space in
    // "Hi, t" appears as \s.
    EXPECT_EQ("value =return =string =Hi,\\st\n", reply.str());
}
