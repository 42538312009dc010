/*
 * Opens streams through URIStreamOpener, first for files and then through factories registered for
 * other schemes. EchoFactory answers with its tag and the URI, so the text read shows which
 * factory served a request, and its instance counter shows when the opener deletes one. The opener
 * owns the factories it is given, while the caller owns each stream it returns, which readAll()
 * reads and deletes. One test swaps factories while four threads open streams.
 */
#include "Tarvo/URIStreamOpener.h"

#include "Tarvo/Exception.h"
#include "Tarvo/URI.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

using namespace Tarvo;
using Tarvo::Test::TemporaryDirectory;
using Tarvo::Test::expectThrowWithMessage;

namespace {

// Takes ownership of the stream, so an open() call can be passed straight in. Inserting an empty
// buffer sets failbit on the local text stream only, and the result is then an empty string.
std::string readAll(std::istream* pIstr)
{
    std::unique_ptr<std::istream> ptrIstr(pIstr);
    std::ostringstream text;
    text << ptrIstr->rdbuf();
    return text.str();
}

// Serves "<tag>:<uri>" for any URI and counts its live instances.
class EchoFactory: public URIStreamFactory
{
public:
    // The counter must outlive the factory, because the destructor writes to it; with a null
    // pointer nothing is counted.
    explicit EchoFactory(const std::string& tag, std::atomic<int>* pAlive = nullptr):
        _tag(tag), _pAlive(pAlive)
    {
        if (_pAlive)
            ++*_pAlive;
    }
    ~EchoFactory() override
    {
        if (_pAlive)
            --*_pAlive;
    }
    std::istream* open(const URI& uri) override
    {
        return new std::istringstream(_tag + ":" + uri.toString());
    }

private:
    std::string       _tag;
    std::atomic<int>* _pAlive; // not owned
};

} // namespace

TEST(URIStreamOpenerTest, OpensFilesByPathAndFileURI)
{
    TemporaryDirectory dir;
    // The space in the name makes the plain path and the URI differ: the URIs below have to write
    // it as %20.
    const std::string path = dir.writeFile("voc one.xml", "<voc/>");
    URIStreamOpener opener;
    EXPECT_EQ("<voc/>", readAll(opener.open(path)));                          // a plain path, space and all
    // The directory path brings its own leading slash, so the authority here is empty; the next
    // line names localhost and must reach the same file.
    EXPECT_EQ("<voc/>", readAll(opener.open("file://" + dir.path() + "/voc%20one.xml")));
    EXPECT_EQ("<voc/>", readAll(opener.open("file://localhost" + dir.path() + "/voc%20one.xml")));
    EXPECT_EQ("<voc/>", readAll(opener.open(URI("FILE://" + dir.path() + "/voc%20one.xml"))));
}

TEST(URIStreamOpenerTest, RefusalsNameTheResource)
{
    TemporaryDirectory dir;
    URIStreamOpener opener;
    const std::string missing = dir.path() + "/missing.fi";
    expectThrowWithMessage<FileNotFoundException>([&] { opener.open(missing); }, missing);
    expectThrowWithMessage<FileNotFoundException>([&] { opener.open("file://" + missing); }, missing);
    expectThrowWithMessage<OpenFileException>([&] { opener.open(dir.path()); }, "Is a directory: " + dir.path());
    expectThrowWithMessage<UnknownURISchemeException>([&] { opener.open("gopher://host/x"); }, "gopher");
    // A host other than localhost is refused rather than ignored, so the local file of that path
    // is not opened in its place.
    EXPECT_THROW(opener.open("file://elsewhere/etc/hosts"), OpenFileException);
}

TEST(URIStreamOpenerTest, RegisteredFactoriesServeTheirScheme)
{
    std::atomic<int> alive(0);
    {
        // The inner block destroys the opener while the counter still exists, so the last check
        // can see what the destructor deleted.
        URIStreamOpener opener;
        EXPECT_FALSE(opener.supportsScheme("http"));
        // Registered in upper case and looked up in lower case: the case of a scheme does not
        // matter.
        opener.registerStreamFactory("HTTP", new EchoFactory("first", &alive));
        EXPECT_TRUE(opener.supportsScheme("http"));
        EXPECT_EQ("first:http://h/x", readAll(opener.open("http://h/x")));

        opener.registerStreamFactory("http", new EchoFactory("second", &alive)); // replaces, deletes the first
        EXPECT_EQ(1, alive.load());
        EXPECT_EQ("second:http://h/x", readAll(opener.open(URI("http://h/x"))));

        opener.unregisterStreamFactory("http");
        EXPECT_EQ(0, alive.load());
        EXPECT_THROW(opener.open("http://h/x"), UnknownURISchemeException);
        EXPECT_THROW(opener.unregisterStreamFactory("http"), NotFoundException);
        EXPECT_THROW(opener.registerStreamFactory("http", nullptr), NullPointerException);

        opener.registerStreamFactory("x-test", new EchoFactory("kept", &alive));
    }
    EXPECT_EQ(0, alive.load()); // the opener deletes what it still owns
}

TEST(URIStreamOpenerTest, FactoriesCanChangeWhileOthersOpen)
{
    URIStreamOpener opener;
    opener.registerStreamFactory("x-test", new EchoFactory("0"));
    // Atomic because four reader threads may set it while the others run.
    std::atomic<bool> failed(false);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
    {
        readers.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
            {
                try
                {
                    // Which tag answers depends on timing, so only the part after it is checked.
                    // Any exception other than the one caught below would leave the thread
                    // function and end the process.
                    if (readAll(opener.open("x-test:a")).find(":x-test:a") == std::string::npos)
                        failed = true;
                }
                catch (const UnknownURISchemeException&)
                {
                    // Between unregister and register: a correct answer.
                }
            }
        });
    }
    for (int i = 0; i < 500; ++i)
    {
        opener.registerStreamFactory("x-test", new EchoFactory(std::to_string(i)));
        // Removes the factory in 50 of the 500 rounds; the next round registers one again, so
        // readers meet both states.
        if (i % 10 == 0)
            opener.unregisterStreamFactory("x-test");
    }
    // The threads hold references to opener and failed, so they must end before either is read for
    // the last time or destroyed.
    for (std::thread& t: readers)
        t.join();
    EXPECT_FALSE(failed.load());
}

TEST(URIStreamOpenerTest, DefaultOpenerIsOneInstance)
{
    EXPECT_EQ(&URIStreamOpener::defaultOpener(), &URIStreamOpener::defaultOpener());
    EXPECT_TRUE(URIStreamOpener::defaultOpener().supportsScheme("file"));
}
