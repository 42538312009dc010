#include "Tarvo/FastInfoset/DocumentVocabulary.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/HashVocabulary.h"
#include "Tarvo/FastInfoset/MapVocabulary.h"
#include "Tarvo/FastInfoset/VectorVocabulary.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace Tarvo::FastInfoset;
using Tarvo::FastInfoset::Test::AllocationProbe;
using Tarvo::FastInfoset::Test::expectThrowWithMessage;

namespace {

typedef DocumentVocabulary DV;

// The tables whose entries are strings. Element and attribute names are left out because their
// entries have another type and their own accessors.
const DV::ID STRING_TABLES[] = {DV::PREFIX, DV::NAMESPACE_NAME, DV::LOCAL_NAME, DV::OTHER_NCNAME,
                                DV::OTHER_URI, DV::ATTRIBUTE_VALUE, DV::OTHER_STRING, DV::CONTENT_CHARACTER_CHUNK};

const DV::VocabularyImpl IMPLEMENTATIONS[] = {DV::VOC_HASH, DV::VOC_MAP, DV::VOC_VECTOR};

const char* const XML_NAMESPACE = "http://www.w3.org/XML/1998/namespace";

/// The state of a vocabulary no document has touched.
void expectFresh(const DV& v)
{
    // Alphabets and algorithms live in lists of their own, so the table lookup yields null for
    // these two identifiers even in a full vocabulary.
    EXPECT_EQ(nullptr, v.vocabulary(DV::RESTRICTED_ALPHABET));
    EXPECT_EQ(nullptr, v.vocabulary(DV::ENCODING_ALGORITHM));
    for (DV::ID id: STRING_TABLES)
    {
        SCOPED_TRACE(id);
        const Vocabulary<std::string>* pTable = v.vocabulary(id);
        // A failed ASSERT leaves only this helper; the calling test carries on after it.
        ASSERT_NE(nullptr, pTable);
        const bool predefined = id == DV::PREFIX || id == DV::NAMESPACE_NAME;
        // Position 0 holds the empty string in each table, so real entries count from 1. Prefixes
        // and namespace names also hold the XML entry at 1, which makes two.
        EXPECT_EQ(predefined ? 2u : 1u, pTable->size());
        EXPECT_EQ("", pTable->value(0));
    }
    EXPECT_EQ("xml", v.vocabulary(DV::PREFIX)->value(1));
    EXPECT_EQ(XML_NAMESPACE, v.vocabulary(DV::NAMESPACE_NAME)->value(1));
    for (const Vocabulary<QualifiedNameEntry>* pNames: {v.elementNames(), v.attributeNames()})
    {
        ASSERT_NE(nullptr, pNames);
        EXPECT_EQ(1u, pNames->size());
        EXPECT_EQ(QualifiedNameEntry(), pNames->value(0));
    }
    EXPECT_EQ(15u, v.restrictedAlphabets().alphabets().size());
    EXPECT_EQ(32u, v.encodingAlgorithms().encodings().size());
    EXPECT_EQ(32u, v.decodingAlgorithms().decodings().size());
}

/// Adds a prefix, a local name and an element name, as a document would.
void addEntries(DV& v)
{
    bool existed;
    // index() adds a missing entry and returns its position. "p" gets 2 after the empty string and
    // "xml"; "a" gets 1 after the empty string alone.
    EXPECT_EQ(2u, v.vocabulary(DV::PREFIX)->index("p", existed));
    EXPECT_EQ(1u, v.vocabulary(DV::LOCAL_NAME)->index("a", existed));
    // The 2 and the 1 are the positions just given to "p" and "a", so the strings must be added
    // before the name that refers to them.
    EXPECT_EQ(1u, v.elementNames()->index(QualifiedNameEntry(2, 0, 1), existed));
}

/// A string table that notes its destruction.
class TrackedTable: public VectorVocabulary<std::string>
{
public:
    explicit TrackedTable(int& destroyed): _destroyed(destroyed) {}
    ~TrackedTable() override { ++_destroyed; }

private:
    // Refers to the caller's counter, which must outlive the table because the destructor still
    // writes to it.
    int& _destroyed;
};

} // namespace

TEST(DocumentVocabularyTest, FreshVocabularyHoldsThePredefinedEntries)
{
    for (DV::VocabularyImpl impl: IMPLEMENTATIONS)
    {
        SCOPED_TRACE(impl);
        DV v(impl);
        expectFresh(v);
        EXPECT_EQ(impl, v.implementation());
        EXPECT_EQ("", v.uri());
    }
    DV external("urn:voc", DV::VOC_MAP);
    expectFresh(external);
    EXPECT_EQ("urn:voc", external.uri());
    EXPECT_EQ(DV::VOC_MAP, external.implementation());
    EXPECT_EQ(DV::VOC_HASH, DV().implementation());
}

TEST(DocumentVocabularyTest, TableImplementationFollowsTheChoice)
{
    DV hash(DV::VOC_HASH);
    DV map(DV::VOC_MAP);
    DV vector(DV::VOC_VECTOR);
    for (DV::ID id: STRING_TABLES)
    {
        SCOPED_TRACE(id);
        // A dynamic_cast to the wrong table class gives null, so these checks tell the three
        // implementations apart.
        EXPECT_NE(nullptr, dynamic_cast<const HashVocabulary<std::string>*>(hash.vocabulary(id)));
        EXPECT_NE(nullptr, dynamic_cast<const MapVocabulary<std::string>*>(map.vocabulary(id)));
        EXPECT_NE(nullptr, dynamic_cast<const VectorVocabulary<std::string>*>(vector.vocabulary(id)));
    }
    EXPECT_NE(nullptr, dynamic_cast<const HashVocabulary<QualifiedNameEntry>*>(hash.attributeNames()));
    EXPECT_NE(nullptr, dynamic_cast<const MapVocabulary<QualifiedNameEntry>*>(map.elementNames()));
    EXPECT_NE(nullptr, dynamic_cast<const VectorVocabulary<QualifiedNameEntry>*>(vector.elementNames()));

    // The hash tables have the documented capacities: 19 slots for other URIs.
    bool existed;
    Vocabulary<std::string>& uris = *hash.vocabulary(DV::OTHER_URI);
    // The empty string already fills one of the 19 slots, leaving 18 for "u1" to "u18" at
    // positions 1 to 18. The next new string finds no slot and throws.
    for (int i = 1; i < 19; ++i)
        EXPECT_EQ(static_cast<unsigned int>(i), uris.index("u" + std::to_string(i), existed));
    expectThrowWithMessage<Tarvo::PoolOverflowException>([&] { uris.index("one too many", existed); },
                                                         "Vocabulary hash table full");
}

TEST(DocumentVocabularyTest, DontInitializeBuildsNoTables)
{
    DV bare(DV::DONT_INITIALIZE);
    for (DV::ID id: STRING_TABLES)
        EXPECT_EQ(nullptr, bare.vocabulary(id));
    EXPECT_EQ(nullptr, bare.elementNames());
    EXPECT_EQ(nullptr, bare.attributeNames());
    EXPECT_EQ(DV::VOC_HASH, bare.implementation());
    EXPECT_EQ("", bare.uri());
    // The alphabet list is built even when the tables are not.
    EXPECT_EQ(15u, bare.restrictedAlphabets().alphabets().size());

    // Copying a bare vocabulary must cope with absent tables and must not create them.
    DV copy(bare);
    EXPECT_EQ(nullptr, copy.vocabulary(DV::PREFIX));
    EXPECT_EQ(nullptr, copy.elementNames());
}

// reset() also drops the alphabets a document added: kept, a second document
// parsed with the same vocabulary numbered its own alphabets from 17 and
// decoded its strings with the first document's characters.
TEST(DocumentVocabularyTest, ResetRestoresThePredefinedState)
{
    for (DV::VocabularyImpl impl: IMPLEMENTATIONS)
    {
        SCOPED_TRACE(impl);
        DV v("urn:kept", impl);
        addEntries(v);
        // Brings the alphabet list to 16 entries; expectFresh() then demands 15, so the reset has
        // to drop this one.
        v.restrictedAlphabets().add("ab");
        v.reset();
        expectFresh(v);
        EXPECT_EQ(impl, v.implementation());
        EXPECT_EQ("urn:kept", v.uri());
        bool existed;
        EXPECT_EQ(2u, v.vocabulary(DV::PREFIX)->index("q", existed)); // numbering starts over
    }
}

TEST(DocumentVocabularyTest, InitialTablesAreSharedUntilChanged)
{
    for (DV::VocabularyImpl impl: IMPLEMENTATIONS)
    {
        SCOPED_TRACE(impl);
        const DV a(impl);
        DV b(impl);
        const DV& constB = b;
        // Every vocabulary of a kind shows the same tables until it changes one.
        for (DV::ID id: STRING_TABLES) EXPECT_EQ(a.vocabulary(id), constB.vocabulary(id));
        EXPECT_EQ(a.elementNames(), constB.elementNames());
        EXPECT_EQ(&a.restrictedAlphabets().alphabets(), &constB.restrictedAlphabets().alphabets());

        bool existed;
        EXPECT_EQ(2u, b.vocabulary(DV::PREFIX)->index("p", existed));
        EXPECT_FALSE(b.isInitial(DV::PREFIX));
        EXPECT_NE(a.vocabulary(DV::PREFIX), constB.vocabulary(DV::PREFIX));
        EXPECT_EQ("xml", constB.vocabulary(DV::PREFIX)->value(1));
        b.restrictedAlphabets().add("ab");
        expectFresh(a); // the shared tables never change

        const DV copied(b);
        EXPECT_EQ(3u, copied.vocabulary(DV::PREFIX)->size());
        EXPECT_TRUE(copied.isInitial(DV::LOCAL_NAME));
        EXPECT_EQ(a.vocabulary(DV::LOCAL_NAME), copied.vocabulary(DV::LOCAL_NAME));
        EXPECT_EQ(16u, copied.restrictedAlphabets().alphabets().size());
    }
}

TEST(DocumentVocabularyTest, NewAndResetVocabulariesAllocateNothing)
{
    for (DV::VocabularyImpl impl: IMPLEMENTATIONS)
    {
        SCOPED_TRACE(impl);
        DV warm(impl); // the shared tables are made on first use
        expectFresh(warm);
        DV kept(impl);
        addEntries(kept);
        kept.reset();
        AllocationProbe probe;
        DV v(impl);
        const DV copied(v);
        DV moved(std::move(v));
        moved.reset();
        kept.reset(); // nothing entered since: nothing to do
        EXPECT_EQ(0u, probe.largest());
    }
}

TEST(DocumentVocabularyTest, ResetKeepsWhatTheLastDocumentLeftUnchanged)
{
    // Tables that can truncate (the hash and vector kinds) are cut back in
    // place; the others go back to the shared form. Either way the next
    // document starts fresh.
    for (DV::VocabularyImpl impl: IMPLEMENTATIONS)
    {
        SCOPED_TRACE(impl);
        DV v(impl);
        addEntries(v);
        const Vocabulary<std::string>* pLocal = v.vocabulary(DV::LOCAL_NAME);
        for (int round = 0; round < 3; ++round)
        {
            v.reset();
            expectFresh(v);
            EXPECT_TRUE(v.isInitial(DV::OTHER_STRING));
            if (impl != DV::VOC_MAP) EXPECT_EQ(pLocal, v.vocabulary(DV::LOCAL_NAME));
            else EXPECT_TRUE(v.isInitial(DV::LOCAL_NAME));
            addEntries(v);
        }
    }
    // A table given from outside is replaced by one of the vocabulary's own kind.
    int destroyed = 0;
    DV v(DV::VOC_VECTOR);
    v.initialize(DV::LOCAL_NAME, new TrackedTable(destroyed));
    v.reset();
    EXPECT_EQ(1, destroyed);
    expectFresh(v);
}

TEST(DocumentVocabularyTest, ClearLeavesABareVocabulary)
{
    DV v("urn:kept", DV::VOC_MAP);
    // Clearing removes the tables but keeps the URI and the implementation choice, which the later
    // reset needs to build the same kind of tables again.
    v.clear();
    EXPECT_EQ(nullptr, v.vocabulary(DV::PREFIX));
    EXPECT_EQ(nullptr, v.elementNames());
    EXPECT_EQ(DV::VOC_MAP, v.implementation());
    EXPECT_EQ("urn:kept", v.uri());
    v.reset();
    expectFresh(v);
}

// Copies own their tables: what one adds the other never sees.
TEST(DocumentVocabularyTest, CopiesAreIndependent)
{
    for (DV::VocabularyImpl impl: IMPLEMENTATIONS)
    {
        SCOPED_TRACE(impl);
        DV source("urn:source", impl);
        addEntries(source);
        DV copy(source);
        // Starts with its own hash tables, so the assignment has to replace the tables, the URI
        // and the implementation alike.
        DV assigned;
        assigned = source;
        for (DV* pTarget: {&copy, &assigned})
        {
            bool existed;
            // exists() only looks an entry up. Using index() here would add a lost entry and could
            // hide the loss.
            EXPECT_EQ(2u, pTarget->vocabulary(DV::PREFIX)->exists("p", existed));
            EXPECT_TRUE(existed);
            EXPECT_EQ(1u, pTarget->elementNames()->exists(QualifiedNameEntry(2, 0, 1), existed));
            EXPECT_TRUE(existed);
            EXPECT_EQ("urn:source", pTarget->uri());
            EXPECT_EQ(impl, pTarget->implementation());
            EXPECT_NE(source.vocabulary(DV::PREFIX), pTarget->vocabulary(DV::PREFIX));

            pTarget->vocabulary(DV::LOCAL_NAME)->index("b", existed);
            pTarget->attributeNames()->index(QualifiedNameEntry(0, 0, 2), existed);
        }
        // The two are the empty string and "a". The "b" added to both targets must not show up
        // here, nor the attribute name in the next check.
        EXPECT_EQ(2u, source.vocabulary(DV::LOCAL_NAME)->size());
        EXPECT_EQ(1u, source.attributeNames()->size());

        DV& self = source;
        // Self-assignment must keep the content: the empty string, "xml" and "p" make three.
        // Dropping the old tables before copying them would lose all three.
        source = self;
        EXPECT_EQ(3u, source.vocabulary(DV::PREFIX)->size());
    }
}

TEST(DocumentVocabularyTest, MoveLeavesTheSourceBare)
{
    DV source("urn:moved", DV::VOC_VECTOR);
    addEntries(source);
    // Remembered so that the checks below can tell a handed-over table from a copied one: the
    // address has to stay the same through both moves.
    const Vocabulary<std::string>* pPrefixes = source.vocabulary(DV::PREFIX);
    DV target(std::move(source));
    EXPECT_EQ(pPrefixes, target.vocabulary(DV::PREFIX));
    EXPECT_EQ("urn:moved", target.uri());
    EXPECT_EQ(DV::VOC_VECTOR, target.implementation());
    EXPECT_EQ(nullptr, source.vocabulary(DV::PREFIX));
    DV other;
    other = std::move(target);
    EXPECT_EQ(pPrefixes, other.vocabulary(DV::PREFIX));
}

TEST(DocumentVocabularyTest, DifferenceHoldsWhatWasAdded)
{
    for (DV::VocabularyImpl impl: IMPLEMENTATIONS)
    {
        SCOPED_TRACE(impl);
        DV v("urn:v", impl);
        // The two sides may use different implementations. The result takes the left one's
        // implementation but not its URI.
        DV nothing = v - DV(DV::VOC_HASH);
        EXPECT_EQ(impl, nothing.implementation());
        EXPECT_EQ("", nothing.uri());
        EXPECT_EQ(nullptr, nothing.vocabulary(DV::RESTRICTED_ALPHABET));
        for (DV::ID id: STRING_TABLES)
        {
            SCOPED_TRACE(id);
            // Tables with nothing new are present and empty, unlike those of a bare vocabulary,
            // which are null.
            ASSERT_NE(nullptr, nothing.vocabulary(id));
            EXPECT_TRUE(nothing.vocabulary(id)->empty());
        }
        EXPECT_TRUE(nothing.elementNames()->empty());
        EXPECT_TRUE(nothing.attributeNames()->empty());
        EXPECT_TRUE(nothing.restrictedAlphabets().alphabets().empty());

        addEntries(v);
        v.restrictedAlphabets().add("xyz");
        DV added = v - DV(DV::VOC_HASH);
        for (DV::ID id: STRING_TABLES)
        {
            SCOPED_TRACE(id);
            const Vocabulary<std::string>& table = *added.vocabulary(id);
            if (id == DV::PREFIX || id == DV::LOCAL_NAME)
            {
                // Three prefixes less the two predefined ones leaves "p", now at position 0. Local
                // names go from two to one in the same way.
                ASSERT_EQ(1u, table.size());
                EXPECT_EQ(id == DV::PREFIX ? "p" : "a", table.value(0));
            }
            else
                EXPECT_TRUE(table.empty());
        }
        ASSERT_EQ(1u, added.elementNames()->size());
        // The entry keeps the numbers 2 and 1 from the full vocabulary, although "p" and "a" now
        // stand at position 0 in their own tables.
        EXPECT_EQ(QualifiedNameEntry(2, 0, 1), added.elementNames()->value(0));
        EXPECT_TRUE(added.attributeNames()->empty());
        ASSERT_EQ(1u, added.restrictedAlphabets().alphabets().size());
        EXPECT_EQ("xyz", added.restrictedAlphabets().alphabets()[0].alphabet());
    }
}

TEST(DocumentVocabularyTest, DifferenceAgainstMissingTables)
{
    DV v;
    addEntries(v);
    // A bare vocabulary has fewer tables than this one: a programming error.
    try
    {
        DV result = v - DV(DV::DONT_INITIALIZE);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const Tarvo::AssertionViolationException& exc)
    {
        EXPECT_NE(std::string::npos, exc.message().find("doc.hasTables()")) << exc.message();
    }

    // A bare vocabulary minus anything stays bare; a table against a missing one is copied whole.
    DV bare(DV::DONT_INITIALIZE);
    DV stillBare = bare - v;
    EXPECT_EQ(nullptr, stillBare.vocabulary(DV::PREFIX));
    EXPECT_EQ(nullptr, stillBare.elementNames());

    DV partial;
    partial.initialize(DV::LOCAL_NAME, nullptr);
    DV whole = v - partial;
    EXPECT_EQ(2u, whole.vocabulary(DV::LOCAL_NAME)->size());
    EXPECT_EQ("a", whole.vocabulary(DV::LOCAL_NAME)->value(1));
}

TEST(DocumentVocabularyTest, InitializeReplacesAndOwnsATable)
{
    // Declared outside the block so that it is still there when the vocabularies destroy their
    // tables at the closing brace.
    int destroyed = 0;
    {
        DV v;
        TrackedTable* pFirst = new TrackedTable(destroyed);
        v.initialize(DV::OTHER_URI, pFirst);
        EXPECT_EQ(pFirst, v.vocabulary(DV::OTHER_URI));
        v.initialize(DV::OTHER_URI, new TrackedTable(destroyed));
        EXPECT_EQ(1, destroyed); // the replaced one
        DV bare(DV::DONT_INITIALIZE);
        bare.initialize(DV::OTHER_STRING, new TrackedTable(destroyed));
        EXPECT_NE(nullptr, bare.vocabulary(DV::OTHER_STRING));
        EXPECT_EQ(nullptr, bare.vocabulary(DV::PREFIX));
    }
    // One table was replaced, one went with v and one with bare. A count of two would mean a leak,
    // and the test itself deletes nothing.
    EXPECT_EQ(3, destroyed);
}
