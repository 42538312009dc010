// Independent SOAP stacks against ours on 127.0.0.1: python3-zeep calls our
// listener from the calculator's WSDL, a gSOAP client (interop/gsoap) calls
// it too, and our client calls a standard SOAP 1.1 server written with
// Python's standard library (interop/soap_server.py). The tests skip when
// Debian's /usr/bin/python3 (or its zeep), or gSOAP at build time, is missing.

#include "CalculatorService.h"

#include "HTTPTestSupport.h"
#include "TestSupport.h"

#include "Tarvo/Net/HTTPRequest.h"
#include "Tarvo/Remoting/RemotingException.h"
#include "Tarvo/Remoting/Wrenlet/TransportFactory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn so that children run with the test's own environment.
extern char** environ;

using namespace CalculatorExample;
using Tarvo::Remoting::Wrenlet::TransportFactory;
using Tarvo::Remoting::Wrenlet::Test::CalculatorServer;
using Tarvo::Remoting::Wrenlet::Test::Reply;
using Tarvo::Remoting::Wrenlet::Test::exchange;
using Tarvo::Remoting::Wrenlet::Test::expectThrowWithMessage;

namespace fs = std::filesystem;

namespace {

const char* const PYTHON = "/usr/bin/python3";
const std::string INTEROP_DIR = TARVO_SOURCE_DIR "/Remoting/Wrenlet/tests/interop";
const std::string WSDL = TARVO_SHARED_DIR "/soap/Calculator.wsdl";

/// A child process with its standard input and output on pipes, run under
/// timeout(1) so that it cannot outlive a hung test.
class Child
{
public:
    explicit Child(std::vector<std::string> args)
    {
        // timeout sends SIGTERM after 60 seconds and SIGKILL 5 seconds later if the command is
        // still there. Its full path becomes argv[0], which is also the path that is spawned.
        args.insert(args.begin(), {"/usr/bin/timeout", "-k", "5", "60"});
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // Standard error shares the output pipe, so a Python traceback shows up in the failure
        // message, but a stray warning also breaks an exact comparison of the output.
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        // The child keeps only the duplicates on 0, 1 and 2. If it still held in[1], the write end
        // of its own input, it would never see end of file after closeInput().
        for (int fd: {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        // The pointers refer into the strings of args, which must not be changed or destroyed
        // before the spawn; the null pointer ends the list.
        std::vector<char*> argv;
        for (std::string& arg: args)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        const int rc = ::posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The parent keeps one end of each pipe. Its copy of out[1] had to be closed, or
        // readLine() would never reach the end of output.
        _in = in[1];
        _out = out[0];
        // posix_spawn reports failure through its return value, not errno. With -1 here, wait()
        // returns -1 and finish() therefore reports a non-zero status.
        if (rc != 0)
            _pid = -1;
    }

    ~Child()
    {
        closeInput();
        // False after finish(), which has already reaped the process, so no signal goes to a
        // process id that may since have been reused.
        if (_pid > 0)
        {
            ::kill(_pid, SIGTERM);
            wait();
        }
        ::close(_out);
    }

    /// The next line of output, waiting at most timeoutMs; false at the end or on timeout.
    bool readLine(std::string& line, int timeoutMs = 30000)
    {
        while (true)
        {
            // The buffer is searched before polling, since one read can bring several lines. After
            // a chunk "a\nb\n" the first call returns "a" and the next returns "b" without
            // touching the pipe.
            const std::string::size_type nl = _buffer.find('\n');
            if (nl != std::string::npos)
            {
                line = _buffer.substr(0, nl);
                _buffer.erase(0, nl + 1);
                return true;
            }
            pollfd fd{_out, POLLIN, 0};
            // The limit applies to each poll, so a line that arrives in pieces gets a new wait for
            // each piece.
            if (::poll(&fd, 1, timeoutMs) <= 0)
                return false;
            char chunk[4096];
            const ssize_t n = ::read(_out, chunk, sizeof(chunk));
            if (n <= 0)
                return false;
            _buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    /// Everything up to the end of output, then the exit status.
    int finish(std::string& output)
    {
        // Closed first so that a child reading its input until end of file can exit; otherwise the
        // loop below would wait for output that never ends.
        closeInput();
        std::string line;
        while (readLine(line))
            output += line + "\n";
        return wait();
    }

    void closeInput()
    {
        // Both finish() and the destructor come through here. The -1 marks the descriptor as
        // closed, so a second call can't close an unrelated file that got the same number.
        if (_in >= 0)
            ::close(_in);
        _in = -1;
    }

private:
    int wait()
    {
        int status = 0;
        if (_pid <= 0 || ::waitpid(_pid, &status, 0) != _pid)
            return -1;
        _pid = -1;
        // Signals are mapped as a shell does: exit code 3 gives 3, while death by SIGTERM (15)
        // gives 128 + 15 = 143.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Positive only while there is a child to reap; -1 before the spawn, after a failed one and
    // after wait().
    pid_t _pid = -1;
    int _in = -1;
    int _out = -1;
    std::string _buffer;
};

bool pythonHas(const std::string& module)
{
    if (::access(PYTHON, X_OK) != 0)
        return false;
    // The import runs in a separate interpreter, whose exit status is 0 only if the module loads.
    // The output is drained but ignored.
    Child probe({PYTHON, "-c", "import " + module});
    std::string output;
    return probe.finish(output) == 0;
}

/// What zeep_client.py prints when every call is right.
std::string zeepLines(bool standardFaults)
{
    // Compared character for character, so the order and spelling must match what the script
    // prints. The doubled backslashes stand for single ones in the output: the script shows
    // non-ASCII characters as escapes. The sum 2147483647 + 1 is expected to wrap around, and -7 /
    // 2 to truncate toward zero.
    std::string lines =
        "add(2, 3) = 5\n"
        "add(2147483647, 1) = -2147483648\n"
        "echoString = 'a <b> & \"c\" ]]> caf\\xe9 \\U0001f642  ' same: True\n"
        "echoBase64 same: True\n"
        "echoStruct = -3 4 'origin <&>'\n"
        "echoInts = [1, -2, 2147483647]\n"
        "divide(-7, 2) = -3\n"
        "whoAmI = 'hello, t0k'\n";
    if (standardFaults)
    {
        lines += "divide(1, 0) fault: soap:Server 'Invalid argument: Division by zero'\n"
                 "add(2) fault: soap:Client 'Missing parameter: b'\n";
    }
    return lines;
}

class ZeepTest: public testing::TestWithParam<bool>
{
protected:
    // Skipping in SetUp() keeps the test body from running. The test parameter is the fault
    // placement, true for standard faults, and is passed on as faultInBody.
    void SetUp() override
    {
        if (!pythonHas("zeep"))
            GTEST_SKIP() << PYTHON << " without zeep (Debian package python3-zeep)";
        if (!fs::exists(WSDL))
            GTEST_SKIP() << WSDL << " is missing";
    }
};

TEST_P(ZeepTest, CallsEveryOperationFromTheWsdl)
{
    const bool standardFaults = GetParam();
    // No WSDL directory is given: the script reads the WSDL from disk and gets the server's
    // address as a separate argument.
    CalculatorServer server(true, std::string(), nullptr, standardFaults);
    Child zeep({PYTHON, INTEROP_DIR + "/zeep_client.py", WSDL, server.url(), standardFaults ? "standard" : "default"});
    std::string output;
    EXPECT_EQ(0, zeep.finish(output)) << output;
    EXPECT_EQ(zeepLines(standardFaults), output);
}

TEST_P(ZeepTest, ReadsTheWsdlFromOurServer)
{
    // The listener's WSDL directory holds calc.wsdl, naming where it listens.
    std::string pattern = (fs::temp_directory_path() / "wrenlet-zeep-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(&pattern[0]));
    // Taken only now because mkdtemp() replaces the XXXXXX in pattern with the name it created.
    const fs::path dir = pattern;
    Tarvo::Net::HTTPServerParams::Ptr pParams(new Tarvo::Net::HTTPServerParams);
    {
        // The server starts before calc.wsdl exists, since its port has to be known to write the
        // address into that file. The inner block ends the server before the directory is removed.
        CalculatorServer server(true, dir.string(), pParams, GetParam());
        std::ifstream in(WSDL);
        std::stringstream text;
        text << in.rdbuf();
        std::string wsdl = text.str();
        const std::string fixed = "http://127.0.0.1:8080/soap/Calculator/calc";
        ASSERT_NE(std::string::npos, wsdl.find(fixed));
        wsdl.replace(wsdl.find(fixed), fixed.size(), server.url());
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the script asks for it.
        std::ofstream(dir / "calc.wsdl") << wsdl;

        Child zeep({PYTHON, INTEROP_DIR + "/zeep_client.py", server.url() + "?wsdl", "-",
                    GetParam() ? "standard" : "default"});
        std::string output;
        EXPECT_EQ(0, zeep.finish(output)) << output;
        EXPECT_EQ(zeepLines(GetParam()), output);
    }
    fs::remove_all(dir);
}

// Runs each ZeepTest twice, with false and true; the generator turns the value into a readable
// suffix, as in FaultPlacement/ZeepTest.ReadsTheWsdlFromOurServer/StandardFaults.
INSTANTIATE_TEST_SUITE_P(FaultPlacement, ZeepTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "StandardFaults" : "DefaultFaults");
                         });

TEST(ZeepRequestTest, DefaultPlacementPutsTheFaultInEnvelope)
{
    // The request as zeep writes it; with the default placement zeep cannot
    // read the fault, so the raw reply is what we check.
    CalculatorServer server(true);
    const std::string request =
        "<?xml version='1.0' encoding='utf-8'?>\n"
        "<soap-env:Envelope xmlns:soap-env=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap-env:Body>"
        "<ns0:divide xmlns:ns0=\"http://example.com/calculator\"><ns0:a>1</ns0:a><ns0:b>0</ns0:b></ns0:divide>"
        "</soap-env:Body></soap-env:Envelope>";
    Reply reply = exchange(server.port(), Tarvo::Net::HTTPRequest::HTTP_POST, "/soap/Calculator/calc", request,
                           Tarvo::Net::HTTPMessage::HTTP_1_1,
                           {{"SOAPAction", "\"http://example.com/calculator/divide\""},
                            {"Content-Type", "text/xml; charset=utf-8"}});
    EXPECT_EQ(Tarvo::Net::HTTPResponse::HTTP_OK, reply.header.getStatus());
    EXPECT_EQ(Tarvo::Remoting::Wrenlet::Test::envelope("<soap:Fault><faultcode>soap:Server</faultcode>"
                                                       "<faultstring>Invalid argument: Division by zero</faultstring>"
                                                       "</soap:Fault>"),
              reply.body);
}

#ifdef TARVO_GSOAP_CLIENT
const char* const GSOAP_CLIENT = TARVO_GSOAP_CLIENT;
#else
// A null pointer keeps the test compiled in builds without gSOAP, where it reports itself as
// skipped.
const char* const GSOAP_CLIENT = nullptr;
#endif

// gSOAP, a client from generated code, sees standard faults as faults with
// their codes; the default form (in Envelope, status 200) it cannot read.
TEST(GSoapClientTest, SeesStandardFaultsAsFaults)
{
    if (!GSOAP_CLIENT)
        GTEST_SKIP() << "built without gSOAP (Debian gsoap, libgsoap-dev)";
    // Both cases expect the same three calls and differ only in fault placement. The fault for
    // multiply shows that an unknown method is blamed on the client, a division by zero on the
    // server.
    const struct { bool standardFaults; const char* lines; } cases[] = {
        {true, "add(2, 3) = 5\n"
               "divide(1, 0) fault: SOAP-ENV:Server 'Invalid argument: Division by zero'\n"
               "multiply(2, 3) fault: SOAP-ENV:Client 'Remoting exception: Unknown method: multiply'\n"},
        {false, "add(2, 3) = 5\n"
                "divide(1, 0): not a fault, gSOAP error 3\n"
                "multiply(2, 3): not a fault, gSOAP error 3\n"},
    };
    for (const auto& c: cases)
    {
        SCOPED_TRACE(c.standardFaults);
        // Fault placement is fixed at construction, so each case gets its own server on its own
        // port.
        CalculatorServer server(true, std::string(), nullptr, c.standardFaults);
        Child client({GSOAP_CLIENT, server.url()});
        std::string output;
        EXPECT_EQ(0, client.finish(output)) << output;
        EXPECT_EQ(c.lines, output);
    }
}

class StandardServerTest: public testing::Test
{
protected:
    void SetUp() override
    {
        if (::access(PYTHON, X_OK) != 0)
            GTEST_SKIP() << PYTHON << " is missing";
        _pServer.reset(new Child({PYTHON, INTEROP_DIR + "/soap_server.py"}));
        std::string line;
        // The script's first line doubles as the ready signal: nothing connects before it has
        // arrived.
        ASSERT_TRUE(_pServer->readLine(line)) << "the server did not start";
        ASSERT_EQ(0u, line.find("listening on ")) << line;
        // "listening on " is 13 characters long, so "listening on 40123" leaves "40123" as the
        // port.
        _url = "http://127.0.0.1:" + line.substr(13) + "/soap/Calculator/calc";
        Calculator::registerNameSpace();
        TransportFactory::registerFactory(true, true);
    }

    void TearDown() override
    {
        // TearDown() also runs after a skip in SetUp(), when there is neither a server nor a
        // registered factory.
        if (_pServer)
        {
            TransportFactory::unregisterFactory();
            std::string output;
            // No signal is sent: closing the input is what tells the server to end, and it must
            // then exit with 0. One that stayed up would be ended by timeout with a non-zero
            // status.
            EXPECT_EQ(0, _pServer->finish(output)) << output;
        }
    }

    std::unique_ptr<Child> _pServer;
    std::string _url;
};

TEST_F(StandardServerTest, OurClientGetsEveryResultAndTheFault)
{
    CalculatorProxy calc(_url, "soap");
    EXPECT_EQ(5, calc.add(2, 3));
    EXPECT_EQ(INT_MIN, calc.add(INT_MAX, 1));
    // Covers outer spaces, markup characters and a two-byte UTF-8 sequence, which must all come
    // back unchanged.
    for (const std::string& s: {std::string(" a <b> & \"c\" "), std::string("caf\xC3\xA9")})
        EXPECT_EQ(s, calc.echoString(s));
    // 200 bytes encode to 67 groups of 4, or 268 characters. The value 0xFE has its high bit set,
    // which also exercises bytes that are negative where char is signed.
    const std::vector<char> bytes(200, '\xFE');  // more than one line of base64
    EXPECT_EQ(bytes, calc.echoBase64(bytes));
    const Point p{-3, 4, "origin"};
    EXPECT_EQ(p, calc.echoStruct(p));
    EXPECT_EQ(std::vector<int>({1, -2, INT_MAX}), calc.echoInts({1, -2, INT_MAX}));
    // Truncation toward zero as in C++; Python's own floor division would give -4.
    EXPECT_EQ(-3, calc.divide(-7, 2));
    EXPECT_EQ("hello, t0k", calc.whoAmI(Auth{"t0k"}, "hello"));
    // Fault inside Body with status 500: a RemoteException with the faultstring.
    expectThrowWithMessage<Tarvo::Remoting::RemoteException>([&] { calc.divide(1, 0); }, "Division by zero");
    // The exchange went well: the connection serves the next call.
    EXPECT_EQ(7, calc.add(3, 4));
}

} // namespace
