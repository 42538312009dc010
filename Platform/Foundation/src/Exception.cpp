/*
 * Implements the root of the exception hierarchy and, through a macro, the types below it. An
 * exception carries a message, a code and optionally a nested exception, which it owns as a
 * private copy made by clone(). what() returns name(), which leaves the message out; displayText()
 * is the call that joins the two.
 */
#include "Tarvo/Exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <typeinfo>

namespace Tarvo {

Exception::Exception(int code): _pNested(nullptr), _code(code)
{
}

Exception::Exception(const std::string& msg, int code): _msg(msg), _pNested(nullptr), _code(code)
{
}

// extendedMessage() joins the two texts: "Bad value" and "x" give "Bad value: x", while an empty
// `arg` adds nothing.
Exception::Exception(const std::string& msg, const std::string& arg, int code):
    _msg(msg), _pNested(nullptr), _code(code)
{
    extendedMessage(arg);
}

// Keeps a clone of `nested`, so the caller's object may be gone before this one; the destructor
// deletes the clone.
Exception::Exception(const std::string& msg, const Exception& nested, int code):
    _msg(msg), _pNested(nested.clone()), _code(code)
{
}

// The nested exception is cloned too, since two objects holding one pointer would both delete it.
Exception::Exception(const Exception& exc):
    std::exception(exc), _msg(exc._msg), _pNested(exc._pNested ? exc._pNested->clone() : nullptr), _code(exc._code)
{
}

Exception::~Exception() noexcept
{
    delete _pNested;
}

Exception& Exception::operator=(const Exception& exc)
{
    if (&exc != this)
    {
        // clone() may throw, so it runs while the old nested exception is still in place.
        Exception* pNewNested = exc._pNested ? exc._pNested->clone() : nullptr;
        delete _pNested;
        _msg = exc._msg;
        _pNested = pNewNested;
        _code = exc._code;
    }
    return *this;
}

const char* Exception::name() const noexcept
{
    return "Exception";
}

const char* Exception::className() const noexcept
{
    // typeid of a polymorphic object gives its dynamic type, so a derived exception reports its
    // own class from here.
    return typeName(typeid(*this));
}

const char* Exception::typeName(const std::type_info& type) noexcept
{
    // Demangled once per type and kept: className() hands out a plain pointer.
    static std::mutex mutex;
    // Map nodes do not move when others are added and nothing erases them, so a returned pointer
    // stays valid after the lock is released.
    static std::map<std::string, std::string> names;
    try
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = names.find(type.name());
        if (it == names.end())
        {
            int status = 0;
            char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
            std::string name(status == 0 && demangled ? demangled : type.name());
            // The demangler allocates with malloc(), so free() has to release the buffer; after a
            // failure it is null, which free() accepts.
            std::free(demangled);
            it = names.emplace(type.name(), name).first;
        }
        return it->second.c_str();
    }
    catch (...)
    {
        // Locking and allocation can throw, and leaving a noexcept function that way would end the
        // program; the raw name needs neither.
        return type.name();
    }
}

const char* Exception::what() const noexcept
{
    return name();
}

std::string Exception::displayText() const
{
    std::string text(name());
    if (!_msg.empty())
    {
        text.append(": ");
        text.append(_msg);
    }
    return text;
}

void Exception::extendedMessage(const std::string& arg)
{
    if (!arg.empty())
    {
        if (!_msg.empty())
            _msg.append(": ");
        _msg.append(arg);
    }
}

Exception* Exception::clone() const
{
    return new Exception(*this);
}

// Throws a copy typed as Exception, so a derived object reaching this version instead of an
// override would lose its own type.
void Exception::rethrow() const
{
    throw *this;
}

// The second argument is the base, which decides what a handler catches: FileNotFoundException
// also matches FileException, IOException, RuntimeException and Exception.
TARVO_IMPLEMENT_EXCEPTION(LogicException, Exception, "Logic exception")
TARVO_IMPLEMENT_EXCEPTION(AssertionViolationException, LogicException, "Assertion violation")
TARVO_IMPLEMENT_EXCEPTION(NullPointerException, LogicException, "Null pointer")
TARVO_IMPLEMENT_EXCEPTION(BugcheckException, LogicException, "Bugcheck")
TARVO_IMPLEMENT_EXCEPTION(InvalidArgumentException, LogicException, "Invalid argument")
TARVO_IMPLEMENT_EXCEPTION(InvalidAccessException, LogicException, "Invalid access")
TARVO_IMPLEMENT_EXCEPTION(RangeException, LogicException, "Out of range")
TARVO_IMPLEMENT_EXCEPTION(NotImplementedException, LogicException, "Not implemented")

TARVO_IMPLEMENT_EXCEPTION(RuntimeException, Exception, "Runtime exception")
TARVO_IMPLEMENT_EXCEPTION(PoolOverflowException, RuntimeException, "Pool overflow")
TARVO_IMPLEMENT_EXCEPTION(NotFoundException, RuntimeException, "Not found")
TARVO_IMPLEMENT_EXCEPTION(TimeoutException, RuntimeException, "Timeout")
TARVO_IMPLEMENT_EXCEPTION(DataException, RuntimeException, "Data error")
TARVO_IMPLEMENT_EXCEPTION(DataFormatException, DataException, "Bad data format")
TARVO_IMPLEMENT_EXCEPTION(SyntaxException, DataException, "Syntax error")
TARVO_IMPLEMENT_EXCEPTION(IOException, RuntimeException, "I/O error")
TARVO_IMPLEMENT_EXCEPTION(FileException, IOException, "File access error")
TARVO_IMPLEMENT_EXCEPTION(FileNotFoundException, FileException, "File not found")
TARVO_IMPLEMENT_EXCEPTION(OpenFileException, FileException, "Cannot open file")
TARVO_IMPLEMENT_EXCEPTION(UnknownURISchemeException, RuntimeException, "Unknown URI scheme")

} // namespace Tarvo
