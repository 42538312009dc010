#ifndef Tarvo_Remoting_TypeSerializer_INCLUDED
#define Tarvo_Remoting_TypeSerializer_INCLUDED

#include "Tarvo/Remoting/Deserializer.h"
#include "Tarvo/Remoting/Serializer.h"

#include <string>
#include <type_traits>
#include <vector>

namespace Tarvo {
namespace Remoting {

/// How a value of type T is written and read. Skeleton and Proxy use it for
/// every parameter and return value.
///
/// The simple types of Serializer and Deserializer and std::vector of any
/// supported type are built in. An application adds its structures by
/// specializing the template in this namespace, usually as a complex value:
///
///     template <>
///     struct TypeSerializer<Point>
///     {
///         static void serialize(const std::string& name, const Point& p, Serializer& ser)
///         {
///             ser.serializeComplexTypeStart(name);
///             TypeSerializer<int>::serialize("x", p.x, ser);
///             TypeSerializer<int>::serialize("y", p.y, ser);
///             ser.serializeComplexTypeEnd(name);
///         }
///         static bool deserialize(const std::string& name, bool mandatory, Deserializer& deser, Point& p)
///         {
///             if (!deser.deserializeComplexTypeStart(name, mandatory)) return false;
///             TypeSerializer<int>::deserialize("x", true, deser, p.x);
///             TypeSerializer<int>::deserialize("y", true, deser, p.y);
///             deser.deserializeComplexTypeEnd(name);
///             return true;
///         }
///     };
///
/// deserialize returns whether the value was present; the deserializer throws
/// MissingParamException for an absent mandatory value.
template <class T, class Enable = void>
struct TypeSerializer;

namespace Impl {

template <class T>
struct IsSimpleType: std::integral_constant<bool,
    std::is_same<T, signed char>::value || std::is_same<T, unsigned char>::value ||
    std::is_same<T, short>::value || std::is_same<T, unsigned short>::value ||
    std::is_same<T, int>::value || std::is_same<T, unsigned int>::value ||
    std::is_same<T, long>::value || std::is_same<T, unsigned long>::value ||
    std::is_same<T, long long>::value || std::is_same<T, unsigned long long>::value ||
    std::is_same<T, float>::value || std::is_same<T, double>::value ||
    std::is_same<T, bool>::value || std::is_same<T, char>::value ||
    std::is_same<T, std::string>::value || std::is_same<T, std::vector<char>>::value>
{
};

template <class T>
struct IsVector: std::false_type
{
};

template <class T, class Alloc>
struct IsVector<std::vector<T, Alloc>>: std::true_type
{
};

/// A structure of its own, written with serializeComplexTypeStart/End.
template <class T>
using IsComplexType = std::negation<std::disjunction<IsSimpleType<typename std::decay<T>::type>,
                                                     IsVector<typename std::decay<T>::type>>>;

} // namespace Impl

/// The simple types: passed straight to the serializer and deserializer.
template <class T>
struct TypeSerializer<T, typename std::enable_if<Impl::IsSimpleType<T>::value>::type>
{
    static void serialize(const std::string& name, const T& value, Serializer& ser)
    {
        ser.serialize(name, value);
    }

    static bool deserialize(const std::string& name, bool mandatory, Deserializer& deser, T& value)
    {
        return deser.deserialize(name, mandatory, value);
    }
};

/// A vector travels as a run of elements that all bear the vector's name.
/// An empty vector may leave no trace in a message, so an absent vector is
/// no error even where the parameter is mandatory: it reads as an empty
/// vector (deserialize then returns false). Vectors of vectors need a format
/// that marks where a vector begins; in a plain run of elements they merge.
template <class T, class Alloc>
struct TypeSerializer<std::vector<T, Alloc>, typename std::enable_if<!std::is_same<T, char>::value>::type>
{
    static void serialize(const std::string& name, const std::vector<T, Alloc>& value, Serializer& ser)
    {
        ser.serializeVectorBegin(name, static_cast<unsigned>(value.size()));
        for (const T& element: value)
            TypeSerializer<T>::serialize(name, element, ser);
        ser.serializeVectorEnd(name);
    }

    static bool deserialize(const std::string& name, bool /*mandatory*/, Deserializer& deser, std::vector<T, Alloc>& value)
    {
        value.clear();
        unsigned size = 0;  // a hint from the message: not trusted for reserving
        const bool found = deser.deserializeVectorBegin(name, false, size);
        if (found)
        {
            T element{};
            while (TypeSerializer<T>::deserialize(name, false, deser, element))
            {
                value.push_back(std::move(element));
                element = T{};
            }
            deser.deserializeVectorEnd(name);
        }
        return found;
    }
};

} } // namespace Tarvo::Remoting

#endif
