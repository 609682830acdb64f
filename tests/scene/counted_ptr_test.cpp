/*
 * Checks that CountedPtr keeps an Object's reference count right through copies, moves,
 * assignments and resets, and deletes it once when the last reference goes. The test classes count
 * their destructor calls in a Counters that the test owns, so a deletion can be seen after the
 * object is gone.
 */
#include "tavril/scene/counted_ptr.h"

#include <gtest/gtest.h>

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::Object;

namespace {

// Declared before the pointers in each test, so it is destroyed after them and the destructors
// still have something to count in.
struct Counters {
    int baseDestroyed = 0;
    int derivedDestroyed = 0;
};

class Base : public Object {
public:
    explicit Base(Counters& counters)
        : m_counters(counters)
    {
    }
    ~Base() override { ++m_counters.baseDestroyed; }

private:
    Counters& m_counters;
};

class Derived : public Base {
public:
    explicit Derived(Counters& counters)
        : Base(counters)
        , m_counters(counters)
    {
    }
    // The base destructor runs after this one, so deleting one Derived raises both counters.
    ~Derived() override { ++m_counters.derivedDestroyed; }

private:
    Counters& m_counters;
};

// Holds the only reference to another object.
class Holder : public Object {
public:
    CountedPtr<Base> inner;
};

} // namespace

TEST(CountedPtr, NewObjectStartsAtZeroAndIsHeldOnce)
{
    Counters counters;
    auto* raw = new Base(counters);
    // A new object counts no references, so it is not deleted by itself until some CountedPtr has
    // held it.
    EXPECT_EQ(raw->refCount(), 0);
    CountedPtr<Base> held(raw);
    EXPECT_EQ(raw->refCount(), 1);
    CountedPtr<Base> copy = held;
    EXPECT_EQ(raw->refCount(), 2);
    EXPECT_TRUE(copy == held);
    EXPECT_TRUE(copy == raw);
}

TEST(CountedPtr, SelfAssignmentLeavesCountUnchanged)
{
    Counters counters;
    CountedPtr<Base> p = makeCounted<Base>(counters);
    CountedPtr<Base>& alias = p;
    p = alias;
    EXPECT_EQ(p->refCount(), 1);
    // Assigning the raw pointer already held must take the new reference before dropping the old,
    // or the count would touch 0 and delete the object.
    p = p.get();
    EXPECT_EQ(p->refCount(), 1);
    EXPECT_EQ(counters.baseDestroyed, 0);
}

TEST(CountedPtr, AssigningNullDeletesLastHeldTarget)
{
    Counters counters;
    CountedPtr<Base> p = makeCounted<Base>(counters);
    CountedPtr<Base> other = p;
    p = nullptr;
    EXPECT_EQ(counters.baseDestroyed, 0);
    EXPECT_EQ(other->refCount(), 1);
    other.reset();
    EXPECT_EQ(counters.baseDestroyed, 1);
    EXPECT_FALSE(other);
    EXPECT_TRUE(other == nullptr);
}

TEST(CountedPtr, NewTargetHeldOnlyByOldTargetSurvivesAssignment)
{
    Counters counters;
    CountedPtr<Holder> holder = makeCounted<Holder>();
    holder->inner = makeCounted<Base>(counters);
    Base* inner = holder->inner.get();
    ASSERT_EQ(inner->refCount(), 1);

    CountedPtr<Object> p = holder;
    holder.reset();
    // The argument lives inside the object that the assignment releases.
    p = static_cast<Holder*>(p.get())->inner;
    // Had the old target been released first, the Holder and its inner pointer would be gone
    // before the new target was counted.
    EXPECT_EQ(p.get(), inner);
    EXPECT_EQ(inner->refCount(), 1);
    EXPECT_EQ(counters.baseDestroyed, 0);
    p.reset();
    EXPECT_EQ(counters.baseDestroyed, 1);
}

TEST(CountedPtr, LastReleaseRunsDerivedDestructorOnce)
{
    Counters counters;
    {
        // Only a pointer to Base is kept, so the right destructor is reached through the virtual
        // one.
        CountedPtr<Base> asBase = makeCounted<Derived>(counters);
        CountedPtr<Derived> asDerived(static_cast<Derived*>(asBase.get()));
        EXPECT_EQ(asBase->refCount(), 2);
    }
    EXPECT_EQ(counters.derivedDestroyed, 1);
    EXPECT_EQ(counters.baseDestroyed, 1);
}

TEST(CountedPtr, MoveTransfersTheReferenceWithoutCounting)
{
    Counters counters;
    CountedPtr<Derived> source = makeCounted<Derived>(counters);
    Derived* raw = source.get();
    CountedPtr<Base> target(std::move(source));
    EXPECT_FALSE(source);
    EXPECT_EQ(raw->refCount(), 1);

    CountedPtr<Base> other = makeCounted<Base>(counters);
    other = std::move(target);
    EXPECT_EQ(counters.baseDestroyed, 1); // the previous target of other
    EXPECT_EQ(other.get(), raw);
    EXPECT_EQ(raw->refCount(), 1);

    // With two references held, moving one onto the other has to drop one: the count goes from 2
    // to 1.
    CountedPtr<Base> same = other;
    other = std::move(same);
    EXPECT_EQ(raw->refCount(), 1);
    EXPECT_EQ(counters.derivedDestroyed, 0);
}

TEST(CountedPtr, ArraysStartNull)
{
    CountedPtr<Base> faces[6];
    for (const auto& face : faces) {
        EXPECT_EQ(face.get(), nullptr);
    }
}
