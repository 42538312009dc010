// calculator-client URL: calls every operation of the calculator service
// through our SOAP transport, prints each call and its result, and checks it.
// Each connect, read and write may take --timeout seconds (60 by default).
// Exit status: 0 when every result is right, 1 otherwise (a wrong result, a
// failed call), 2 on a usage error.

#include "CalculatorService.h"

#include "Tarvo/Exception.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/Wrenlet/TransportFactory.h"

#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace CalculatorExample;

// Puts s in double quotes with a backslash before each quote or backslash inside it, so a"b prints
// as "a\"b". Other bytes, UTF-8 sequences included, pass through unchanged.
std::string quoted(const std::string& s)
{
    std::string text = "\"";
    for (char c: s)
    {
        if (c == '"' || c == '\\')
            text += '\\';
        text += c;
    }
    return text + "\"";
}

// The text overloads stand before Report because its templates call text() unqualified, and
// argument-dependent lookup would not find later overloads in this unnamed namespace for these
// types.
std::string text(int value) { return std::to_string(value); }
std::string text(const std::string& value) { return quoted(value); }

std::string text(const std::vector<char>& bytes)
{
    std::string out = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        char hex[4];
        // The cast keeps a byte such as FE from being sign-extended where char is signed, which
        // would print more than two digits. Two digits and the null fit in hex.
        std::snprintf(hex, sizeof(hex), "%02X", static_cast<unsigned char>(bytes[i]));
        out += (i ? " " : "") + std::string(hex);
    }
    return out + "]";
}

std::string text(const std::vector<int>& values)
{
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? ", " : "") + std::to_string(values[i]);
    return out + "]";
}

std::string text(const Point& p)
{
    return "Point{x=" + text(p.x) + ", y=" + text(p.y) + ", label=" + text(p.label) + "}";
}

// For two Points this plain function wins over the template below, since overload resolution
// prefers a non-template on an equal match.
bool same(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y && a.label == b.label; }
template <class T> bool same(const T& a, const T& b) { return a == b; }

/// Prints "call = result" and whether the result is the expected one.
class Report
{
public:
    // T is deduced from both actual and expected, so they must have the same type; a string
    // literal as the expected value of a std::string result would not compile.
    template <class T>
    void result(const std::string& call, const T& actual, const T& expected)
    {
        std::cout << call << " = " << text(actual) << std::endl;
        if (!same(actual, expected))
        {
            std::cout << "  wrong, expected " << text(expected) << std::endl;
            // Goes from true to false and never back, so one wrong result decides the exit status
            // whatever follows.
            _ok = false;
        }
    }

    // Runs f and counts a normal return as the failure. A RemoteException is the expected outcome
    // and its message is printed but not compared; an exception of another type leaves this
    // method.
    template <class F>
    void fault(const std::string& call, F f)
    {
        try
        {
            f();
            std::cout << call << ": no fault" << std::endl;
            _ok = false;
        }
        catch (const Tarvo::Remoting::RemoteException& exc)
        {
            std::cout << call << " -> fault: " << exc.message() << std::endl;
        }
    }

    bool ok() const { return _ok; }

private:
    bool _ok = true;
};

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Calls every operation of the calculator service at URL", "calculator-client"};
    app.set_version_flag("--version", Tarvo::Tools::versionLine("calculator-client"));
    std::string url;
    bool plain = false;
    app.add_option("URL", url, "for example http://127.0.0.1:8080/soap/Calculator/calc")->required();
    app.add_flag("--plain", plain, "plain documents, for a server started with --plain");
    double timeout = 60;
    app.add_option("--timeout", timeout,
                   "seconds allowed for connecting and for each read and write (default 60, as the transport's)")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.001, 1e6));  // a bound keeps the milliseconds and the session's deadlines in range
    std::string negotiation = "none";
    app.add_option("--fastinfoset", negotiation,
                   "Fast Infoset: pessimistic (XML first, then FI once the server answers so) or optimistic "
                   "(FI first, XML after a 415); none by default")
        ->type_name("MODE")
        ->check(CLI::IsMember({"none", "pessimistic", "optimistic"}));
    // A negative status means carry on; otherwise it is the exit status to return at once.
    const int status = Tarvo::Tools::parse(app, "calculator-client", argc, argv);
    if (status >= 0)
        return status;

    try
    {
        Calculator::registerNameSpace();
        // Adding 0.5 before the cast rounds to the nearest millisecond: 2.0006 seconds gives
        // 2001.1 and so 2001, and the smallest accepted value, 0.001, gives 1.
        Tarvo::Remoting::Wrenlet::TransportFactory::registerFactory(
            !plain, true, std::chrono::milliseconds(static_cast<long long>(timeout * 1000 + 0.5)),
            Tarvo::Remoting::Wrenlet::Transport::parseContentNegotiation(negotiation));
        CalculatorProxy calc(url, "soap");
        Report report;

        report.result("add(2, 3)", calc.add(2, 3), 5);
        // The sum wraps to the smallest int. It is written as -2147483647 - 1 because 2147483648
        // does not fit in an int, and the wider type would break the deduction of T.
        report.result("add(2147483647, 1)", calc.add(2147483647, 1), -2147483647 - 1);
        // Mixes markup characters, quotes and a two-byte UTF-8 character, so both escaping and
        // encoding must survive the round trip.
        const std::string s = "<b>caf\xC3\xA9</b> & \"friends\"";
        report.result("echoString(" + text(s) + ")", calc.echoString(s), s);
        // Includes a zero byte and bytes above 7F, which a text-based path could cut short or
        // alter.
        const std::vector<char> bytes{'\x00', '\x01', '\xFE', '\xFF'};
        report.result("echoBase64(" + text(bytes) + ")", calc.echoBase64(bytes), bytes);
        const Point p{3, -4, "corner"};
        report.result("echoStruct(" + text(p) + ")", calc.echoStruct(p), p);
        const std::vector<int> values{1, 2, 3};
        report.result("echoInts(" + text(values) + ")", calc.echoInts(values), values);
        // Integer division truncates 3.5 to 3.
        report.result("divide(7, 2)", calc.divide(7, 2), 3);
        // The implementation throws for b = 0, and the exception must reach this side as a
        // RemoteException.
        report.fault("divide(1, 0)", [&] { calc.divide(1, 0); });
        report.result("whoAmI(auth{token=\"demo-token\"}, \"hello\")", calc.whoAmI(Auth{"demo-token"}, "hello"),
                      std::string("hello, demo-token"));

        Tarvo::Remoting::Wrenlet::TransportFactory::unregisterFactory();
        return report.ok() ? 0 : 1;
    }
    catch (const Tarvo::Exception& exc)
    {
        // An exception here ends the run, so the operations after the failed call are not tried.
        std::cerr << "calculator-client: " << exc.displayText() << std::endl;
        return 1;
    }
}
