/*
 * Checks a list in which restricted alphabets are known by their position: two built-in ones,
 * empty reserved places up to 14, then those a document adds. add() returns the position of the
 * new entry, and subtracting a list yields the entries beyond that list's length. Unchanged lists
 * share one built-in vector, which the tests prove by comparing the addresses that alphabets()
 * returns.
 */
#include "Tarvo/FastInfoset/DocumentRestrictedAlphabet.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/Notation.h"
#include "Tarvo/FastInfoset/UnparsedEntity.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace Tarvo::FastInfoset;

TEST(DocumentRestrictedAlphabetTest, DefaultListHoldsTheBuiltInAlphabetsAndReservedPlaces)
{
    const DocumentRestrictedAlphabet list;
    ASSERT_EQ(15u, list.alphabets().size());
    EXPECT_EQ("0123456789-+.E ", list.alphabets()[0].alphabet());
    EXPECT_EQ(4u, list.alphabets()[0].bitsPerCharacter());
    EXPECT_EQ("0123456789-:TZ ", list.alphabets()[1].alphabet());
    // Fifteen characters fit into 4 bits, which have sixteen codes.
    EXPECT_EQ(4u, list.alphabets()[1].bitsPerCharacter());
    // The reserved places hold an empty alphabet with 0 bits per character; they only keep the
    // positions taken, so that added alphabets start at 15.
    for (std::size_t i = 2; i < 15; ++i)
    {
        EXPECT_EQ("", list.alphabets()[i].alphabet()) << i;
        EXPECT_EQ(0u, list.alphabets()[i].bitsPerCharacter()) << i;
    }
    EXPECT_EQ("0123456789-+.E ", DocumentRestrictedAlphabet::NUMERIC_CHARACTERS);
    EXPECT_EQ("0123456789-:TZ ", DocumentRestrictedAlphabet::DATE_TIME_CHARACTERS);
    // Passing true leaves out the built-in and reserved entries, so positions in such a list start
    // at 0.
    EXPECT_TRUE(DocumentRestrictedAlphabet(true).alphabets().empty());
}

TEST(DocumentRestrictedAlphabetTest, AddedAlphabetsFollowTheReservedOnes)
{
    DocumentRestrictedAlphabet list;
    EXPECT_EQ(15u, list.add("abc"));
    EXPECT_EQ(16u, list.add("xyz"));
    // A dummy takes position 17 like a real alphabet but has 0 bits per character.
    list.addDummy();
    ASSERT_EQ(18u, list.alphabets().size());
    EXPECT_EQ(0u, list.alphabets()[17].bitsPerCharacter());

    // 18 entries minus the first 15 leave the two alphabets and the dummy, now counted from 0.
    const DocumentRestrictedAlphabet added = list - DocumentRestrictedAlphabet();
    ASSERT_EQ(3u, added.alphabets().size());
    EXPECT_EQ("abc", added.alphabets()[0].alphabet());
    EXPECT_EQ("xyz", added.alphabets()[1].alphabet());
    EXPECT_TRUE((DocumentRestrictedAlphabet() - DocumentRestrictedAlphabet()).alphabets().empty());
    // Compared by position only: a list of another 15 alphabets takes the same place.
    DocumentRestrictedAlphabet other(true);
    // Equal alphabets are not merged: fifteen times the same text takes fifteen places.
    for (int i = 0; i < 15; ++i) other.add("q");
    EXPECT_EQ(3u, (list - other).alphabets().size());
}

TEST(DocumentRestrictedAlphabetTest, BuiltInListIsSharedUntilChanged)
{
    const DocumentRestrictedAlphabet a;
    DocumentRestrictedAlphabet b;
    EXPECT_EQ(&a.alphabets(), &static_cast<const DocumentRestrictedAlphabet&>(b).alphabets());

    // The first change gives b a list of its own, while a stays at 15 entries.
    EXPECT_EQ(15u, b.add("xyz"));
    DocumentRestrictedAlphabet copied(b);
    // The new entry lands at 16 in the copy only; b must keep its 16 entries.
    EXPECT_EQ(1u, copied.add("uvw") - 15u);
    ASSERT_EQ(16u, b.alphabets().size());
    EXPECT_EQ("xyz", b.alphabets()[15].alphabet());
    EXPECT_EQ(15u, a.alphabets().size());
    EXPECT_EQ(DocumentRestrictedAlphabet::builtInSize(), a.alphabets().size());

    // Swapping and moving carry the sharing or the own list with them.
    DocumentRestrictedAlphabet shared;
    shared.swap(copied);
    EXPECT_EQ(17u, shared.alphabets().size());
    // The swap hands over the shared vector itself, not an equal copy of it.
    EXPECT_EQ(&a.alphabets(), &static_cast<const DocumentRestrictedAlphabet&>(copied).alphabets());
    DocumentRestrictedAlphabet moved(std::move(shared));
    EXPECT_EQ("uvw", moved.alphabets()[16].alphabet());
    copied = moved;
    EXPECT_EQ(17u, copied.alphabets().size());
    // Assigning an unchanged list drops the 17 own entries and goes back to sharing.
    copied = a;
    EXPECT_EQ(&a.alphabets(), &static_cast<const DocumentRestrictedAlphabet&>(copied).alphabets());

    moved.reset();
    EXPECT_EQ(&a.alphabets(), &static_cast<const DocumentRestrictedAlphabet&>(moved).alphabets());
    // A refused alphabet changes nothing.
    EXPECT_THROW(moved.add(std::string("\xFF")), Tarvo::Exception);
    // The same address, and not just equal content, shows that the failed add() left no private
    // copy behind.
    EXPECT_EQ(&a.alphabets(), &static_cast<const DocumentRestrictedAlphabet&>(moved).alphabets());
}

TEST(DocumentRestrictedAlphabetTest, LongerOtherListIsRefused)
{
    DocumentRestrictedAlphabet longer;
    longer.add("abc");
    // The left list has 15 entries and the right one 16, so there is no tail to return.
    EXPECT_THROW(DocumentRestrictedAlphabet() - longer, Tarvo::AssertionViolationException);
}

TEST(DocumentRestrictedAlphabetTest, DeclarationRecordsKeepTheirFields)
{
    // The arguments are name, public id and system id; an unparsed entity takes its notation name
    // as a fourth.
    const Notation notation("png", "", "image/png");
    EXPECT_EQ("png", notation.name);
    EXPECT_EQ("", notation.publicId);
    EXPECT_EQ("image/png", notation.systemId);
    const UnparsedEntity entity("logo", "-//PUB", "logo.png", "png");
    EXPECT_EQ("logo", entity.name);
    EXPECT_EQ("-//PUB", entity.publicId);
    EXPECT_EQ("logo.png", entity.systemId);
    EXPECT_EQ("png", entity.notationName);
    EXPECT_EQ("", UnparsedEntity().notationName);
    EXPECT_EQ("", Notation().name);
}
