/*
 * Turns a failed check into an exception, or into text in a caller's buffer, with a message that
 * names the source position. The throwing functions share one message builder and differ in the
 * exception type they raise; none of them returns.
 */
#include "Tarvo/Bugcheck.h"

#include "Tarvo/Exception.h"

#include <string>

namespace Tarvo {

namespace {

std::string placeText(const char* text, const char* file, int line)
{
    std::string msg(text ? text : "");
    msg += " [in file \"";
    msg += file ? file : "";
    msg += "\", line ";
    msg += std::to_string(line);
    msg += "]";
    return msg;
}

} // namespace

void Bugcheck::assertion(const char* cond, const char* file, int line)
{
    throw AssertionViolationException(placeText(cond, file, line));
}

void Bugcheck::nullPointer(const char* ptr, const char* file, int line)
{
    throw NullPointerException(placeText(ptr, file, line));
}

void Bugcheck::bugcheck(const char* msg, const char* file, int line)
{
    throw BugcheckException(placeText(msg, file, line));
}

const char* Bugcheck::what(const char* msg, const char* file, int line, char* buffer, unsigned size)
{
    // A size of 0 must be refused here: size - 1 below is unsigned and would wrap to a huge limit.
    if (!buffer || size == 0)
        return "";
    std::string text = placeText(msg, file, line);
    // One byte stays free for the terminator, so a size of 8 keeps at most 7 characters.
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    text.copy(buffer, n);
    buffer[n] = '\0';
    return buffer;
}

} // namespace Tarvo
