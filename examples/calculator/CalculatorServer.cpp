// calculator-server: serves the calculator object "calc" over SOAP 1.1 (or
// the plain mode) at http://HOST:PORT/soap/Calculator/calc, with its WSDL, until
// SIGINT or SIGTERM. Exit status: 0 after a clean stop, 1 when it cannot serve
// (address in use, WSDL missing), 2 on a usage error.

#include "CalculatorService.h"

#include "Tarvo/Exception.h"
#include "Tarvo/Net/DNS.h"
#include "Tarvo/Net/HTTPServerParams.h"
#include "Tarvo/Net/ServerSocket.h"
#include "Tarvo/Net/SocketAddress.h"
#include "Tarvo/Remoting/ORB.h"
#include "Tarvo/Remoting/Wrenlet/Listener.h"
#include "Tarvo/XML/AttributesImpl.h"
#include "Tarvo/XML/InputSource.h"
#include "Tarvo/XML/SAXParser.h"
#include "Tarvo/XML/XMLFilterImpl.h"
#include "Tarvo/XML/XMLReader.h"
#include "Tarvo/XML/XMLWriter.h"

#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using namespace CalculatorExample;

/// Replaces the location of every soap:address on its way through.
class AddressFilter: public Tarvo::XML::XMLFilterImpl
{
public:
    // Events come from pParent; the location is copied, so the caller's string need not outlive
    // the filter.
    AddressFilter(Tarvo::XML::XMLReader* pParent, const std::string& location):
        XMLFilterImpl(pParent),
        _location(location)
    {
    }

    // Matches on namespace URI and local name, so the prefix the WSDL uses for the SOAP namespace
    // does not matter. Elements other than the address pass on unchanged.
    void startElement(const Tarvo::XML::XMLString& uri, const Tarvo::XML::XMLString& localName,
                      const Tarvo::XML::XMLString& qname, const Tarvo::XML::Attributes& attributes) override
    {
        static const std::string WSDL_SOAP = "http://schemas.xmlsoap.org/wsdl/soap/";
        if (uri != WSDL_SOAP || localName != "address")
            return XMLFilterImpl::startElement(uri, localName, qname, attributes);
        // The incoming attributes are const, so the change is made in a copy. An address without a
        // location attribute is forwarded as it is, with none added.
        Tarvo::XML::AttributesImpl changed(attributes);
        const int index = changed.getIndex(std::string(), "location");
        if (index >= 0)
            changed.setValue(index, _location);
        XMLFilterImpl::startElement(uri, localName, qname, changed);
    }

private:
    std::string _location;
};

/// Writes the WSDL at source to target with location as the service address.
void writeWSDL(const std::string& source, const std::string& target, const std::string& location)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        throw Tarvo::FileNotFoundException("Cannot read the WSDL", source);
    std::ofstream out(target, std::ios::binary);
    if (!out)
        throw Tarvo::FileException("Cannot write the WSDL", target);
    Tarvo::XML::SAXParser parser;
    // With this feature SAX also reports the xmlns attributes and the prefixed names, which a WSDL
    // needs because its attribute values refer to prefixes.
    parser.setFeature(Tarvo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    AddressFilter filter(&parser, location);
    Tarvo::XML::XMLWriter writer(out, Tarvo::XML::XMLWriter::WRITE_XML_DECLARATION);
    // Completes the chain: the parser feeds the filter, and the filter feeds the writer, which
    // fills out.
    filter.setContentHandler(&writer);
    // Comments and CDATA boundaries travel through the lexical handler, apart from the content
    // events. The cast selects the writer's LexicalHandler base, whose address may differ from
    // that of the whole object.
    filter.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Tarvo::XML::LexicalHandler*>(&writer));
    Tarvo::XML::InputSource input(in);
    filter.parse(&input);
    // Closing flushes the buffer, so a late failure such as a full disk shows in the stream state
    // tested next.
    out.close();
    if (!out)
        throw Tarvo::FileException("Cannot write the WSDL", target);
}

/// The WSDL that the build put beside this program (bin/../share/...).
std::string builtInWSDL()
{
    // The error_code form reports failure without throwing. The empty path returned then cannot be
    // opened, and writeWSDL reports it.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::string();
    // Normalizing folds the "..", so /opt/demo/bin/../share becomes /opt/demo/share without
    // touching the file system.
    return (self.parent_path() / CALCULATOR_WSDL_RELATIVE).lexically_normal().string();
}

/// A directory of our own for the WSDL we serve, removed at exit.
class ScratchDirectory
{
public:
    ScratchDirectory()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // afterwards pattern holds the real name. If it fails the constructor throws, and the
        // destructor does not run.
        std::string pattern = (std::filesystem::temp_directory_path() / "calculator-server-XXXXXX").string();
        if (!::mkdtemp(&pattern[0]))
            throw Tarvo::FileException("Cannot create a directory for the WSDL", pattern);
        _path = pattern;
    }

    ~ScratchDirectory()
    {
        // A destructor must not throw, so a failed removal is left unreported.
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }

    const std::string& path() const { return _path; }

private:
    std::string _path;
};

std::string urlHost(const std::string& host)
{
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// One line on standard error in one write, so that lines from several
// workers never mix.
void logLine(const std::string& text)
{
    const std::string line = "calculator-server: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// --access-log: every request; whatever the flag, every refusal and every
// connection dropped because of an error, with its reason.
void setLogs(Tarvo::Net::HTTPServerParams& params, bool accessLog)
{
    if (accessLog)
    {
        // A dash stands in for an empty method or URI, so the later fields keep their positions in
        // the line.
        params.setAccessLog([](const Tarvo::Net::HTTPServerParams::AccessRecord& record) {
            logLine(record.client.toString() + " " + (record.method.empty() ? "-" : record.method) + " "
                    + (record.uri.empty() ? "-" : record.uri) + " " + std::to_string(record.status)
                    + " in=" + std::to_string(record.bytesIn) + " out=" + std::to_string(record.bytesOut) + " "
                    + std::to_string(record.duration.count()) + "us");
        });
    }
    params.setErrorLog([](const Tarvo::Net::SocketAddress& client, const std::string& reason) {
        logLine(client.toString() + " error: " + reason);
    });
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Serves the calculator SOAP service at http://HOST:PORT/soap/Calculator/calc", "calculator-server"};
    app.set_version_flag("--version", Tarvo::Tools::versionLine("calculator-server"));
    unsigned short port = 8080;
    std::string host = "127.0.0.1";
    bool plain = false;
    bool standardFaults = false;
    std::string wsdlDir;
    int threads = Tarvo::Net::HTTPServerParams::DEFAULT_MAX_THREADS;
    bool accessLog = false;
    app.add_option("--port", port, "TCP port; 0 picks a free one")
        ->check(Tarvo::Tools::integerIn(0, 65535, "a port"))
        ->capture_default_str();
    app.add_option("--host", host, "address to listen on")->capture_default_str();
    // The pointer is kept so that --standard-faults and --wsdl-dir can exclude this option;
    // neither applies to plain documents.
    auto* pPlain = app.add_flag("--plain", plain, "plain documents instead of SOAP envelopes");
    app.add_flag("--standard-faults", standardFaults,
                 "SOAP 1.1 faults as other stacks expect: in soap:Body, status 500, code Client or Server")
        ->excludes(pPlain);
    app.add_option("--wsdl-dir", wsdlDir,
                   "serve the WSDL files of this directory as they are (default: the built-in WSDL, "
                   "with the address it listens on)")
        ->check(CLI::ExistingDirectory)
        ->excludes(pPlain);
    app.add_option("--threads", threads, "worker threads")->check(Tarvo::Tools::integerIn(1, 1024, "a number of threads"))->capture_default_str();
    app.add_flag("--access-log", accessLog,
                 "a line per request on standard error: client, method, path, status, body bytes in and out, "
                 "microseconds (refused requests and dropped connections are logged always)");
    const int status = Tarvo::Tools::parse(app, "calculator-server", argc, argv);
    if (status >= 0)
        return status;

    // The workers inherit this mask, so the signals reach only sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocking must come before the first worker thread exists, as a thread takes the mask of its
    // creator. A stop signal that arrives during startup stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try
    {
        Calculator::registerNameSpace();
        // The socket is bound before the URL is built, because with --port 0 the system chooses
        // the port here and socket.address() then supplies it.
        Tarvo::Net::ServerSocket socket(Tarvo::Net::SocketAddress(host, port), 64);
        const std::string url = "http://" + urlHost(host) + ":" + std::to_string(socket.address().port())
                                + "/soap/Calculator/calc";

        Tarvo::Net::HTTPServerParams::Ptr pParams(new Tarvo::Net::HTTPServerParams);
        pParams->setMaxThreads(threads);
        setLogs(*pParams, accessLog);

        // Declared outside the branches so that the directory lasts as long as the server runs. It
        // is removed on return and also when an exception leaves the try block; it stays null in
        // plain mode or with --wsdl-dir.
        std::unique_ptr<ScratchDirectory> pScratch;
        Tarvo::Remoting::Wrenlet::Listener* pListener;
        if (plain)
        {
            pListener = new Tarvo::Remoting::Wrenlet::Listener(socket, false, pParams);
        }
        else
        {
            // Empty means that --wsdl-dir was not given; a directory from the user is served
            // without rewriting.
            if (wsdlDir.empty())
            {
                // Generated so that its address names where we listen; a
                // wildcard address names this host instead.
                const std::string source = builtInWSDL();
                pScratch.reset(new ScratchDirectory);
                std::string location = url;
                if (host == "0.0.0.0" || host == "::")
                    location = "http://" + Tarvo::Net::DNS::thisHost().name() + ":"
                               + std::to_string(socket.address().port()) + "/soap/Calculator/calc";
                // GET /soap/Calculator/calc serves calc.wsdl, GET /soap/Calculator Calculator.wsdl.
                writeWSDL(source, pScratch->path() + "/calc.wsdl", location);
                writeWSDL(source, pScratch->path() + "/Calculator.wsdl", location);
                // From here the generated directory is used just as one given by the user would
                // be.
                wsdlDir = pScratch->path();
            }
            pListener = new Tarvo::Remoting::Wrenlet::Listener(wsdlDir, socket, pParams);
            pListener->setFaultInBody(standardFaults);
        }

        Tarvo::Remoting::ORB& orb = Tarvo::Remoting::ORB::instance();
        // The id ties the object to this listener in the next call and serves again to unregister
        // it at the end.
        const std::string listenerId = orb.registerListener(pListener);
        // CalculatorImpl takes its default object id "calc" and the type id "Calculator", the two
        // names that end the URL path.
        orb.registerObject(new CalculatorImpl, new CalculatorSkeleton, listenerId);
        // Starts only after the object is registered, so the first request already finds it.
        pListener->start();
        // Printed after the start and flushed by endl, so a script waiting for this line can
        // connect at once and read the port that was picked.
        std::cout << "listening on " << url << std::endl;

        int signal = 0;
        // Blocks the main thread until SIGINT or SIGTERM arrives. Either one leads to the same
        // orderly stop, so the signal number is not looked at.
        sigwait(&stopSignals, &signal);
        // Lets the calls in flight finish, then closes every connection.
        pListener->stop();
        orb.unregisterListener(listenerId);
        std::cout << "stopped" << std::endl;
        return 0;
    }
    catch (const Tarvo::Exception& exc)
    {
        std::cerr << "calculator-server: " << exc.displayText() << std::endl;
        return 1;
    }
    catch (const std::exception& exc)
    {
        // Catches what the standard library throws, such as the filesystem_error of
        // temp_directory_path, so that it too ends with a message and status 1.
        std::cerr << "calculator-server: " << exc.what() << std::endl;
        return 1;
    }
}
