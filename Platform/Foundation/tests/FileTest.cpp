/*
 * Builds a small tree of a file, a directory and two symbolic links, then asks File about each
 * path. A path that can't be resolved answers false to all three questions instead of throwing.
 */
#include "Tarvo/File.h"

#include "Tarvo/Path.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Tarvo;

TEST(FileTest, TellsFilesDirectoriesAndAbsence)
{
    Tarvo::Test::TemporaryDirectory dir;
    const std::string file = dir.writeFile("calc.wsdl", "<definitions/>");
    std::filesystem::create_symlink(file, dir.path() + "/link.wsdl");
    // Nothing creates "gone", so following this link finds no target and exists() must be false,
    // although the link itself is there.
    std::filesystem::create_symlink(dir.path() + "/gone", dir.path() + "/dangling");

    struct Case { std::string path; bool exists; bool isFile; bool isDirectory; };
    const Case cases[] = {
        {file, true, true, false},
        {dir.path(), true, false, true},
        {dir.path() + "/link.wsdl", true, true, false}, // links are followed
        {dir.path() + "/dangling", false, false, false},
        {dir.path() + "/missing", false, false, false},
        {file + "/below-a-file", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c: cases)
    {
        SCOPED_TRACE(c.path);
        const File f(c.path);
        EXPECT_EQ(c.path, f.path());
        EXPECT_EQ(c.exists, f.exists());
        EXPECT_EQ(c.isFile, f.isFile());
        EXPECT_EQ(c.isDirectory, f.isDirectory());
    }
    // Joins directory and name through Path, and hands the result to File.
    EXPECT_TRUE(File(Path(Path(dir.path()), "calc.wsdl")).isFile());
}
