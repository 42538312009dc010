/*
 * Exercises the exception classes: the texts they compose, what survives copying and cloning, and
 * the exceptions raised by the checking macros. The display text is the class's fixed name,
 * followed by the message when there is one. A nested exception must keep its dynamic type through
 * each copy and clone.
 */
#include "Tarvo/Exception.h"

#include "Tarvo/Bugcheck.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tarvo;

TEST(ExceptionTest, MessageArgumentAndDisplayText)
{
    SyntaxException plain("bad number");
    EXPECT_EQ("bad number", plain.message());
    EXPECT_EQ("Syntax error: bad number", plain.displayText());
    EXPECT_STREQ("Syntax error", plain.what());

    SyntaxException withArg("bad number", "12x");
    EXPECT_EQ("bad number: 12x", withArg.message());

    EXPECT_STREQ("Tarvo::SyntaxException", plain.className());

    NotFoundException empty;
    EXPECT_EQ("Not found", empty.displayText());
    EXPECT_EQ(0, empty.code());
}

TEST(ExceptionTest, NestedIsCopiedAndClonedPolymorphically)
{
    FileNotFoundException inner("/no/such/file");
    IOException outer("cannot read", inner, 7);
    IOException copy(outer);
    ASSERT_NE(nullptr, copy.nested());
    EXPECT_EQ("File not found: /no/such/file", copy.nested()->displayText());
    EXPECT_EQ(7, copy.code());

    // The caller owns the object clone() returns, hence the unique_ptr. rethrow() must throw the
    // dynamic type: a sliced copy would still satisfy the FileException check below, but not this
    // one.
    std::unique_ptr<Exception> clone(copy.nested()->clone());
    EXPECT_THROW(clone->rethrow(), FileNotFoundException);
    EXPECT_THROW(clone->rethrow(), FileException);
}

TEST(ExceptionTest, AssertionsThrowWithConditionFileAndLine)
{
    try
    {
        int value = 3;
        tarvo_assert(value == 4);
        FAIL() << "nothing thrown";
    }
    catch (const AssertionViolationException& exc)
    {
        // The search stops at the opening quote because the directory part of the file name
        // depends on the build.
        EXPECT_NE(std::string::npos, exc.message().find("value == 4 [in file \""));
        EXPECT_NE(std::string::npos, exc.message().find("ExceptionTest.cpp\", line "));
    }
    const char* p = nullptr;
    EXPECT_THROW(tarvo_check_ptr(p), NullPointerException);
}
