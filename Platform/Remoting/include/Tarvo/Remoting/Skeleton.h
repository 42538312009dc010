#ifndef Tarvo_Remoting_Skeleton_INCLUDED
#define Tarvo_Remoting_Skeleton_INCLUDED

#include "Tarvo/AutoPtr.h"
#include "Tarvo/RefCountedObject.h"
#include "Tarvo/Remoting/Deserializer.h"
#include "Tarvo/Remoting/MethodSignature.h"
#include "Tarvo/Remoting/RemoteObject.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/Serializer.h"
#include "Tarvo/Remoting/TypeSerializer.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <initializer_list>
#include <utility>

namespace Tarvo {
namespace Remoting {

/// Dispatches requests for the objects of one service type by method name:
/// reads the parameters with the deserializer, calls the object, writes the
/// result with the serializer. The ORB drives one request as:
///
///     auto call = skeleton.createCall(name);  // after detectRequestName()
///     call->prepare(deserializer);             // before deserializeRequestStart()
///     call->deserializeParameters(deserializer);
///     call->execute(object);                   // after deserializeRequestEnd()
///     call->serializeResult(serializer);       // between serializeReplyStart() and End()
///
/// A service's skeleton names its methods once, in its constructor:
///
///     class CalculatorSkeleton: public Skeleton
///     {
///     public:
///         CalculatorSkeleton()
///         {
///             addMethod({"add", {"a", "b"}}, &Calculator::add);
///             addMethod({"whoAmI", {"auth", "greeting"}, {"auth"}}, &Calculator::whoAmI);
///         }
///     };
///
/// The method table is fixed after construction, so one skeleton serves
/// concurrent requests; each request has its own Call.
class Skeleton: public Tarvo::RefCountedObject
{
public:
    using Ptr = Tarvo::AutoPtr<Skeleton>;

    /// One request in progress: holds its parameters and its result. It
    /// refers to the skeleton's table, so the skeleton must outlive it.
    class Call
    {
    public:
        explicit Call(const MethodSignature& signature);
        virtual ~Call();

        const MethodSignature& signature() const { return _signature; }

        /// Announces the header parameters to the deserializer (property
        /// Serializer::PROP_HEADER); runs before the request start is read.
        virtual void prepare(Deserializer& deserializer);
        virtual void deserializeParameters(Deserializer& deserializer) = 0;
        virtual void execute(RemoteObject& object) = 0;
        virtual void serializeResult(Serializer& serializer) = 0;

    private:
        const MethodSignature& _signature;
    };

    Skeleton();

    /// A new call of the method name. Throws RemotingException
    /// "Unknown method" when the skeleton has no such method.
    virtual std::unique_ptr<Call> createCall(const std::string& name) const;

    bool hasMethod(const std::string& name) const;

protected:
    ~Skeleton() override;

    /// Makes signature.name call method on objects of type Object (a
    /// subclass of RemoteObject). signature names every parameter.
    /// Parameters are taken by value or const reference: nothing travels
    /// back through a parameter. A signature that does not fit the method
    /// (MethodSignature::check()) throws InvalidArgumentException.
    template <class Object, class R, class... Args>
    void addMethod(const MethodSignature& signature, R (Object::*method)(Args...));

    template <class Object, class R, class... Args>
    void addMethod(const MethodSignature& signature, R (Object::*method)(Args...) const);

private:
    class MethodEntry
    {
    public:
        explicit MethodEntry(const MethodSignature& signature): _signature(signature) {}
        virtual ~MethodEntry() = default;
        virtual std::unique_ptr<Call> createCall() const = 0;

    protected:
        MethodSignature _signature;
    };

    template <class Object, class Method, class R, class... Args>
    class MemberMethodEntry;

    /// complex holds, for each parameter in order, whether it is of a complex type.
    void add(std::unique_ptr<MethodEntry> pEntry, const MethodSignature& signature, std::initializer_list<bool> complex);

    std::map<std::string, std::unique_ptr<MethodEntry>> _methods;
};


//
// inlines
//

template <class Object, class Method, class R, class... Args>
class Skeleton::MemberMethodEntry: public Skeleton::MethodEntry
{
public:
    MemberMethodEntry(const MethodSignature& signature, Method method):
        MethodEntry(signature), _method(method)
    {
    }

    template <class A>
    using IsOutParameter = std::conjunction<std::is_reference<A>,
                                            std::negation<std::is_const<typename std::remove_reference<A>::type>>>;
    static_assert(!std::disjunction<IsOutParameter<Args>...>::value,
                  "remote method parameters are taken by value or const reference");

    std::unique_ptr<Call> createCall() const override
    {
        return std::unique_ptr<Call>(new MemberCall(_signature, _method));
    }

private:
    using Arguments = std::tuple<typename std::decay<Args>::type...>;
    using Result = typename std::conditional<std::is_void<R>::value, int, typename std::decay<R>::type>::type;

    class MemberCall: public Call
    {
    public:
        MemberCall(const MethodSignature& signature, Method method): Call(signature), _method(method) {}

        void deserializeParameters(Deserializer& deserializer) override
        {
            read(deserializer, std::index_sequence_for<Args...>());
        }

        void execute(RemoteObject& object) override
        {
            Object* pObject = dynamic_cast<Object*>(&object);
            if (!pObject)
                throw RemotingException("Object does not implement the method", signature().name);
            run(*pObject, std::index_sequence_for<Args...>());
        }

        void serializeResult(Serializer& serializer) override
        {
            if constexpr (!std::is_void<R>::value)
                TypeSerializer<Result>::serialize(signature().result, _result, serializer);
            else
                (void) serializer;
        }

    private:
        template <std::size_t... I>
        void read(Deserializer& deserializer, std::index_sequence<I...>)
        {
            (void) deserializer;
            (TypeSerializer<typename std::tuple_element<I, Arguments>::type>::deserialize(
                signature().parameters[I], true, deserializer, std::get<I>(_arguments)), ...);
        }

        template <std::size_t... I>
        void run(Object& object, std::index_sequence<I...>)
        {
            if constexpr (std::is_void<R>::value)
                (object.*_method)(std::get<I>(_arguments)...);
            else
                _result = (object.*_method)(std::get<I>(_arguments)...);
        }

        Method _method;
        Arguments _arguments{};
        Result _result{};
    };

    Method _method;
};


template <class Object, class R, class... Args>
void Skeleton::addMethod(const MethodSignature& signature, R (Object::*method)(Args...))
{
    static_assert(std::is_base_of<RemoteObject, Object>::value, "a remote method belongs to a RemoteObject");
    using Entry = MemberMethodEntry<Object, R (Object::*)(Args...), R, Args...>;
    add(std::unique_ptr<MethodEntry>(new Entry(signature, method)), signature, {Impl::IsComplexType<Args>::value...});
}


template <class Object, class R, class... Args>
void Skeleton::addMethod(const MethodSignature& signature, R (Object::*method)(Args...) const)
{
    static_assert(std::is_base_of<RemoteObject, Object>::value, "a remote method belongs to a RemoteObject");
    using Entry = MemberMethodEntry<Object, R (Object::*)(Args...) const, R, Args...>;
    add(std::unique_ptr<MethodEntry>(new Entry(signature, method)), signature, {Impl::IsComplexType<Args>::value...});
}

} } // namespace Tarvo::Remoting

#endif
