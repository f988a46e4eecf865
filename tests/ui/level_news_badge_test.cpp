// The NEW badge on the start button, in the shipped start scene: it shows for a level never started
// and goes with the tap that starts it.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "tools/Game.h"
#include "tools/StartScene.h"
#include "flow/GameManager.h"
#include "platform/data/Settings.h"
#include "platform/physics/Physics.h"
#include "platform/ui/UI.h"
#include "ui/LevelPanels.h"
#include "ui/LevelNewsBadge.h"

using namespace engine;
using Scripts::TamskGameKit::UI::Utils::LevelNewsBadge;

namespace {

class LevelNewsBadgeTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        tools::RegisterAllTypes();
        world->GetSystem<PhysicsSystem>();
        world->GetSystem<EventSystem>();
        ASSERT_NE(tools::LoadStartScene(*world), nullptr) << Resources::lastError();
        StepSeconds(0.5);  // the start panel's show clip
        gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        badge = FindObjectOfType<LevelNewsBadge>();
        ASSERT_NE(badge, nullptr);
    }
    bool Shown() const { return badge->badge && badge->badge->activeInHierarchy(); }
    void TapStart() {
        StepSeconds(0.5);
        const Rect r = badge->GetComponent<RectTransform>()->GetScreenRect();
        Click({r.x + r.width * 0.3f, r.y + r.height * 0.5f});

        StepFrames(2);
    }
    GameManager* gm = nullptr;
    LevelNewsBadge* badge = nullptr;
};

TEST_F(LevelNewsBadgeTest, ShowsForANewLevelUntilItIsStarted) {
    EXPECT_EQ(gm->curLevel, 0);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(badge->badge->name(), "NewSign(Clone)");
    TapStart();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Settings::GetInt(LevelNewsBadge::kSeenKey, -1), 0);

    // The same level again: nothing new.
    gm->RestartLevel();
    StepFrames(3);
    EXPECT_FALSE(Shown());

    // The next level is new until its own start.
    gm->NextLevel();
    StepFrames(3);
    EXPECT_EQ(gm->curLevel, 1);
    EXPECT_TRUE(Shown());
    TapStart();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Settings::GetInt(LevelNewsBadge::kSeenKey, -1), 1);
    world->DestroyAll();
}

}  // namespace
