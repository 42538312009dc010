#ifndef Tarvo_Foundation_Bugcheck_INCLUDED
#define Tarvo_Foundation_Bugcheck_INCLUDED

namespace Tarvo {

/// Internal consistency checks. A failed check throws, never aborts, so that
/// no input can end the process even where an invariant guards it.
class Bugcheck
{
public:
    /// Throws AssertionViolationException with "cond [in file \"file\", line n]".
    [[noreturn]] static void assertion(const char* cond, const char* file, int line);
    /// Throws NullPointerException with "ptr [in file \"file\", line n]".
    [[noreturn]] static void nullPointer(const char* ptr, const char* file, int line);
    /// Throws BugcheckException naming the place.
    [[noreturn]] static void bugcheck(const char* msg, const char* file, int line);

    /// The message text of a failed check, as the exceptions carry it.
    static const char* what(const char* msg, const char* file, int line, char* buffer, unsigned size);
};

} // namespace Tarvo

#define tarvo_assert(cond) \
    do { if (!(cond)) Tarvo::Bugcheck::assertion(#cond, __FILE__, __LINE__); } while (false)

#define tarvo_check_ptr(ptr) \
    do { if (!(ptr)) Tarvo::Bugcheck::nullPointer(#ptr, __FILE__, __LINE__); } while (false)

#define tarvo_bugcheck_msg(msg) Tarvo::Bugcheck::bugcheck(msg, __FILE__, __LINE__)

#if defined(NDEBUG)
#define tarvo_assert_dbg(cond) do { } while (false)
#else
#define tarvo_assert_dbg(cond) tarvo_assert(cond)
#endif

#endif
