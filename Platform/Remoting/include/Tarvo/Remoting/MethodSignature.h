#ifndef Tarvo_Remoting_MethodSignature_INCLUDED
#define Tarvo_Remoting_MethodSignature_INCLUDED

#include <string>
#include <vector>

namespace Tarvo {
namespace Remoting {

/// The names under which a method travels, shared by its Skeleton and its
/// Proxy so that both ends agree:
///
///     const MethodSignature ADD{"add", {"a", "b"}};
///     const MethodSignature WHO_AM_I{"whoAmI", {"auth", "greeting"}, {"auth"}};
///
/// The request element bears the method name, the reply element the method
/// name followed by REPLY_SUFFIX; the return value travels under result.
struct MethodSignature
{
    static constexpr const char* RESULT = "return";
    static constexpr const char* REPLY_SUFFIX = "Response";

    std::string name;                     ///< method name
    std::vector<std::string> parameters;  ///< one name per parameter, in order
    std::vector<std::string> headers;     ///< the parameters that travel as headers (complex values)
    std::string result = RESULT;          ///< name of the return value
    bool oneWay = false;                  ///< no reply is awaited (the method returns void)

    std::string replyName() const { return name + REPLY_SUFFIX; }
};

} } // namespace Tarvo::Remoting

#endif
