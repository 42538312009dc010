// Runs the built fi program as a user does: files and pipes in a scratch
// directory, exit status, standard output and standard error.

#include "Tarvo/FastInfoset/DocumentRestrictedAlphabet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

// Spawns the fi executable once for each check and compares its exit status, its output and the
// files it leaves with what is expected. Test bodies reach the program through fi(), which
// redirects the three standard streams to files, waits for the child and reads the captures back
// into a Result, or through ok(), which adds the demand for status 0 and an empty standard error.
// Tests share only constants, since SetUp gives each test its own scratch directory and TearDown
// removes it. Expected values are literal text, recorded .events listings, or a second output of
// fi for the same document.
extern char** environ;

namespace {

// FI_PROGRAM and TARVO_SHARED_DIR must be defined when this is compiled.
const std::string FI(FI_PROGRAM);
const std::string SHARED(TARVO_SHARED_DIR);
// SHARED has to be defined above these two, because globals in one source file are initialised in
// order of definition. The closing slash lets tests append a bare file name.
const std::string CORPUS = SHARED + "/corpus/";
const std::string VECTORS = SHARED + "/fi-vectors/";

// A file that cannot be opened reads as an empty string, just like an empty file; exists() is what
// tells them apart.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& data)
{
    // Existing content is replaced. The stream closes when the function returns, so a child
    // started afterwards sees the whole data.
    std::ofstream out(path, std::ios::binary);
    out << data;
}

std::string gunzipFile(const std::string& path)
{
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return std::string();
    std::string data;
    char buffer[1 << 16];
    // gzread returns 0 at the end and -1 on an error, and both end the loop, so a damaged file
    // gives the part read so far.
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<std::size_t>(n));
    gzclose(file);
    return data;
}

bool exists(const std::string& path)
{
    // True for directories and devices as well as regular files, and false for whatever reason
    // stat fails.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Returns the names without the suffix: "typed.fi" with ".fi" gives "typed". A directory that
// cannot be opened gives an empty list, which the tests take as a reason to skip.
std::vector<std::string> filesEndingIn(const std::string& directory, const std::string& suffix)
{
    std::vector<std::string> names;
    if (DIR* pDir = opendir(directory.c_str()))
    {
        while (dirent* pEntry = readdir(pDir))
        {
            const std::string name(pEntry->d_name);
            // The strict comparison leaves out a file named exactly like the suffix, whose stem
            // would be empty, and keeps the subtraction from wrapping on shorter names.
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(name.substr(0, name.size() - suffix.size()));
        }
        closedir(pDir);
    }
    // readdir promises no order; sorting makes the files come in the same sequence on each run.
    std::sort(names.begin(), names.end());
    return names;
}

struct Result
{
    // The exit code, or -1 when the program could not be started or did not exit normally, for
    // instance because a signal ended it.
    int status;
    // Stays empty when the caller of fi() named its own output file.
    std::string out;
    std::string err;
};

/// A scratch directory for one test, removed with what it holds.
class FiToolTest: public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/fi-tool-test-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        _dir = pattern;
    }

    void TearDown() override
    {
        // Only plain files are removed, without recursion, so a test must keep its scratch
        // directory flat: a subdirectory would make rmdir fail and stay behind. If SetUp failed,
        // _dir is empty, opendir fails on it and nothing is unlinked.
        for (const std::string& name: entries()) ::unlink((_dir + "/" + name).c_str());
        ::rmdir(_dir.c_str());
    }

    std::string path(const std::string& name) const { return _dir + "/" + name; }

    /// Names in the scratch directory, sorted.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        if (DIR* pDir = opendir(_dir.c_str()))
        {
            while (dirent* pEntry = readdir(pDir))
            {
                const std::string name(pEntry->d_name);
                // Other names starting with a dot are kept, so a leftover capture file or hidden
                // temporary file would show up where a test compares the whole list.
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(pDir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    /// Runs fi with args; standard input comes from the file input (none:
    /// /dev/null), standard output goes to output (none: captured in out).
    Result fi(const std::vector<std::string>& args, const std::string& input = "/dev/null",
              const std::string& output = std::string()) const
    {
        // The capture files lie in the scratch directory too, and are deleted before fi() returns
        // so that they do not appear in entries().
        const std::string outPath = output.empty() ? _dir + "/.stdout" : output;
        const std::string errPath = _dir + "/.stderr";
        // These actions are carried out in the child before the program starts, so the streams of
        // the test process itself stay as they are.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
        // O_NOCTTY matters when output names a terminal: opening it must not make it the
        // controlling terminal of the child. The mode 0644 applies only if the file is created.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> argv{FI};
        argv.insert(argv.end(), args.begin(), args.end());
        // Holds pointers into the strings of argv, so argv must stay alive and unchanged until the
        // spawn. The list has to end with a null pointer.
        std::vector<char*> cargv;
        for (std::string& a: argv) cargv.push_back(&a[0]);
        cargv.push_back(nullptr);
        pid_t pid;
        Result result{-1, std::string(), std::string()};
        // FI is used as a path and not searched for in PATH. The child inherits the environment of
        // the test.
        if (posix_spawn(&pid, FI.c_str(), &actions, nullptr, cargv.data(), environ) == 0)
        {
            int status = 0;
            // Waiting comes before the files are read, as the output is complete only once the
            // child has ended. A crash leaves status at -1, which matches none of the codes 0, 1
            // and 2 that tests expect.
            if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        result.err = readFile(errPath);
        if (output.empty())
        {
            result.out = readFile(outPath);
            ::unlink(outPath.c_str());
        }
        ::unlink(errPath.c_str());
        return result;
    }

    /// Runs fi and expects success without messages.
    std::string ok(const std::vector<std::string>& args, const std::string& input = "/dev/null") const
    {
        const Result r = fi(args, input);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // After a failure the test goes on with whatever was written.
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ("", r.err);
        return r.out;
    }

    std::string _dir;
};

/// The value of a line "label   value" of fi stats.
std::string statsValue(const std::string& stats, const std::string& label)
{
    std::istringstream in(stats);
    std::string line;
    while (std::getline(in, line))
    {
        // The label must start the line and be followed by a space, so a longer word with the same
        // beginning does not match, nor do the indented table rows. For "elements   12" the label
        // "elements" gives "12".
        if (line.compare(0, label.size(), label) == 0 && line.size() > label.size() && line[label.size()] == ' ')
        {
            std::istringstream fields(line.substr(label.size()));
            std::string value;
            fields >> value;
            return value;
        }
    }
    // Equal to no number, so a comparison fails and shows the reason.
    return "(missing)";
}

/// The numbers of a table row of fi stats: literals, entered, references, entries.
std::vector<unsigned long> statsRow(const std::string& stats, const std::string& table)
{
    std::vector<unsigned long> row;
    // The pattern includes the preceding newline and the indentation, so the name matches only at
    // the start of a table row.
    const std::string::size_type at = stats.find("\n  " + table + " ");
    if (at == std::string::npos) return row;
    // Skips the newline, two spaces and the name, then takes the rest of the line. For "prefixes",
    // of 8 characters, the numbers start at at + 11. On a last line without a newline the length
    // becomes huge and substr cuts it to the end of the text.
    std::istringstream fields(stats.substr(at + 3 + table.size(), stats.find('\n', at + 1) - at - 3 - table.size()));
    unsigned long n;
    while (fields >> n) row.push_back(n);
    // Empty when there is no such row, so callers assert the size before they index.
    return row;
}

// Only the start of a line counts, so "( " inside the quoted text of a T line adds nothing.
std::size_t countLines(const std::string& listing, const std::string& start)
{
    std::size_t n = 0;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, start.size(), start) == 0) ++n;
    return n;
}

} // namespace


//
// The subcommands on corpus files
//


TEST_F(FiToolTest, EncodeDumpDecodeAndStatsOfACorpusFile)
{
    const std::string source = CORPUS + "soap11-ews-getuseravailability-response.xml";
    if (!exists(source)) GTEST_SKIP() << "no corpus in " << CORPUS;

    EXPECT_EQ("", ok({"encode", source, path("doc.fi")}));
    // Our encoding lists the events the independent implementation lists for the same file.
    const std::string listing = ok({"dump", path("doc.fi")});
    EXPECT_EQ(readFile(VECTORS + "soap11-ews-getuseravailability-response.events"), listing);

    // The way back to XML is judged by encoding again and comparing listings, so the XML may
    // differ from the source in its bytes as long as the events are the same.
    EXPECT_EQ("", ok({"decode", path("doc.fi"), path("doc.xml")}));
    EXPECT_EQ("", ok({"encode", path("doc.xml"), path("again.fi")}));
    EXPECT_EQ(listing, ok({"dump", path("again.fi")}));

    const std::string stats = ok({"stats", path("doc.fi")});
    // Without a newline, find gives npos, npos + 1 wraps to 0 and the empty string fails the
    // comparison.
    EXPECT_EQ(path("doc.fi") + "\n", stats.substr(0, stats.find('\n') + 1));
    EXPECT_EQ(std::to_string(readFile(path("doc.fi")).size()), statsValue(stats, "Fast Infoset bytes"));
    EXPECT_EQ(std::to_string(readFile(path("doc.xml")).size()), statsValue(stats, "decoded XML bytes"));
    EXPECT_EQ(std::to_string(countLines(listing, "( ")), statsValue(stats, "elements"));
    EXPECT_EQ(std::to_string(countLines(listing, "  A ")), statsValue(stats, "attributes"));
    EXPECT_EQ(std::to_string(countLines(listing, "  N ")), statsValue(stats, "namespace declarations"));
    // Every element name is a literal or a reference; each literal went into the table.
    const std::vector<unsigned long> names = statsRow(stats, "element names");
    ASSERT_EQ(4u, names.size()) << stats;
    // Index 0 holds literals, 1 entered, 2 references and 3 entries. A start line in the listing
    // stands for one name, written either as a literal or as a reference, so the two add up to the
    // element count.
    EXPECT_EQ(countLines(listing, "( "), names[0] + names[2]);
    EXPECT_EQ(names[0], names[1]);
    // Entered and entries agree because this table starts empty.
    EXPECT_EQ(names[1], names[3]);
    const std::vector<unsigned long> attributes = statsRow(stats, "attribute names");
    ASSERT_EQ(4u, attributes.size()) << stats;
    EXPECT_EQ(countLines(listing, "  A "), attributes[0] + attributes[2]);
    EXPECT_EQ(attributes[1], attributes[3]);
    // The prefix table starts with xml.
    const std::vector<unsigned long> prefixes = statsRow(stats, "prefixes");
    ASSERT_EQ(4u, prefixes.size()) << stats;
    // With three prefixes entered the table holds four entries.
    EXPECT_EQ(prefixes[1] + 1, prefixes[3]);
    EXPECT_EQ((std::vector<std::string>{"again.fi", "doc.fi", "doc.xml"}), entries());
}


TEST_F(FiToolTest, DumpListsThePeerVectorsAsTheirEventFiles)
{
    const std::vector<std::string> names = filesEndingIn(VECTORS, ".fi");
    if (names.empty()) GTEST_SKIP() << "no vectors in " << VECTORS;
    for (const std::string& name: names)
    {
        SCOPED_TRACE(name);
        // The variants list as their default vector; the large listing is compressed.
        std::string events = VECTORS + name + ".events";
        // Cuts at the first dot, so "a.b" falls back to "a.events". A name without a dot gives the
        // same path again.
        if (!exists(events)) events = VECTORS + name.substr(0, name.find('.')) + ".events";
        // Tests the path after the fallback, and only when the plain listing is absent.
        const bool compressed = !exists(events) && exists(events + ".gz");
        if (!exists(events) && !compressed) continue;
        // The typed vector packs text with the numeric and date-time alphabets
        // of X.891, whose fifteenth character is the space.
        if (name == "typed" && Tarvo::FastInfoset::DocumentRestrictedAlphabet::NUMERIC_CHARACTERS.find(' ')
                                   == std::string::npos)
        {
            std::cerr << "typed.fi not compared: the built-in numeric alphabet lacks the space character\n";
            // Skips this one vector only; GTEST_SKIP would leave the test and drop the vectors
            // that follow.
            continue;
        }
        std::string expected = compressed ? gunzipFile(events + ".gz") : readFile(events);
        // The lexical text of a typed attribute is each decoder's own: ours
        // writes UUIDs in upper case, the peer in lower case.
        const std::size_t uuid = expected.find("=ALG[8] ");
        // Only the first attribute with this algorithm is adapted.
        if (uuid != std::string::npos)
        {
            // 9 is the length of lexical=" with its quote, so begin is the first character of the
            // value. The loop stops at the closing quote and leaves the rest of the listing alone.
            const std::size_t begin = expected.find("lexical=\"", uuid) + 9;
            for (std::size_t i = begin; i < expected.size() && expected[i] != '"'; ++i)
                expected[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(expected[i])));
        }
        const std::string actual = ok({"dump", VECTORS + name + ".fi"});
        // Compares inside EXPECT_TRUE so that a failure prints an offset instead of two long
        // listings. If one text is the beginning of the other, the offset is the length of the
        // shorter.
        EXPECT_TRUE(expected == actual) << "first difference at byte "
            << (std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first - expected.begin());
    }
}


TEST_F(FiToolTest, DashIsStandardInputAndOutput)
{
    const std::string source = CORPUS + "gpx-gpxstudio-with-hr.xml";
    if (!exists(source)) GTEST_SKIP() << "no corpus in " << CORPUS;

    ok({"encode", source, path("file.fi")});
    const std::string fi = ok({"encode", "-", "-"}, source);
    EXPECT_EQ(readFile(path("file.fi")), fi);
    // Saved so that later commands can get the piped result as their standard input.
    writeFile(path("piped.fi"), fi);

    ok({"decode", path("file.fi"), path("file.xml")});
    EXPECT_EQ(readFile(path("file.xml")), ok({"decode", "-", "-"}, path("piped.fi")));
    EXPECT_EQ(ok({"dump", path("file.fi")}), ok({"dump", "-"}, path("piped.fi")));
    const std::string stats = ok({"stats", "-"}, path("piped.fi"));
    EXPECT_EQ("standard input\n", stats.substr(0, stats.find('\n') + 1));

    // A device is written in place, not replaced by a file.
    ok({"decode", path("file.fi"), "/dev/null"});
    struct stat st;
    ASSERT_EQ(0, ::stat("/dev/null", &st));
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}


//
// Options
//


TEST_F(FiToolTest, EncodeOptions)
{
    writeFile(path("in.xml"), "<a>\n  <b>t</b>\n</a>");
    ok({"encode", "--xml-declaration", path("in.xml"), path("declared.fi")});
    // Position 0 means that the file starts with the declaration.
    EXPECT_EQ(0u, readFile(path("declared.fi")).find("<?xml encoding='finf'?>"));

    ok({"encode", "--strip-whitespace", path("in.xml"), path("stripped.fi")});
    // The line breaks and indentation between tags are gone, while "t", which is not only
    // whitespace, stays.
    EXPECT_EQ("startDocument\n( a  [a]\n( b  [b]\nT \"t\"\n) b\n) a\nendDocument\n",
              ok({"dump", path("stripped.fi")}));

    ok({"encode", "--typed", path("in.xml"), path("typed.fi")});
    writeFile(path("numbers.xml"), "<n>123456789</n>");
    ok({"encode", "--typed", path("numbers.xml"), path("numbers.fi")});
    // The content is listed as an X line of kind ints instead of a T line, which shows that it was
    // stored as a number.
    EXPECT_EQ("startDocument\n( n  [n]\nX ints [123456789]\n) n\nendDocument\n", ok({"dump", path("numbers.fi")}));
    EXPECT_EQ("<n>123456789</n>", ok({"decode", path("numbers.fi"), "-"}));
}


TEST_F(FiToolTest, IndexMaxAndTypedChangeTheSizeOnly)
{
    const std::string source = CORPUS + "gpx-gpxstudio-with-hr.xml";
    if (!exists(source)) GTEST_SKIP() << "no corpus in " << CORPUS;
    ok({"encode", source, path("default.fi")});
    ok({"encode", "--index-max", "0", source, path("none.fi")});
    ok({"encode", "--index-max", "16", source, path("fewer.fi")});
    ok({"encode", "--index-max", "32", source, path("32.fi")});
    ok({"encode", "--typed", source, path("typed.fi")});
    // The default is 32.
    EXPECT_TRUE(readFile(path("32.fi")) == readFile(path("default.fi")));
    // Indentation of 16 to 32 characters repeats throughout the track.
    const std::size_t size = readFile(path("default.fi")).size();
    // A lower limit leaves more of the repeated strings written out in full, so the sizes must
    // fall strictly from 0 through 16 to the default.
    EXPECT_GT(readFile(path("none.fi")).size(), readFile(path("fewer.fi")).size());
    EXPECT_GT(readFile(path("fewer.fi")).size(), size);
    // The coordinates are floats.
    EXPECT_LT(readFile(path("typed.fi")).size(), size);
    const std::string listing = ok({"dump", path("default.fi")});
    // The limit must not alter the events. typed.fi is left out because typed values are listed as
    // X lines and ALG entries, so its listing differs by design.
    for (const char* name: {"none.fi", "fewer.fi"}) EXPECT_EQ(listing, ok({"dump", path(name)})) << name;
}


TEST_F(FiToolTest, DecodeOptions)
{
    writeFile(path("in.xml"), "<a><b>t</b></a>");
    ok({"encode", path("in.xml"), path("in.fi")});
    EXPECT_EQ("<a><b>t</b></a>", ok({"decode", path("in.fi"), "-"}));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><b>t</b></a>",
              ok({"decode", "--declaration", path("in.fi"), "-"}));
    EXPECT_EQ("<a>\n  <b>t</b>\n</a>\n", ok({"decode", "--pretty", path("in.fi"), "-"}));

    // A comment of the internal subset comes back after the <!DOCTYPE>.
    writeFile(path("dtd.xml"), "<!DOCTYPE r [ <!-- c --> <!ELEMENT r ANY> ]><r/>");
    ok({"encode", path("dtd.xml"), path("dtd.fi")});
    // The element declaration does not survive the encoding; the document type name and the
    // comment do.
    EXPECT_EQ("<!DOCTYPE r><!-- c --><r/>", ok({"decode", path("dtd.fi"), "-"}));
}


TEST_F(FiToolTest, TypedRoundTripGivesTheSameXmlOverTheCorpus)
{
    const std::vector<std::string> names = filesEndingIn(CORPUS, ".xml");
    if (names.empty()) GTEST_SKIP() << "no corpus in " << CORPUS;
    for (const std::string& name: names)
    {
        SCOPED_TRACE(name);
        const std::string source = CORPUS + name + ".xml";
        ok({"encode", source, path("plain.fi")});
        ok({"encode", "--typed", source, path("typed.fi")});
        // The reference is the decoded plain encoding and not the source file, because encoding
        // already drops some things, such as the element declaration in DecodeOptions. What
        // remains to differ is the effect of --typed.
        const std::string plain = ok({"decode", path("plain.fi"), "-"});
        const std::string typed = ok({"decode", path("typed.fi"), "-"});
        EXPECT_TRUE(plain == typed) << "first difference at byte "
            << (std::mismatch(plain.begin(), plain.end(), typed.begin(), typed.end()).first - plain.begin());
    }
}


TEST_F(FiToolTest, ProgressIsShownOnRequestOnly)
{
    writeFile(path("in.xml"), "<a>text</a>");
    // Calls fi() directly, since ok() would reject the progress text on standard error.
    const Result forced = fi({"--progress", "encode", "-", path("out.fi")}, path("in.xml"));
    EXPECT_EQ(0, forced.status);
    EXPECT_NE(std::string::npos, forced.err.find("100%")) << forced.err;
    // Small input, standard error not a terminal: nothing is drawn.
    const Result quiet = fi({"encode", "-", path("out.fi")}, path("in.xml"));
    EXPECT_EQ(0, quiet.status);
    EXPECT_EQ("", quiet.err);
    EXPECT_EQ("", fi({"encode", "--quiet", path("in.xml"), path("out.fi")}).err);
}


//
// Failures
//


TEST_F(FiToolTest, BadInputExitsOneWithOneLineAndNoOutputFile)
{
    writeFile(path("broken.xml"), "<a><b></a>");
    writeFile(path("text.fi"), "<a/>");
    writeFile(path("keep.fi"), "old content");
    ok({"encode", CORPUS + "xmlconf-eduni-e22-utf8-bom.xml", path("good.fi")});
    const std::string good = readFile(path("good.fi"));
    // Losing its last two bytes makes this a document that begins well and breaks off, unlike
    // text.fi, which is not Fast Infoset from the start.
    writeFile(path("cut.fi"), good.substr(0, good.size() - 2));

    struct Case
    {
        std::vector<std::string> args;
        std::string message; // the start of the one line on standard error
    };
    // The message has to name the file at fault: the input when it is malformed or missing, the
    // output when it cannot be created. The keep.fi case fails with an existing target, whose
    // content is checked at the end.
    const std::vector<Case> cases = {
        {{"encode", path("broken.xml"), path("out.fi")}, "fi: " + path("broken.xml") + ": "},
        {{"encode", path("broken.xml"), path("keep.fi")}, "fi: " + path("broken.xml") + ": "},
        {{"decode", path("text.fi"), path("out.xml")}, "fi: " + path("text.fi") + ": FastInfoset"},
        {{"decode", path("cut.fi"), path("out.xml")}, "fi: " + path("cut.fi") + ": FastInfoset"},
        {{"dump", path("cut.fi")}, "fi: " + path("cut.fi") + ": FastInfoset"},
        {{"stats", path("text.fi")}, "fi: " + path("text.fi") + ": FastInfoset"},
        {{"decode", path("missing.fi"), path("out.xml")}, "fi: " + path("missing.fi") + ": cannot open file: "},
        {{"encode", CORPUS + "xmlconf-eduni-e22-utf8-bom.xml", path("no/such/dir.fi")},
         "fi: " + path("no/such/dir.fi") + ": cannot create file: "},
        {{"decode", path("good.fi"), _dir}, "fi: " + _dir + ": cannot create file: Is a directory"},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Result r = fi(c.args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(0u, r.err.find(c.message)) << r.err;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        // dump is exempt because the listing is written as events arrive, so lines may already be
        // out when the cut end is reached.
        if (c.args[0] != "dump")
        {
            EXPECT_EQ("", r.out);
        }
    }
    // Nothing was left behind, and the file that existed is untouched.
    EXPECT_EQ((std::vector<std::string>{"broken.xml", "cut.fi", "good.fi", "keep.fi", "text.fi"}), entries());
    EXPECT_EQ("old content", readFile(path("keep.fi")));
}


TEST_F(FiToolTest, UsageErrorsExitTwoSayingWhatIsWrong)
{
    writeFile(path("in.xml"), "<a/>");
    struct Case
    {
        std::vector<std::string> args;
        std::string firstLine;
    };
    // The --index-max cases cover a value below the range, one that is no number and one too large
    // even for 64 bits. "-1" must be taken as the value of the option and not as an option of its
    // own.
    const std::vector<Case> cases = {
        {{}, "fi: no command given"},
        {{"convert", path("in.xml"), path("out.fi")}, "fi: unknown command 'convert'"},
        {{"--quiet", "frob"}, "fi: unknown command 'frob'"},
        {{"--frob", "dump", path("in.xml")}, "fi: unknown option '--frob'"},
        {{"encode", path("in.xml")}, "fi: OUT.fi is required"},
        {{"encode", "--index-max", "-1", path("in.xml"), path("out.fi")},
         "fi: --index-max: -1 is not a length (0 to 2147483647)"},
        {{"encode", "--index-max", "abc", path("in.xml"), path("out.fi")}, "fi: --index-max: 'abc' is not a number"},
        {{"encode", "--index-max", "99999999999999999999", path("in.xml"), path("out.fi")},
         "fi: --index-max: 99999999999999999999 is not a length (0 to 2147483647)"},
        {{"encode", "--no-such-option", path("in.xml"), path("out.fi")}, "fi: unknown option '--no-such-option'"},
        {{"decode", path("in.xml"), path("out.xml"), "extra"}, "fi: unexpected argument 'extra'"},
        {{"dump"}, "fi: IN.fi is required"},
        {{"--progress", "--quiet", "dump", path("in.xml")}, "fi: --progress excludes --quiet"},
    };
    for (const Case& c: cases)
    {
        std::string joined;
        for (const std::string& a: c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const Result r = fi(c.args);
        EXPECT_EQ(2, r.status);
        // The first line must match in full, whereas the usage may stand anywhere after it.
        EXPECT_EQ(c.firstLine, r.err.substr(0, r.err.find('\n')));
        EXPECT_NE(std::string::npos, r.err.find("Usage: ")) << r.err;
        EXPECT_EQ("", r.out);
    }
    EXPECT_EQ((std::vector<std::string>{"in.xml"}), entries());
    // The usage is that of the subcommand given.
    EXPECT_NE(std::string::npos, fi({"encode", path("in.xml")}).err.find("Usage: fi encode [OPTIONS] IN.xml OUT.fi"));
}


TEST_F(FiToolTest, HelpAndVersion)
{
    const std::string help = ok({"--help"});
    for (const char* word: {"encode", "decode", "dump", "stats", "--progress"})
        EXPECT_NE(std::string::npos, help.find(word)) << word;
    const std::string encodeHelp = ok({"encode", "--help"});
    for (const char* word: {"--strip-whitespace", "--index-max", "--typed", "--xml-declaration"})
        EXPECT_NE(std::string::npos, encodeHelp.find(word)) << word;
    // Pins the range and the default of 32 as shown to the user; IndexMaxAndTypedChangeTheSizeOnly
    // checks that the default really acts as 32.
    EXPECT_NE(std::string::npos, encodeHelp.find("--index-max INT:INT 0 to 2147483647=32")) << encodeHelp;
    EXPECT_EQ(0u, ok({"--version"}).find("fi (Tarvo) "));
    EXPECT_NE(std::string::npos, ok({"--help-all"}).find("--strip-whitespace"));
}


TEST_F(FiToolTest, EncodeWritesToATerminalOnlyWhenForced)
{
    writeFile(path("in.xml"), "<a>text</a>");
    // Makes a pseudo-terminal: the test keeps the master side, and fi gets the other side as its
    // standard output. grantpt and unlockpt must come before that side is opened.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_LE(0, master);
    ASSERT_EQ(0, ::grantpt(master));
    ASSERT_EQ(0, ::unlockpt(master));
    // ptsname returns a pointer to static storage, so the name is copied at once.
    const std::string terminal = ::ptsname(master);
    // Takes what has arrived so far. Non-blocking mode makes read fail instead of waiting when
    // nothing is left, which ends the loop. Reading consumes the data, so each call returns only
    // what came since the one before.
    const auto readTerminal = [master] {
        std::string data;
        char buffer[4096];
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        ssize_t n;
        while ((n = ::read(master, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<std::size_t>(n));
        return data;
    };

    // The terminal is passed as the output file, so fi() does not capture it, and what was written
    // is read from the master side.
    const Result refused = fi({"encode", path("in.xml"), "-"}, "/dev/null", terminal);
    EXPECT_EQ(1, refused.status);
    EXPECT_EQ("fi: Fast Infoset is binary: not writing it to a terminal (redirect standard output, or use --force)\n",
              refused.err);
    EXPECT_EQ("", readTerminal());

    const Result forced = fi({"encode", "-f", path("in.xml"), "-"}, "/dev/null", terminal);
    EXPECT_EQ(0, forced.status) << forced.err;
    // Looks for a fragment only, because a terminal may change bytes on the way through, such as
    // line ends.
    EXPECT_NE(std::string::npos, readTerminal().find("text"));
    // A file named on the command line is no terminal's business, nor is decoding.
    EXPECT_EQ(0, fi({"encode", path("in.xml"), path("out.fi")}, "/dev/null", terminal).status);
    // Decoding needs no force option, since XML is text.
    EXPECT_EQ(0, fi({"decode", path("out.fi"), "-"}, "/dev/null", terminal).status);
    EXPECT_NE(std::string::npos, readTerminal().find("<a>text</a>"));
    ::close(master);
}
