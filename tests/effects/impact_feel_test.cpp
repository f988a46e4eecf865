// The big moments shake the level camera (from data strengths) and the boss's fall holds time back;
// the shake sits on top of the camera's follow and leaves it where it would have stood.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "effects/ImpactFeel.h"
#include "path/ArmyFollowCamera.h"
#include "platform/framing/FramingGroup.h"
#include "platform/render/CameraShake.h"

using namespace engine;
using Scripts::TamskGameKit::Utils::ImpactFeel;

namespace {

// The fight group starts empty and the foe is created outside it, so a test chooses the moment the
// fight begins. Build is called by the tests themselves because one of them needs a world without
// an ImpactFeel.
class ImpactFeelTest : public testing_support::TestWorld {
protected:
    void Build() {
        GameObject* armyGo = GameObject::Create("Army");
        army = armyGo->AddComponent<FramingGroup>();
        GameObject* soldier = GameObject::Create("Soldier", armyGo->transform());
        army->AddMember(soldier->transform(), 1, 1);
        fight = GameObject::Create("Fight")->AddComponent<FramingGroup>();
        foe = GameObject::Create("Foe");
        foe->transform()->set_position({0, 0, 8});
        GameObject* cam = GameObject::Create("Camera");
        follow = cam->AddComponent<ArmyFollowCamera>();
        follow->targetGroup = army;
        follow->fightGroup = fight;
        shake = cam->AddComponent<CameraShake>();
        feel = cam->AddComponent<ImpactFeel>();
        // Thirty frames give the follow camera time to settle, so a position read after Build
        // serves as the resting point.
        StepFrames(30);
    }
    FramingGroup* army = nullptr;
    FramingGroup* fight = nullptr;
    GameObject* foe = nullptr;
    ArmyFollowCamera* follow = nullptr;
    CameraShake* shake = nullptr;
    ImpactFeel* feel = nullptr;
};

TEST_F(ImpactFeelTest, TheWallShakesTheCameraForAFewFramesAndLeavesItWhereItStood) {
    Build();
    const Vector3 still = follow->transform()->position();
    ImpactFeel::WallCollapsed();
    EXPECT_FLOAT_EQ(shake->strength(), feel->wallCollapse);
    // The largest offset over six frames is kept, since a shake can pass close to its centre in a
    // single frame.
    float moved = 0;
    for (int i = 0; i < 6; ++i) {
        StepFrames(1);
        moved = std::max(moved, (follow->transform()->position() - still).magnitude());
    }
    EXPECT_GT(moved, 0.05f) << "the shake shows";
    // The strength bounds the offset, with one percent of slack for rounding.
    EXPECT_LT(moved, feel->wallCollapse * 1.01f);
    StepSeconds(feel->shakeSeconds + 0.1);
    EXPECT_FLOAT_EQ(shake->strength(), 0.0f);
    EXPECT_LT((follow->transform()->position() - still).magnitude(), 1e-4f) << "no drift from the follow";
}

TEST_F(ImpactFeelTest, ASoldierLostShakesOnlyInAFightAndLessThanTheBigMoments) {
    Build();
    ImpactFeel::SoldierLost();
    EXPECT_FLOAT_EQ(shake->strength(), 0.0f) << "walking: a trap's victim shakes nothing";
    // A member in the fight group is what makes the same call shake the camera now; it did nothing
    // while the group was empty.
    fight->AddMember(foe->transform(), 1, 1);
    ImpactFeel::SoldierLost();
    EXPECT_FLOAT_EQ(shake->strength(), feel->soldierLost);
    EXPECT_LT(feel->soldierLost, feel->wallCollapse);
    // A strong shake is not cut short by a weak one.
    ImpactFeel::BossFell();
    ImpactFeel::SoldierLost();
    EXPECT_FLOAT_EQ(shake->strength(), feel->bossFall);
}

TEST_F(ImpactFeelTest, TheBossFallHoldsTimeBackForAMoment) {
    Build();
    ImpactFeel::BossFell();
    // No frame has run since the call, so the full hold is still left.
    EXPECT_FLOAT_EQ(world->hitStopLeft(), feel->hitStopSeconds);
    StepFrames(1);
    // The frame step is scaled during the hold: a scale of 0.1, for example, would give 0.1 / 60,
    // about 0.0017 s.
    EXPECT_NEAR(world->deltaTime(), feel->hitStopScale / 60.0f, 1e-6f);
    StepSeconds(feel->hitStopSeconds + 0.05);
    StepFrames(1);
    EXPECT_NEAR(world->deltaTime(), 1.0f / 60.0f, 1e-6f);
}

// Build is not called, so the static calls have no component to act on. They must return quietly,
// leaving a lone CameraShake and the clock untouched.
TEST_F(ImpactFeelTest, WithoutAnImpactFeelNothingShakes) {
    GameObject* cam = GameObject::Create("Camera");
    auto* s = cam->AddComponent<CameraShake>();
    ImpactFeel::WallCollapsed();
    ImpactFeel::BossFell();
    EXPECT_FLOAT_EQ(s->strength(), 0.0f);
    EXPECT_FLOAT_EQ(world->hitStopLeft(), 0.0f);
}

}  // namespace
