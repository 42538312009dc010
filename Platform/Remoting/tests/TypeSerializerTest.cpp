#include "Tarvo/Remoting/TypeSerializer.h"

#include "CalculatorService.h"
#include "TestSupport.h"

#include "Tarvo/Remoting/ORB.h"
#include "Tarvo/Remoting/Proxy.h"
#include "Tarvo/Remoting/Skeleton.h"
#include "Tarvo/Remoting/TransportManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

using namespace Tarvo::Remoting;
using namespace Tarvo::Remoting::Test;
using namespace CalculatorExample;

namespace {

/// Echoes a value of every type that travels, each through the serializer
/// overload of exactly its type (the test format names the type it wrote).
class Echo: public RemoteObject
{
public:
    Echo(): RemoteObject("Echo", "echo") {}

    template <class T>
    T echo(T value) { return value; }
};

// Type "int" gives method echo_int with the single parameter v. Both sides must arrive at the same
// spelling, or the skeleton has no method for the call.
MethodSignature signatureOf(const std::string& type)
{
    return MethodSignature("echo_" + type, {"v"});
}

class EchoSkeleton: public Skeleton
{
public:
    EchoSkeleton();
};

class EchoProxy: public Proxy
{
public:
    explicit EchoProxy(const std::string& uri): Proxy(uri, InMemoryTransport::ID, "Echo") {}

    template <class T>
    T echo(const std::string& type, const T& value) { return invoke<T>(signatureOf(type), value); }

    // The cast relies on the factory registered under InMemoryTransport::ID producing
    // InMemoryTransport objects.
    const std::string& lastRequest() { return static_cast<InMemoryTransport&>(transport()).lastRequest(); }
};

// Pairs each C++ type with its name in the request text. char, signed char and unsigned char are
// three distinct types, as are int, long and long long even where their sizes match, so each needs
// its own entry.
#define TYPES(X) \
    X(signed char, "signed char") X(unsigned char, "unsigned char") X(short, "short") \
    X(unsigned short, "unsigned short") X(int, "int") X(unsigned int, "unsigned int") X(long, "long") \
    X(unsigned long, "unsigned long") X(long long, "long long") X(unsigned long long, "unsigned long long") \
    X(float, "float") X(double, "double") X(bool, "bool") X(char, "char") X(std::string, "string")

EchoSkeleton::EchoSkeleton()
{
#define ADD(T, NAME) addMethod(signatureOf(NAME), &Echo::echo<T>);
    TYPES(ADD)
#undef ADD
    addMethod(MethodSignature("echo_bytes", {"v"}), &Echo::echo<std::vector<char>>);
    addMethod(MethodSignature("echo_points", {"v"}), &Echo::echo<std::vector<Point>>);
    addMethod(MethodSignature("echo_nested", {"v"}), &Echo::echo<std::vector<std::vector<int>>>);
}

class TypeSerializerTest: public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TransportManager::instance().registerFactory(InMemoryTransport::ID, new InMemoryTransportFactory);
    }

    void SetUp() override
    {
        // The listener comes first because registerObject() needs its id.
        _listenerId = ORB::instance().registerListener(new InMemoryListener("memhost:9"));
        _uri = ORB::instance().registerObject(new Echo, new EchoSkeleton, _listenerId);
    }

    void TearDown() override
    {
        ORB::instance().unregisterListener(_listenerId);
    }

    std::string _listenerId;
    std::string _uri;
};

template <class T>
void expectRoundTrip(EchoProxy& proxy, const std::string& type, T value)
{
    SCOPED_TRACE(type);
    EXPECT_EQ(value, proxy.echo<T>(type, value));
    // Must follow the echo() call, which produces the request. An equal value alone would not
    // reveal a type written under another type's name.
    EXPECT_NE(std::string::npos, proxy.lastRequest().find("value =v " + encodeField(type) + " "))
        << proxy.lastRequest();
}

} // namespace


TEST_F(TypeSerializerTest, EverySimpleTypeTravelsAsItself)
{
    EchoProxy proxy(_uri);
    // The explicit template argument fixes T; deduced from -128 it would be int.
    expectRoundTrip<signed char>(proxy, "signed char", -128);
    expectRoundTrip<unsigned char>(proxy, "unsigned char", 255);
    expectRoundTrip<short>(proxy, "short", SHRT_MIN);
    expectRoundTrip<unsigned short>(proxy, "unsigned short", USHRT_MAX);
    expectRoundTrip<int>(proxy, "int", INT_MIN);
    expectRoundTrip<unsigned int>(proxy, "unsigned int", UINT_MAX);
    expectRoundTrip<long>(proxy, "long", LONG_MIN);
    expectRoundTrip<unsigned long>(proxy, "unsigned long", ULONG_MAX);
    expectRoundTrip<long long>(proxy, "long long", LLONG_MIN);
    expectRoundTrip<unsigned long long>(proxy, "unsigned long long", ULLONG_MAX);
    // Compared exactly, so the text form must carry enough digits to restore the same float.
    expectRoundTrip<float>(proxy, "float", -1.5e-7f);
    expectRoundTrip<double>(proxy, "double", std::numeric_limits<double>::max());
    expectRoundTrip<bool>(proxy, "bool", true);
    expectRoundTrip<char>(proxy, "char", 'Q');
    expectRoundTrip<std::string>(proxy, "string", "text");
    // A vector<char> travels as one value of type bytes, not as a run of elements.
    expectRoundTrip<std::vector<char>>(proxy, "bytes", {'\x01', '\xFE'});
}

TEST_F(TypeSerializerTest, VectorsOfStructuresAndVectorsTravelAsRunsOfElements)
{
    EchoProxy proxy(_uri);
    const std::vector<Point> points{{1, 2, "a"}, {3, 4, ""}};
    EXPECT_EQ(points, proxy.echo("points", points));
    // The vector line gives the element count, 2, and each element repeats the vector's own name,
    // v. The empty label still gets its line, with a bare = as value. This check has to come
    // before the next call, which replaces the last request.
    EXPECT_EQ("request =echo_points\n"
              "vector =v =2\n"
              "complex =v\nvalue =x =int =1\nvalue =y =int =2\nvalue =label =string =a\nendcomplex =v\n"
              "complex =v\nvalue =x =int =3\nvalue =y =int =4\nvalue =label =string =\nendcomplex =v\n"
              "endvector =v\n"
              "end =echo_points\n", proxy.lastRequest());
    EXPECT_EQ(std::vector<Point>(), proxy.echo("points", std::vector<Point>()));

    // The empty middle vector must keep its place: dropping it would return two elements instead
    // of three.
    const std::vector<std::vector<int>> nested{{1}, {}, {2, 3}};
    EXPECT_EQ(nested, proxy.echo("nested", nested));
}
