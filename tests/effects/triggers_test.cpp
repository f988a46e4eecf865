/*
 * Sends real physics contacts and pointer clicks at the components that report them, and counts
 * the reports. The collision fixture builds one gate and hooks a counter to each of its four
 * events; Hit then throws a single ball at it and removes the ball, so a call stands for one
 * contact. The press test builds its own canvas and records the position of each press.
 */
#include <gtest/gtest.h>

#include "effects/CollisionTrigger.h"
#include "effects/EffectsFixture.h"
#include "effects/UITrigger.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

using namespace engine;

namespace {

class CollisionTriggerTest : public testing_support::EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        GameObject* go = GameObject::Create("Gate");
        // Four units wide, so balls thrown at x -1, 0 and 1 all meet it.
        go->AddComponent<BoxCollider>()->set_size({4, 2, 0.5f});
        trigger = go->AddComponent<CollisionTrigger>();
        trigger->OnFirstCollisionEnter.AddListener([this] { ++firstCollisions; });
        trigger->OnFirstTriggerEnter.AddListener([this] { ++firstTriggers; });
        trigger->OnCollisionHappen.Add([this](const Collision&) { ++collisions; });
        trigger->OnColliderHappen.Add([this](Collider*) { ++triggers; });
    }
    // A body that flies into the gate from `x` along +z and is gone again after the contact.
    void Hit(const std::string& tag, float x = 0, bool asTrigger = false) {
        // The running number gives each ball its own name, which the log checks look for.
        GameObject* b = GameObject::Create("Ball" + std::to_string(++balls));
        b->set_tag(tag);
        b->transform()->set_position({x, 0, -2});
        auto* rb = b->AddComponent<Rigidbody>();
        rb->set_useGravity(false);
        auto* s = b->AddComponent<SphereCollider>();
        s->set_radius(0.3f);
        s->set_isTrigger(asTrigger);
        // The ball touches the gate's near face (z -0.25) with its centre at z -0.55, after 1.45
        // units or about 0.18 s, well within the half second stepped.
        rb->set_velocity({0, 0, 8});
        StepSeconds(0.5);
        // Removed before the next throw, so that a ball left lying at the gate cannot add contacts
        // of its own.
        Destroy(b);
        StepFrames(1);
    }
    CollisionTrigger* trigger = nullptr;
    int firstCollisions = 0, firstTriggers = 0, collisions = 0, triggers = 0, balls = 0;
};

TEST_F(CollisionTriggerTest, FirstTaggedCollisionFiresOnceEveryCollisionIsReported) {
    trigger->filterTags = {"Enemy", "Player"};
    Hit("Untagged", -1);
    EXPECT_EQ(firstCollisions, 0);
    Hit("Player", 0);
    Hit("Player", 1);
    EXPECT_EQ(firstCollisions, 1);
    EXPECT_EQ(collisions, 3);
    // Three balls hit and two had a listed tag, but the count stops at the first tagged one.
    EXPECT_EQ(trigger->collisionCount, 1);
}

TEST_F(CollisionTriggerTest, EmptyFilterNeverFiresButListsStillAct) {
    GameObject* on = GameObject::Create("On");
    on->SetActive(false);
    GameObject* off = GameObject::Create("Off");
    GameObject* both = GameObject::Create("Both");
    trigger->activeObj = {on, both};
    // One object is in both lists to show the order in which they are applied.
    trigger->disactiveObj = {off, both};
    Hit("Player");
    EXPECT_EQ(firstCollisions, 0);
    EXPECT_EQ(collisions, 1);
    EXPECT_TRUE(on->activeSelf());
    EXPECT_FALSE(off->activeSelf());
    EXPECT_FALSE(both->activeSelf());  // made active, then inactive
}

TEST_F(CollisionTriggerTest, TriggerContactOfAnyTagFiresOnceAndLogsTheName) {
    // No filter is set here: contacts with trigger colliders are reported whatever the tag, unlike
    // the first-collision event, which an empty filter silences.
    Hit("Untagged", 0, true);
    Hit("Untagged", 1, true);
    EXPECT_EQ(firstTriggers, 1);
    EXPECT_EQ(triggers, 2);
    EXPECT_EQ(collisions, 0);
    EXPECT_TRUE(Logged("Ball1"));
    EXPECT_TRUE(Logged("Ball2"));
}

class UITriggerTest : public testing_support::EffectsTest {};

TEST_F(UITriggerTest, PressOnTheElementIsReported) {
    world->GetSystem<EventSystem>();
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    GameObject* panel = GameObject::Create("Pad", canvas->transform());
    auto* rt = panel->AddComponent<RectTransform>();
    rt->set_sizeDelta({200, 200});
    panel->AddComponent<Image>();
    auto* ui = panel->AddComponent<Scripts::TamskGameKit::UI::Utils::UITrigger>();
    std::vector<Vector2> presses;
    ui->OnMousePress.Add([&](PointerEventData& e) { presses.push_back(e.position); });
    // The pad is 200 by 200 around the middle of the screen, so this click lands at its centre.
    Click({360, 640});
    Click({10, 10});  // outside the element
    // Exactly one, so the click outside must not have been reported.
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].x, 360);
}

}  // namespace
