#ifndef Tarvo_Remoting_CalculatorService_INCLUDED
#define Tarvo_Remoting_CalculatorService_INCLUDED

// The calculator test service: its interface, an implementation, the
// skeleton and the proxy, header-only so that the tests of every transport
// can include it by path and run the same service.
//
// Type id "Calculator", object id "calc", namespace
// "http://example.com/calculator"; the return value travels as "return".

#include "Tarvo/Exception.h"
#include "Tarvo/Remoting/MethodSignature.h"
#include "Tarvo/Remoting/NameSpaceManager.h"
#include "Tarvo/Remoting/Proxy.h"
#include "Tarvo/Remoting/RemoteObject.h"
#include "Tarvo/Remoting/Skeleton.h"
#include "Tarvo/Remoting/TypeSerializer.h"

#include <climits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Tarvo {
namespace Remoting {
namespace Test {

struct Point
{
    int x = 0;
    int y = 0;
    std::string label;  // optional: may be absent in a message

    bool operator==(const Point& other) const { return x == other.x && y == other.y && label == other.label; }
};

inline std::ostream& operator<<(std::ostream& ostr, const Point& p)
{
    return ostr << "Point{" << p.x << ", " << p.y << ", \"" << p.label << "\"}";
}

/// The header parameter of whoAmI.
struct Auth
{
    std::string token;
};

} // namespace Test

template <>
struct TypeSerializer<Test::Point>
{
    static void serialize(const std::string& name, const Test::Point& p, Serializer& ser)
    {
        ser.serializeComplexTypeStart(name);
        TypeSerializer<int>::serialize("x", p.x, ser);
        TypeSerializer<int>::serialize("y", p.y, ser);
        TypeSerializer<std::string>::serialize("label", p.label, ser);
        ser.serializeComplexTypeEnd(name);
    }

    static bool deserialize(const std::string& name, bool mandatory, Deserializer& deser, Test::Point& p)
    {
        if (!deser.deserializeComplexTypeStart(name, mandatory))
            return false;
        TypeSerializer<int>::deserialize("x", true, deser, p.x);
        TypeSerializer<int>::deserialize("y", true, deser, p.y);
        TypeSerializer<std::string>::deserialize("label", false, deser, p.label);
        deser.deserializeComplexTypeEnd(name);
        return true;
    }
};

template <>
struct TypeSerializer<Test::Auth>
{
    static void serialize(const std::string& name, const Test::Auth& auth, Serializer& ser)
    {
        ser.serializeComplexTypeStart(name);
        TypeSerializer<std::string>::serialize("token", auth.token, ser);
        ser.serializeComplexTypeEnd(name);
    }

    static bool deserialize(const std::string& name, bool mandatory, Deserializer& deser, Test::Auth& auth)
    {
        if (!deser.deserializeComplexTypeStart(name, mandatory))
            return false;
        TypeSerializer<std::string>::deserialize("token", true, deser, auth.token);
        deser.deserializeComplexTypeEnd(name);
        return true;
    }
};

namespace Test {

/// The service interface.
class Calculator: public RemoteObject
{
public:
    static constexpr const char* TYPE_ID = "Calculator";
    static constexpr const char* OBJECT_ID = "calc";
    static constexpr const char* NAMESPACE = "http://example.com/calculator";

    explicit Calculator(const std::string& objectId = OBJECT_ID): RemoteObject(TYPE_ID, objectId) {}

    /// a + b, wrapping on overflow.
    virtual int add(int a, int b) = 0;
    virtual std::string echoString(const std::string& s) = 0;
    virtual std::vector<char> echoBase64(const std::vector<char>& data) = 0;
    virtual Point echoStruct(const Point& p) = 0;
    virtual std::vector<int> echoInts(const std::vector<int>& values) = 0;
    /// a / b truncated toward zero; throws for b = 0 and INT_MIN / -1.
    virtual int divide(int a, int b) = 0;
    /// greeting + ", " + auth.token.
    virtual std::string whoAmI(const Auth& auth, const std::string& greeting) = 0;

    /// Registers the service namespace for the type id (idempotent).
    static void registerNameSpace()
    {
        NameSpaceManager::instance().registerNameSpace(TYPE_ID, NAMESPACE);
    }
};

/// The signatures, shared by skeleton and proxy.
struct CalculatorMethods
{
    static const MethodSignature& add() { static const MethodSignature s{"add", {"a", "b"}}; return s; }
    static const MethodSignature& echoString() { static const MethodSignature s{"echoString", {"s"}}; return s; }
    static const MethodSignature& echoBase64() { static const MethodSignature s{"echoBase64", {"data"}}; return s; }
    static const MethodSignature& echoStruct() { static const MethodSignature s{"echoStruct", {"p"}}; return s; }
    static const MethodSignature& echoInts() { static const MethodSignature s{"echoInts", {"values"}}; return s; }
    static const MethodSignature& divide() { static const MethodSignature s{"divide", {"a", "b"}}; return s; }
    static const MethodSignature& whoAmI() { static const MethodSignature s{"whoAmI", {"auth", "greeting"}, {"auth"}}; return s; }
};

class CalculatorImpl: public Calculator
{
public:
    using Calculator::Calculator;

    int add(int a, int b) override
    {
        // Unsigned arithmetic wraps without undefined behaviour.
        return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
    }

    std::string echoString(const std::string& s) override { return s; }
    std::vector<char> echoBase64(const std::vector<char>& data) override { return data; }
    Point echoStruct(const Point& p) override { return p; }
    std::vector<int> echoInts(const std::vector<int>& values) override { return values; }

    int divide(int a, int b) override
    {
        if (b == 0)
            throw Tarvo::InvalidArgumentException("Division by zero");
        if (a == INT_MIN && b == -1)
            throw Tarvo::RangeException("Integer overflow");
        return a / b;
    }

    std::string whoAmI(const Auth& auth, const std::string& greeting) override
    {
        return greeting + ", " + auth.token;
    }
};

class CalculatorSkeleton: public Skeleton
{
public:
    CalculatorSkeleton()
    {
        addMethod(CalculatorMethods::add(), &Calculator::add);
        addMethod(CalculatorMethods::echoString(), &Calculator::echoString);
        addMethod(CalculatorMethods::echoBase64(), &Calculator::echoBase64);
        addMethod(CalculatorMethods::echoStruct(), &Calculator::echoStruct);
        addMethod(CalculatorMethods::echoInts(), &Calculator::echoInts);
        addMethod(CalculatorMethods::divide(), &Calculator::divide);
        addMethod(CalculatorMethods::whoAmI(), &Calculator::whoAmI);
    }
};

class CalculatorProxy: public Proxy
{
public:
    CalculatorProxy(const std::string& uri, const std::string& transportId):
        Proxy(uri, transportId, Calculator::TYPE_ID)
    {
    }

    CalculatorProxy(const std::string& uri, std::unique_ptr<Transport> pTransport):
        Proxy(uri, std::move(pTransport), Calculator::TYPE_ID)
    {
    }

    int add(int a, int b) { return invoke<int>(CalculatorMethods::add(), a, b); }
    std::string echoString(const std::string& s) { return invoke<std::string>(CalculatorMethods::echoString(), s); }
    std::vector<char> echoBase64(const std::vector<char>& d) { return invoke<std::vector<char>>(CalculatorMethods::echoBase64(), d); }
    Point echoStruct(const Point& p) { return invoke<Point>(CalculatorMethods::echoStruct(), p); }
    std::vector<int> echoInts(const std::vector<int>& v) { return invoke<std::vector<int>>(CalculatorMethods::echoInts(), v); }
    int divide(int a, int b) { return invoke<int>(CalculatorMethods::divide(), a, b); }
    std::string whoAmI(const Auth& auth, const std::string& greeting)
    {
        return invoke<std::string>(CalculatorMethods::whoAmI(), auth, greeting);
    }
};

} } } // namespace Tarvo::Remoting::Test

#endif
