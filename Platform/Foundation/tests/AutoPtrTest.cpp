/*
 * Checks that AutoPtr copies share one object through its reference count and that an empty
 * pointer throws when dereferenced, using a type that counts its live instances.
 */
#include "Tarvo/AutoPtr.h"

#include "Tarvo/Exception.h"
#include "Tarvo/RefCountedObject.h"

#include <gtest/gtest.h>

using namespace Tarvo;

namespace {

struct Counted: public RefCountedObject
{
    explicit Counted(int& alive): _alive(alive) { ++_alive; }
    ~Counted() override { --_alive; }
    int& _alive;
};

} // namespace

TEST(AutoPtrTest, CountsReferencesAndRefusesEmptyDereference)
{
    int alive = 0;
    {
        AutoPtr<Counted> a(new Counted(alive));
        AutoPtr<Counted> b(a);
        EXPECT_EQ(2, a->referenceCount());
        // Dropping one owner must lower the count without destroying the object.
        b.reset();
        EXPECT_EQ(1, a->referenceCount());
        EXPECT_EQ(1, alive);
    }
    EXPECT_EQ(0, alive);
    AutoPtr<Counted> empty;
    EXPECT_THROW(*empty, NullPointerException);
    EXPECT_THROW(empty->referenceCount(), NullPointerException);
}
