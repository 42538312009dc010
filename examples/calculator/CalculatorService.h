#ifndef CalculatorExample_CalculatorService_INCLUDED
#define CalculatorExample_CalculatorService_INCLUDED

// The calculator service, as both ends see it: its value types and how they
// travel, its interface, the method signatures, the implementation the server
// runs, the server's skeleton and the client's proxy. Header-only, so that the
// tests of every transport run this same service.
// ../shared/soap/Calculator.wsdl describes it to other SOAP stacks.

#include "Tarvo/Remoting/MethodSignature.h"
#include "Tarvo/Remoting/NameSpaceManager.h"
#include "Tarvo/Remoting/Proxy.h"
#include "Tarvo/Remoting/RemoteObject.h"
#include "Tarvo/Remoting/Skeleton.h"
#include "Tarvo/Remoting/TypeSerializer.h"
#include "Tarvo/Exception.h"

#include <climits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace CalculatorExample {

struct Point
{
    int x = 0;
    int y = 0;
    std::string label;  // optional in messages

    bool operator==(const Point& other) const { return x == other.x && y == other.y && label == other.label; }
};

inline std::ostream& operator<<(std::ostream& ostr, const Point& p)
{
    return ostr << "Point{" << p.x << ", " << p.y << ", \"" << p.label << "\"}";
}

/// The header of whoAmI.
struct Auth
{
    std::string token;
};

} // namespace CalculatorExample

namespace Tarvo {
namespace Remoting {

// A complex value is an element with one child per member.
template <>
struct TypeSerializer<CalculatorExample::Point>
{
    static void serialize(const std::string& name, const CalculatorExample::Point& p, Serializer& ser)
    {
        ser.serializeComplexTypeStart(name);
        TypeSerializer<int>::serialize("x", p.x, ser);
        TypeSerializer<int>::serialize("y", p.y, ser);
        TypeSerializer<std::string>::serialize("label", p.label, ser);
        ser.serializeComplexTypeEnd(name);
    }

    static bool deserialize(const std::string& name, bool mandatory, Deserializer& deser, CalculatorExample::Point& p)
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
struct TypeSerializer<CalculatorExample::Auth>
{
    static void serialize(const std::string& name, const CalculatorExample::Auth& auth, Serializer& ser)
    {
        ser.serializeComplexTypeStart(name);
        TypeSerializer<std::string>::serialize("token", auth.token, ser);
        ser.serializeComplexTypeEnd(name);
    }

    static bool deserialize(const std::string& name, bool mandatory, Deserializer& deser, CalculatorExample::Auth& auth)
    {
        if (!deser.deserializeComplexTypeStart(name, mandatory))
            return false;
        TypeSerializer<std::string>::deserialize("token", true, deser, auth.token);
        deser.deserializeComplexTypeEnd(name);
        return true;
    }
};

} } // namespace Tarvo::Remoting

namespace CalculatorExample {

/// The service interface: type id "Calculator", one object "calc".
class Calculator: public Tarvo::Remoting::RemoteObject
{
public:
    static constexpr const char* TYPE_ID = "Calculator";
    static constexpr const char* OBJECT_ID = "calc";
    static constexpr const char* NAMESPACE = "http://example.com/calculator";

    explicit Calculator(const std::string& objectId = OBJECT_ID): RemoteObject(TYPE_ID, objectId) {}

    /// a + b, wrapping around on overflow.
    virtual int add(int a, int b) = 0;
    virtual std::string echoString(const std::string& s) = 0;
    virtual std::vector<char> echoBase64(const std::vector<char>& data) = 0;
    virtual Point echoStruct(const Point& p) = 0;
    virtual std::vector<int> echoInts(const std::vector<int>& values) = 0;
    /// a / b truncated toward zero; throws for b = 0 and for INT_MIN / -1.
    virtual int divide(int a, int b) = 0;
    /// greeting + ", " + auth.token; auth travels in the SOAP header.
    virtual std::string whoAmI(const Auth& auth, const std::string& greeting) = 0;

    /// Both ends qualify the elements of the calls in NAMESPACE.
    static void registerNameSpace()
    {
        Tarvo::Remoting::NameSpaceManager::instance().registerNameSpace(TYPE_ID, NAMESPACE);
    }
};

/// The names under which calls, parameters and results travel.
struct CalculatorMethods
{
    static const Tarvo::Remoting::MethodSignature& add()
    {
        static const Tarvo::Remoting::MethodSignature s{"add", {"a", "b"}};
        return s;
    }
    static const Tarvo::Remoting::MethodSignature& echoString()
    {
        static const Tarvo::Remoting::MethodSignature s{"echoString", {"s"}};
        return s;
    }
    static const Tarvo::Remoting::MethodSignature& echoBase64()
    {
        static const Tarvo::Remoting::MethodSignature s{"echoBase64", {"data"}};
        return s;
    }
    static const Tarvo::Remoting::MethodSignature& echoStruct()
    {
        static const Tarvo::Remoting::MethodSignature s{"echoStruct", {"p"}};
        return s;
    }
    static const Tarvo::Remoting::MethodSignature& echoInts()
    {
        static const Tarvo::Remoting::MethodSignature s{"echoInts", {"values"}};
        return s;
    }
    static const Tarvo::Remoting::MethodSignature& divide()
    {
        static const Tarvo::Remoting::MethodSignature s{"divide", {"a", "b"}};
        return s;
    }
    static const Tarvo::Remoting::MethodSignature& whoAmI()
    {
        static const Tarvo::Remoting::MethodSignature s{"whoAmI", {"auth", "greeting"}, {"auth"}};
        return s;
    }
};

/// The service as the server runs it.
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

/// Dispatches requests to a Calculator on the server.
class CalculatorSkeleton: public Tarvo::Remoting::Skeleton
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

/// Calls a remote Calculator; one call at a time per proxy.
class CalculatorProxy: public Tarvo::Remoting::Proxy
{
public:
    CalculatorProxy(const std::string& uri, const std::string& transportId):
        Proxy(uri, transportId, Calculator::TYPE_ID)
    {
    }

    CalculatorProxy(const std::string& uri, std::unique_ptr<Tarvo::Remoting::Transport> pTransport):
        Proxy(uri, std::move(pTransport), Calculator::TYPE_ID)
    {
    }

    int add(int a, int b) { return invoke<int>(CalculatorMethods::add(), a, b); }
    std::string echoString(const std::string& s) { return invoke<std::string>(CalculatorMethods::echoString(), s); }
    std::vector<char> echoBase64(const std::vector<char>& data)
    {
        return invoke<std::vector<char>>(CalculatorMethods::echoBase64(), data);
    }
    Point echoStruct(const Point& p) { return invoke<Point>(CalculatorMethods::echoStruct(), p); }
    std::vector<int> echoInts(const std::vector<int>& values)
    {
        return invoke<std::vector<int>>(CalculatorMethods::echoInts(), values);
    }
    int divide(int a, int b) { return invoke<int>(CalculatorMethods::divide(), a, b); }
    std::string whoAmI(const Auth& auth, const std::string& greeting)
    {
        return invoke<std::string>(CalculatorMethods::whoAmI(), auth, greeting);
    }
};

} // namespace CalculatorExample

#endif
