/*
 * Checks names, display text, nesting and cloning of the Fast Infoset exception classes by
 * building some of each and reading them back.
 */
#include "Tarvo/FastInfoset/FISException.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tarvo::FastInfoset;

TEST(FISExceptionTest, NamesAndFamily)
{
    const FISException base("bad");
    const FISParseException parse("cut off");
    const FISEncodingException encoding("no room", Tarvo::NotFoundException("inner"));
    EXPECT_STREQ("FastInfoset Exception", base.name());
    EXPECT_STREQ("FastInfoset Parse Exception", parse.name());
    EXPECT_STREQ("FastInfoset Encoding Exception", encoding.name());
    EXPECT_EQ("FastInfoset Parse Exception: cut off", parse.displayText());
    EXPECT_EQ(0, encoding.code());
    ASSERT_NE(nullptr, encoding.nested());
    EXPECT_EQ("Not found: inner", encoding.nested()->displayText());

    // The clone is held by base pointer, so catching it as FISEncodingException and then as two of
    // its bases shows that clone and rethrow keep the dynamic type.
    std::unique_ptr<Tarvo::Exception> ptrClone(encoding.clone());
    EXPECT_THROW(ptrClone->rethrow(), FISEncodingException);
    EXPECT_THROW(ptrClone->rethrow(), FISException);
    EXPECT_THROW(ptrClone->rethrow(), Tarvo::RuntimeException);
    EXPECT_THROW(FISParseException("x").rethrow(), FISException);
}
