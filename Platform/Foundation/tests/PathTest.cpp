/*
 * Checks how Path splits a text into directories and a file name, normalizes it and puts it
 * together again, and how the modifying methods change those parts. What follows the last slash is
 * the file name, so "a/b/" has two directories and an empty file name. Modifiers return the path,
 * which allows chained calls.
 */
#include "Tarvo/Path.h"

#include "Tarvo/Exception.h"

#include <gtest/gtest.h>

using namespace Tarvo;

namespace {

// depth counts the directories only, without the file name. composed is the normalized text, which
// may differ from the input.
struct ParseCase { const char* text; bool absolute; int depth; const char* fileName; const char* baseName;
                   const char* extension; const char* composed; };

// A ".." removes the directory before it: "/a/b/../c" becomes "/a/c" with depth 1. At the root it
// is dropped, but at the start of a relative path it stays and counts as a directory. Empty and
// "." parts vanish, so a URL loses a slash. The extension starts after the last dot, which leaves
// ".profile" with an empty base name.
const ParseCase PARSE_CASES[] = {
    {"/usr/share/voc.xml",       true,  2, "voc.xml",  "voc",      "xml",  "/usr/share/voc.xml"},
    {"voc.tar.gz",               false, 0, "voc.tar.gz", "voc.tar", "gz",  "voc.tar.gz"},
    {"a/b/",                     false, 2, "",         "",         "",     "a/b/"},
    {"/",                        true,  0, "",         "",         "",     "/"},
    {"",                         false, 0, "",         "",         "",     ""},
    {"a//b/./c",                 false, 2, "c",        "c",        "",     "a/b/c"},
    {"/a/b/../c",                true,  1, "c",        "c",        "",     "/a/c"},
    {"/../../etc/passwd",        true,  1, "passwd",   "passwd",   "",     "/etc/passwd"},
    {"../a",                     false, 1, "a",        "a",        "",     "../a"},
    {"a/..",                     false, 0, "",         "",         "",     ""},
    {"/soap/..",                 true,  0, "",         "",         "",     "/"},
    {"a/.",                      false, 1, "",         "",         "",     "a/"},
    {".profile",                 false, 0, ".profile", "",         "profile", ".profile"},
    {"http://example.com/voc.xml", false, 2, "voc.xml", "voc",     "xml",  "http:/example.com/voc.xml"},
};

} // namespace

TEST(PathTest, ParsesDirectoriesAndFileName)
{
    for (const ParseCase& c: PARSE_CASES)
    {
        SCOPED_TRACE(c.text);
        // Both styles must give the same results, so the table presumes a platform whose native
        // paths use slashes.
        for (Path::Style style: {Path::PATH_UNIX, Path::PATH_NATIVE})
        {
            const Path path(c.text, style);
            EXPECT_EQ(c.absolute, path.isAbsolute());
            EXPECT_EQ(c.depth, path.depth());
            EXPECT_EQ(c.fileName, path.getFileName());
            EXPECT_EQ(c.baseName, path.getBaseName());
            EXPECT_EQ(c.extension, path.getExtension());
            EXPECT_EQ(c.composed, path.toString(style));
            EXPECT_EQ(path, Path(path.toString()));
        }
    }
}

TEST(PathTest, ExtensionIsReplacedOrAdded)
{
    EXPECT_EQ("calc.wsdl", Path("/soap/Calculator/calc", Path::PATH_UNIX).setExtension("wsdl").getFileName());
    EXPECT_EQ("calc.wsdl", Path("/soap/calc.asmx", Path::PATH_UNIX).setExtension("wsdl").getFileName());
    // With no file name to extend, the extension alone becomes one.
    EXPECT_EQ(".wsdl", Path("/soap/", Path::PATH_UNIX).setExtension("wsdl").getFileName());
    // An empty extension removes only the last one, together with its dot.
    EXPECT_EQ("a.b", Path("a.b.c").setExtension("").getFileName());
    EXPECT_EQ("new.txt", Path("old.txt").setBaseName("new").getFileName());
    EXPECT_EQ("new", Path("old").setBaseName("new").getFileName());
}

TEST(PathTest, FileAndDirectoryForms)
{
    Path path("/usr/share/voc/", Path::PATH_UNIX);
    EXPECT_TRUE(path.isDirectory());
    // Turns the last directory, "voc", into the file name; makeDirectory() reverses this.
    path.makeFile();
    EXPECT_EQ("/usr/share/voc", path.toString());
    EXPECT_TRUE(path.isFile());
    path.makeDirectory();
    EXPECT_EQ("/usr/share/voc/", path.toString());
    EXPECT_EQ("/usr/share/", path.parent().toString());
    // For a file the first parent() only drops the name, giving "/usr/share/"; the second removes
    // "share".
    EXPECT_EQ("/usr/", Path("/usr/share/x").parent().parent().toString());

    Path dir("/srv/wsdl");
    dir.append(Path("calc.wsdl"));
    EXPECT_EQ("/srv/wsdl/calc.wsdl", dir.toString());
    EXPECT_EQ("/srv/wsdl/calc.wsdl", Path(Path("/srv/wsdl"), "calc.wsdl").toString());
    // The current file name first becomes a directory, "/srv/wsdl/calc.wsdl/", which the ".." then
    // removes before "x" and the file name are added.
    dir.append(Path("../x/y.fi"));
    EXPECT_EQ("/srv/wsdl/x/y.fi", dir.toString());

    Path built(true);
    // "." adds nothing and ".." takes "b" away again, leaving "a" and "c".
    built.pushDirectory("a").pushDirectory(".").pushDirectory("b").pushDirectory("..").pushDirectory("c");
    built.setFileName("f.txt");
    EXPECT_EQ("/a/c/f.txt", built.toString());
    EXPECT_EQ("c", built[1]);
    // An index equal to the depth, here 2, yields the file name; anything larger throws.
    EXPECT_EQ("f.txt", built.directory(2));
    EXPECT_THROW(built.directory(3), RangeException);
    built.popDirectory().popDirectory();
    EXPECT_THROW(built.popDirectory(), RangeException);
    EXPECT_THROW(built.setFileName("a/b"), InvalidArgumentException);
    EXPECT_THROW(built.pushDirectory("a/b"), InvalidArgumentException);
    // The refused calls changed nothing, and popping the directories left the file name in place.
    EXPECT_EQ("/f.txt", built.toString());
}
