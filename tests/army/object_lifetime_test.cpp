// Tweens, delayed calls and routines the army starts end with the object they act on.
#include <gtest/gtest.h>

#include "army/ArmyFixture.h"
#include "platform/tween/Tween.h"

using namespace engine;
using Scripts::TamskGameKit::Tools::AnimationData;

namespace {

class ArmyLifetimeTest : public testing_support::ArmyTest {};

TEST_F(ArmyLifetimeTest, EverythingStartedOnADestroyedObjectEndsQuietly) {
    ModelChild* m = Member("MeleeSoldier1", {0, 0, 0});
    Member("RangedSoldier1", {2, 0, 0});
    StepFrames(1);
    // An endless colour loop, a line-up slide, a count and a fade on the display, a merge walk.
    ASSERT_FALSE(m->materialAnimations.empty());
    Scripts::TamskGameKit::Tools::MaterialAnimation* anim = m->materialAnimations[0].get();
    AnimationData pulse;
    pulse.name = "Pulse";
    pulse.colors = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    pulse.frames = {0.1f, 0.1f};
    pulse.loop = -1;
    anim->dataList = std::make_shared<std::vector<AnimationData>>(std::vector<AnimationData>{pulse});
    anim->PlayAnimationByString("Pulse");
    TweenLocalMoveZ(m->transform(), 3.0f, 5.0f);
    hud->UpdateLevelText(1, 50);
    hud->Fadeout();
    ModelChild* s = Stray("MeleeSoldier1", {0.35f, 0, 0.35f});
    StepFrames(2);
    ASSERT_TRUE(s->rb->isKinematic());  // walking
    army->Invoke("ShowFailPanel", 1.0f);
    EXPECT_GT(Tweens::TotalActiveTweens(), 0);

    DestroyImmediate(hudObj);
    Destroy(level);
    StepFrames(2);
    EXPECT_EQ(Tweens::TotalActiveTweens(), 0);
    EXPECT_EQ(world->runningRoutines(), 0u);
    StepSeconds(2.0);  // the delayed call of the destroyed army does not run
    EXPECT_FALSE(world->Find("Army"));
}

}  // namespace
