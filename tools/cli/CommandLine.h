#ifndef Tarvo_Tools_CommandLine_INCLUDED
#define Tarvo_Tools_CommandLine_INCLUDED

// What the command-line programs share on top of CLI11: integer options whose
// errors say what is wrong with the value, and usage errors that start with
// the program's name, say what is wrong, show the usage and exit with 2.

#include <CLI/CLI.hpp>

#include <charconv>
#include <iostream>
#include <string>
#include <system_error>

namespace Tarvo {
namespace Tools {

/// The exit status of every usage error.
constexpr int USAGE_ERROR = 2;

/// "NAME (Tarvo) VERSION", the first line of --version.
inline std::string versionLine(const std::string& program)
{
    return program + " (Tarvo) " + TARVO_VERSION;
}

/// Checks that an option's value is an integer from min to max. A value that
/// is no number fails with "'abc' is not a number", one out of range with
/// "70000 is not a port (0 to 65535)" where what is "a port".
inline CLI::Validator integerIn(long long min, long long max, const std::string& what)
{
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    return CLI::Validator(
        [min, max, what, range](std::string& text) -> std::string {
            long long value = 0;
            const char* first = text.data();
            const char* last = first + text.size();
            const std::from_chars_result result = std::from_chars(first, last, value);
            if (text.empty() || result.ptr != last || result.ec == std::errc::invalid_argument)
                return "'" + text + "' is not a number";
            if (result.ec == std::errc::result_out_of_range || value < min || value > max)
                return text + " is not " + what + " (" + range + ")";
            return std::string();
        },
        "INT " + range);
}

/// What is wrong, in the words of a user rather than of the parser.
inline std::string usageProblem(const CLI::ParseError& exc)
{
    const std::string message = exc.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&exc))
    {
        // "The following argument(s) was/were not expected: A B"
        const std::size_t colon = message.find(": ");
        std::string first = colon == std::string::npos ? message : message.substr(colon + 2);
        first = first.substr(0, first.find(' '));
        return (first.compare(0, 1, "-") == 0 ? "unknown option '" : "unexpected argument '") + first + "'";
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&exc))
    {
        // "--port: 1 required INT missing"
        const std::size_t colon = message.find(':');
        if (colon != std::string::npos && message.find(" required ") != std::string::npos)
            return message.substr(0, colon) + " needs a value";
    }
    if (message == "A subcommand is required") return "no command given";
    return message;
}

/// Writes "program: problem" and the usage to standard error and returns
/// USAGE_ERROR.
inline int usageError(const std::string& program, const std::string& problem, const std::string& usage)
{
    std::cerr << program << ": " << problem << "\n\n" << usage;
    return USAGE_ERROR;
}

/// Parses the command line; returns -1 to go on, or the exit status: 0 after
/// --help or --version (printed on standard output), USAGE_ERROR after a
/// usage error.
inline int parse(CLI::App& app, const std::string& program, int argc, char** argv)
{
    try
    {
        app.parse(argc, argv);
        return -1;
    }
    catch (const CLI::CallForHelp&)
    {
        std::cout << app.help();
    }
    catch (const CLI::CallForAllHelp&)
    {
        std::cout << app.help("", CLI::AppFormatMode::All);
    }
    catch (const CLI::CallForVersion&)
    {
        std::cout << app.version() << std::endl;
    }
    catch (const CLI::ParseError& exc)
    {
        return usageError(program, usageProblem(exc), app.help());
    }
    return 0;
}

} } // namespace Tarvo::Tools

#endif
