#ifndef Tarvo_Foundation_Exception_INCLUDED
#define Tarvo_Foundation_Exception_INCLUDED

#include "Tarvo/Config.h"
#include <exception>
#include <string>
#include <typeinfo>

namespace Tarvo {

/// The base of every exception the Tarvo libraries throw.
///
/// An exception carries a message, an optional code and an optional nested
/// exception (owned: copied with the exception, deleted with it). Subclasses
/// are declared with TARVO_DECLARE_EXCEPTION and defined with
/// TARVO_IMPLEMENT_EXCEPTION so that name(), className(), clone() and
/// rethrow() follow one pattern.
class Exception: public std::exception
{
public:
    Exception(const std::string& msg, int code = 0);
    /// The message becomes "msg: arg" (just msg when arg is empty).
    Exception(const std::string& msg, const std::string& arg, int code = 0);
    Exception(const std::string& msg, const Exception& nested, int code = 0);
    Exception(const Exception& exc);
    ~Exception() noexcept override;
    Exception& operator=(const Exception& exc);

    virtual const char* name() const noexcept;
    /// The readable, namespace-qualified name of the dynamic type, such as
    /// "Tarvo::SyntaxException".
    virtual const char* className() const noexcept;
    const char* what() const noexcept override;

    const Exception* nested() const noexcept { return _pNested; }
    const std::string& message() const noexcept { return _msg; }
    int code() const noexcept { return _code; }

    /// "name: message", or just the name when the message is empty.
    std::string displayText() const;

    virtual Exception* clone() const;
    virtual void rethrow() const;

    /// The demangled name of a type; the text stays valid for the life of the process.
    static const char* typeName(const std::type_info& type) noexcept;

protected:
    explicit Exception(int code = 0);
    void message(const std::string& msg) { _msg = msg; }
    void extendedMessage(const std::string& arg);

private:
    std::string _msg;
    Exception*  _pNested; // owned
    int         _code;
};

} // namespace Tarvo

#define TARVO_DECLARE_EXCEPTION_CODE(API, CLS, BASE, CODE)                          \
    class API CLS: public BASE                                                       \
    {                                                                                \
    public:                                                                          \
        CLS(int code = CODE);                                                        \
        CLS(const std::string& msg, int code = CODE);                                \
        CLS(const std::string& msg, const std::string& arg, int code = CODE);        \
        CLS(const std::string& msg, const Tarvo::Exception& exc, int code = CODE);   \
        CLS(const CLS& exc);                                                         \
        ~CLS() noexcept override;                                                    \
        CLS& operator=(const CLS& exc);                                              \
        const char* name() const noexcept override;                                  \
        const char* className() const noexcept override;                             \
        Tarvo::Exception* clone() const override;                                    \
        void rethrow() const override;                                               \
    };

#define TARVO_DECLARE_EXCEPTION(API, CLS, BASE) TARVO_DECLARE_EXCEPTION_CODE(API, CLS, BASE, 0)

#define TARVO_IMPLEMENT_EXCEPTION(CLS, BASE, NAME)                                            \
    CLS::CLS(int code): BASE(code) {}                                                         \
    CLS::CLS(const std::string& msg, int code): BASE(msg, code) {}                            \
    CLS::CLS(const std::string& msg, const std::string& arg, int code): BASE(msg, arg, code) {} \
    CLS::CLS(const std::string& msg, const Tarvo::Exception& exc, int code): BASE(msg, exc, code) {} \
    CLS::CLS(const CLS& exc): BASE(exc) {}                                                    \
    CLS::~CLS() noexcept {}                                                                   \
    CLS& CLS::operator=(const CLS& exc) { BASE::operator=(exc); return *this; }               \
    const char* CLS::name() const noexcept { return NAME; }                                   \
    const char* CLS::className() const noexcept { return typeName(typeid(*this)); }          \
    Tarvo::Exception* CLS::clone() const { return new CLS(*this); }                           \
    void CLS::rethrow() const { throw *this; }

// Symbols are visible by default; the macro keeps a slot for an export attribute.
#define Tarvo_API

namespace Tarvo {

TARVO_DECLARE_EXCEPTION(Tarvo_API, LogicException, Exception)
TARVO_DECLARE_EXCEPTION(Tarvo_API, AssertionViolationException, LogicException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, NullPointerException, LogicException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, BugcheckException, LogicException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, InvalidArgumentException, LogicException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, InvalidAccessException, LogicException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, RangeException, LogicException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, NotImplementedException, LogicException)

TARVO_DECLARE_EXCEPTION(Tarvo_API, RuntimeException, Exception)
TARVO_DECLARE_EXCEPTION(Tarvo_API, PoolOverflowException, RuntimeException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, NotFoundException, RuntimeException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, TimeoutException, RuntimeException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, DataException, RuntimeException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, DataFormatException, DataException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, SyntaxException, DataException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, IOException, RuntimeException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, FileException, IOException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, FileNotFoundException, FileException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, OpenFileException, FileException)
TARVO_DECLARE_EXCEPTION(Tarvo_API, UnknownURISchemeException, RuntimeException)

} // namespace Tarvo

#endif
