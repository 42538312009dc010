#ifndef Tarvo_Remoting_MethodSignature_INCLUDED
#define Tarvo_Remoting_MethodSignature_INCLUDED

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Tarvo {
namespace Remoting {

/// The names under which a method travels, shared by its Skeleton and its
/// Proxy so that both ends agree:
///
///     const MethodSignature ADD{"add", {"a", "b"}};
///     const MethodSignature WHO_AM_I{"whoAmI", {"auth", "greeting"}, {"auth"}};
///     const MethodSignature LOG{"log", {"text"}, {}, MethodSignature::RESULT, true};  // one-way
///
/// The request element bears the method name, the reply element the method
/// name followed by REPLY_SUFFIX; the return value travels under result.
struct MethodSignature
{
    static constexpr const char* RESULT = "return";
    static constexpr const char* REPLY_SUFFIX = "Response";

    MethodSignature(std::string name, std::vector<std::string> parameters, std::vector<std::string> headers = {},
                    std::string result = RESULT, bool oneWay = false):
        name(std::move(name)),
        parameters(std::move(parameters)),
        headers(std::move(headers)),
        result(std::move(result)),
        oneWay(oneWay)
    {
    }

    std::string name;                     ///< method name
    std::vector<std::string> parameters;  ///< one name per parameter, in order
    std::vector<std::string> headers;     ///< the parameters that travel as headers (complex values, leading)
    std::string result;                   ///< name of the return value
    bool oneWay;                          ///< no reply is awaited (the method returns void)

    std::string replyName() const { return name + REPLY_SUFFIX; }

    /// Checks the signature against the parameters of a method: complex
    /// holds, for each in order, whether it is of a complex type (neither a
    /// simple type nor a vector). Throws InvalidArgumentException unless there
    /// is a name, one name per parameter, and every header is a complex
    /// parameter ahead of the others: transports carry headers in a block of
    /// their own before the body, closed when a header's element ends, so any
    /// other header would reach the object as another parameter or not at all.
    void check(std::initializer_list<bool> complex) const;
};

} } // namespace Tarvo::Remoting

#endif
