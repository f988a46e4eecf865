// The steering tutorial in the shipped game: the hand and "Drag to steer" over the road of Level 1
// after the tap, gone at the player's first drag, which is stored, so it never comes back; a player
// who has never dragged sees it again on that level, and on no other.
#include <gtest/gtest.h>

#include "LaunchedGame.h"
#include "ui/PausePanel.h"
#include "ui/SteerTutorial.h"

using namespace engine;
using namespace Scripts::TamskGameKit;
using UI::Panel::SteerTutorial;

namespace {

class SteerTutorialTest : public testing_support::LaunchedGame {
protected:
    SteerTutorial* Tutorial() {
        auto* panel = UI::Panel::GamePanel::Instance();
        return panel ? panel->GetComponentInChildren<SteerTutorial>(true) : nullptr;
    }
    bool Showing() {
        SteerTutorial* t = Tutorial();
        return t && t->shown() && t->group->alpha() == 1.0f && t->gameObject()->activeInHierarchy();
    }
    void Retry() {
        GameManager::Instance()->LevelFailed();
        StepFrames(2);
        UI::Panel::FailurePanel::Instance()->OnRetryClicked();
        StepSeconds(0.5);
    }
};

TEST_F(SteerTutorialTest, ShownAfterTheTapUntilTheFirstDragWhichIsStoredAndEndsItForGood) {
    Launch(0);
    EXPECT_FALSE(Showing()) << "not before the tap";
    TapToStart();
    ASSERT_NE(Tutorial(), nullptr);
    EXPECT_TRUE(Showing());
    // The hand moves from side to side.
    const float x0 = Tutorial()->hand->anchoredPosition().x;
    StepSeconds(0.3);
    EXPECT_NE(Tutorial()->hand->anchoredPosition().x, x0);
    // Taps are no drag: one on the road, and one on the pause button and back.
    Click({360, 400});
    ClickOn("PauseButton");
    EXPECT_FALSE(Showing()) << "hidden under the pause";
    ClickOn("ResumeButton");
    EXPECT_TRUE(Showing());
    // Nor is a press that hardly moves.
    DragSideways(8, 2);
    EXPECT_TRUE(Showing());
    EXPECT_FALSE(SteerTutorial::HasSteered());

    DragSideways(60);
    EXPECT_FALSE(Showing());
    EXPECT_TRUE(SteerTutorial::HasSteered());
    EXPECT_EQ(Settings::GetInt(SteerTutorial::kSteeredKey, 0), 1);

    Retry();
    TapToStart();
    StepSeconds(0.5);
    EXPECT_FALSE(Showing()) << "a player who has steered is not told again";

    // Nor in the next run of the game.
    world->DestroyAll();
    ReopenWorld();
    Launch(0);
    TapToStart();
    StepSeconds(0.5);
    EXPECT_FALSE(Showing());
    world->DestroyAll();
}

TEST_F(SteerTutorialTest, APlayerWhoNeverDraggedSeesItAgainOnTheFirstLevelOnly) {
    Launch(0);
    TapToStart();
    EXPECT_TRUE(Showing());
    Retry();
    EXPECT_FALSE(Showing()) << "back at the tap";
    TapToStart();
    EXPECT_TRUE(Showing());
    // Won without a drag: the next level teaches something else.
    GameManager::Instance()->LevelVictory();
    StepFrames(2);
    UI::Panel::VictoryPanel::Instance()->OnNextLevelClicked();
    StepSeconds(0.5);
    TapToStart();
    StepSeconds(0.5);
    EXPECT_FALSE(Showing());
    // A drag there is the first all the same.
    DragSideways(60);
    EXPECT_TRUE(SteerTutorial::HasSteered());
    world->DestroyAll();
}

TEST_F(SteerTutorialTest, HiddenWhileTheArmyCannotBeSteeredAndBackWhenItCan) {
    Launch(0);
    TapToStart();
    ASSERT_TRUE(Showing());
    Runner()->StopMove();  // as at a fight
    StepFrames(1);
    EXPECT_FALSE(Showing());
    Runner()->playerMoveControl->set_enabled(true);
    StepFrames(1);
    EXPECT_TRUE(Showing());
    world->DestroyAll();
}

TEST_F(SteerTutorialTest, AStoredValueOfTheWrongKindReadsAsNeverSteered) {
    Settings::SetString(SteerTutorial::kSteeredKey, "yes");
    Launch(0);
    TapToStart();
    EXPECT_TRUE(Showing());
    EXPECT_TRUE(Logged(SteerTutorial::kSteeredKey)) << "the store names the key it could not read";
    DragSideways(60);
    EXPECT_EQ(Settings::GetInt(SteerTutorial::kSteeredKey, 0), 1);
    world->DestroyAll();
}

}  // namespace
