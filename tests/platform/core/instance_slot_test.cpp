/*
 * Checks the rules of InstanceSlot, which holds one instance per component class in each world.
 * The tests put components on real objects, claim the slot with ClaimFirst or ClaimLast, then read
 * it through Get after the holder is destroyed, released or hidden by Quit. The kinds are empty
 * types that serve only as slot keys. Whether Get answers depends on two things kept apart: who
 * holds the slot, and whether that world has quit.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TestWorld.h"
#include "platform/core/World.h"

using namespace engine;

namespace {

struct FirstKind : Component {};
struct LastKind : Component {};
struct OtherKind : Component {};

class InstanceSlotTest : public testing_support::TestWorld {
protected:
    template <class T>
    T* Make(const char* name) {
        return GameObject::Create(name)->AddComponent<T>();
    }
    void Gone(Component* c) {
        // Destroy alone leaves the object alive until the end of a frame, so the step is what
        // makes the slot's holder really gone.
        Destroy(c->gameObject());
        StepFrames(1);
    }
};

TEST_F(InstanceSlotTest, FirstClaimHoldsUntilItsObjectIsGone) {
    auto* a = Make<FirstKind>("A");
    auto* b = Make<FirstKind>("B");
    EXPECT_TRUE(InstanceSlot<FirstKind>::ClaimFirst(a));
    EXPECT_FALSE(InstanceSlot<FirstKind>::ClaimFirst(b)) << "an earlier live instance stays";
    EXPECT_FALSE(InstanceSlot<FirstKind>::ClaimFirst(a)) << "a claim that changes nothing takes nothing";
    EXPECT_EQ(InstanceSlot<FirstKind>::Get(), a);
    EXPECT_EQ(InstanceSlot<OtherKind>::Get(), nullptr) << "slots are per class";
    Gone(a);
    EXPECT_EQ(InstanceSlot<FirstKind>::Get(), nullptr) << "the destroyed instance reads as none, b does not step in";
    EXPECT_TRUE(InstanceSlot<FirstKind>::ClaimFirst(b)) << "a slot whose object is gone can be claimed again";
    EXPECT_EQ(InstanceSlot<FirstKind>::Get(), b);
}

TEST_F(InstanceSlotTest, LastClaimWinsAndADestroyedOneIsKept) {
    auto* a = Make<LastKind>("A");
    auto* b = Make<LastKind>("B");
    InstanceSlot<LastKind>::ClaimLast(a);
    InstanceSlot<LastKind>::ClaimLast(b);
    EXPECT_EQ(InstanceSlot<LastKind>::Get(), b);
    Gone(b);
    EXPECT_EQ(InstanceSlot<LastKind>::Get(), nullptr) << "the earlier one is not reachable again";
}

TEST_F(InstanceSlotTest, QuitHidesTheInstanceForGoodAndReleaseEmptiesOnlyItsOwn) {
    auto* a = Make<FirstKind>("A");
    auto* b = Make<FirstKind>("B");
    InstanceSlot<FirstKind>::ClaimFirst(a);
    InstanceSlot<FirstKind>::Release(b);
    EXPECT_EQ(InstanceSlot<FirstKind>::Get(), a) << "b never held the slot";
    InstanceSlot<FirstKind>::Release(a);
    EXPECT_EQ(InstanceSlot<FirstKind>::Get(), nullptr);
    EXPECT_TRUE(InstanceSlot<FirstKind>::ClaimFirst(b));

    InstanceSlot<FirstKind>::Quit();
    EXPECT_EQ(InstanceSlot<FirstKind>::Get(), nullptr);
    EXPECT_FALSE(InstanceSlot<FirstKind>::ClaimFirst(a)) << "the quit flag hides the instance, the slot stays held";
    // Only the destruction of b frees the slot. The claim by a then succeeds, but the quit flag
    // outlasts the holder.
    Gone(b);
    EXPECT_TRUE(InstanceSlot<FirstKind>::ClaimFirst(a));
    EXPECT_EQ(InstanceSlot<FirstKind>::Get(), nullptr) << "still none after a new claim";
}

TEST_F(InstanceSlotTest, EachWorldKeepsItsOwnSlots) {
    auto* a = Make<FirstKind>("A");
    InstanceSlot<FirstKind>::ClaimFirst(a);
    InstanceSlot<FirstKind>::Quit();
    {
        // Declared before the inner world so that it is destroyed after it: the world goes first,
        // then the scope restores the outer one.
        World::CurrentScope scope;  // this test's world is current again afterwards
        World other(WorldOptions{});
        EXPECT_EQ(InstanceSlot<FirstKind>::Get(), nullptr);
        auto* c = GameObject::Create("C")->AddComponent<FirstKind>();
        EXPECT_TRUE(InstanceSlot<FirstKind>::ClaimFirst(c));
        EXPECT_EQ(InstanceSlot<FirstKind>::Get(), c) << "another world's quit flag is not this one's";
    }
    // Here a is still alive and in its slot, but the first world's own quit flag hides it.
    EXPECT_EQ(InstanceSlot<FirstKind>::Get(), nullptr);
}

}  // namespace
