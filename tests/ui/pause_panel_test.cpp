// The pause pop-up in the shipped game: the pause button opens it during a run, the level's time
// stands still under it (tweens, timed routines, the run, the steering), its own pop-in keeps to real
// time, and closing it shows exactly what was there; it also opens when the game comes back from
// the background or loses the focus during a run, and never outside one.
#include <gtest/gtest.h>

#include "LaunchedGame.h"
#include "platform/anim/Animator.h"
#include "platform/core/Routine.h"
#include "platform/tween/Tween.h"
#include "puzzle/BlockManager.h"
#include "puzzle/BlockRoller.h"
#include "ui/PausePanel.h"
#include "ui/RunProgress.h"
#include "ui/SettingsPanel.h"
#include "ui/SteerTutorial.h"

using namespace engine;
using namespace Scripts::TamskGameKit;
using UI::Panel::PausePanel;
using UI::Panel::SettingsPanel;

namespace {

// Something of the level's kind that runs on game time: a routine that waits a second, a tween.
class TimeProbe : public Component {
public:
    int waited = 0;
    float value = 0;
    Routine WaitASecond() {
        co_await Wait::Seconds(1.0f);
        ++waited;
    }
    void Begin() {
        StartCoroutine(WaitASecond());
        Tweens::To(&value, 1.0f, 1.0f).SetEase(Ease::Linear).SetTarget(this);
    }
};

class PausePanelTest : public testing_support::LaunchedGame {
protected:
    PausePanel* Panel() { return PausePanel::Instance(); }
    bool PauseOpen() { return Panel() && Panel()->isOpen(); }
    CanvasGroup* PauseButtonGroup() { return Named("PauseButton")->GetComponent<CanvasGroup>(); }
    Transform* Steering() { return Runner()->playerMoveControl->transform(); }
    std::string ShownNow() { return Shown<PausePanel, SettingsPanel>(); }
};

TEST_F(PausePanelTest, APauseStopsTheLevelsTimeTweensRoutinesAndRunAndResumingGoesOnWhereItStood) {
    Launch(0);
    TapToStart();
    StepSeconds(1.0);
    ASSERT_NE(Runner(), nullptr);
    EXPECT_EQ(PauseButtonGroup()->alpha(), 1.0f);
    TimeProbe* probe = GameObject::Create("Probe")->AddComponent<TimeProbe>();
    probe->Begin();
    StepFrames(6);
    const std::string before = ShownNow();

    ClickOn("PauseButton");
    ASSERT_TRUE(PauseOpen());
    EXPECT_TRUE(Panel()->isPausing());
    EXPECT_EQ(world->timeScale, 0.0f);
    EXPECT_EQ(GameManager::Instance()->panelMgr->CurrentPanel(), Panel()->gameObject());
    const double t0 = world->time();
    const Vector3 run0 = Runner()->transform()->position();
    const float x0 = Steering()->position().x;
    const float value0 = probe->value;
    const float share0 = UI::Panel::GamePanel::Instance()->GetComponentInChildren<UI::Panel::RunProgress>()->fraction();
    // A soldier's run clip, and the physics clock.
    Animator* legs = Runner()->GetComponentInChildren<Animator>();
    ASSERT_NE(legs, nullptr);
    const float clip0 = legs->currentNormalizedTime();
    const double fixed0 = world->fixedTime();

    StepSeconds(2.0);
    EXPECT_EQ(world->time(), t0);
    EXPECT_EQ(Runner()->transform()->position(), run0);
    EXPECT_EQ(probe->waited, 0);
    EXPECT_EQ(probe->value, value0);
    EXPECT_EQ(UI::Panel::GamePanel::Instance()->GetComponentInChildren<UI::Panel::RunProgress>()->fraction(), share0);
    EXPECT_EQ(legs->currentNormalizedTime(), clip0);
    EXPECT_EQ(world->fixedTime(), fixed0) << "no physics step under a pause";
    // The panel's own pop-in ran on real time meanwhile.
    EXPECT_FLOAT_EQ(Panel()->card->transform()->localScale().x, 1.0f);
    // A drag under the pause steers nothing and is no first drag.
    DragSideways(120);
    EXPECT_EQ(Steering()->position().x, x0);
    EXPECT_FALSE(UI::Panel::SteerTutorial::HasSteered());
    EXPECT_FALSE(Named("PauseButton")->GetComponent<CanvasGroup>()->blocksRaycasts()) << "no second pause under the first";

    ClickOn("ResumeButton");
    EXPECT_FALSE(PauseOpen());
    EXPECT_FALSE(Panel()->gameObject()->activeSelf());
    EXPECT_EQ(world->timeScale, 1.0f);
    EXPECT_EQ(ShownNow(), before);
    StepSeconds(1.1);
    EXPECT_GT(world->time(), t0 + 1.0);
    EXPECT_EQ(probe->waited, 1);
    EXPECT_EQ(probe->value, 1.0f);
    EXPECT_GT(Runner()->transform()->position().z, run0.z);
    EXPECT_NE(legs->currentNormalizedTime(), clip0);
    EXPECT_GT(world->fixedTime(), fixed0);
    world->DestroyAll();
}

TEST_F(PausePanelTest, AHitStopEndingDuringAPauseLeavesThePauseInPlace) {
    Launch(0);
    TapToStart();
    StepSeconds(0.5);
    world->HitStop(0.4f, 0.1f);
    StepFrames(3);
    ClickOn("PauseButton");
    ASSERT_TRUE(PauseOpen());
    const double t0 = world->time();
    StepSeconds(1.0);
    EXPECT_EQ(world->hitStopLeft(), 0.0f);
    EXPECT_EQ(world->timeScale, 0.0f);
    EXPECT_EQ(world->time(), t0);

    ClickOn("ResumeButton");
    // Full speed again: the hit-stop is over and the pace before the pause is back.
    const double t1 = world->time();
    StepFrames(60);
    EXPECT_NEAR(world->time() - t1, 1.0, 1e-4);
    world->DestroyAll();
}

TEST_F(PausePanelTest, ComingBackFromTheBackgroundOrLosingTheFocusPausesOnlyARunUnderWay) {
    Launch(0);
    GameManager* gm = GameManager::Instance();
    // The start screen: nothing to pause.
    const std::string start = ShownNow();
    world->SetApplicationPause(true);
    world->SetApplicationPause(false);
    UI::Panel::PauseOnFocusLost();
    StepFrames(2);
    EXPECT_FALSE(PauseOpen());
    EXPECT_EQ(ShownNow(), start);

    TapToStart();
    StepSeconds(0.5);
    world->SetApplicationPause(true);
    EXPECT_FALSE(PauseOpen()) << "it shows as the game comes back, not as it goes";
    world->SetApplicationPause(false);
    ASSERT_TRUE(PauseOpen());
    EXPECT_EQ(world->timeScale, 0.0f);
    const size_t depth = gm->panelMgr->panels.size();
    UI::Panel::PauseOnFocusLost();
    world->SetApplicationPause(false);
    EXPECT_EQ(gm->panelMgr->panels.size(), depth) << "opened once";
    ClickOn("ResumeButton");
    EXPECT_FALSE(PauseOpen());

    UI::Panel::PauseOnFocusLost();
    EXPECT_TRUE(PauseOpen());
    ClickOn("ResumeButton");

    // Won: the victory card is not paused over.
    gm->LevelVictory();
    StepFrames(2);
    UI::Panel::PauseOnFocusLost();
    world->SetApplicationPause(false);
    EXPECT_FALSE(PauseOpen());
    EXPECT_EQ(world->timeScale, 1.0f);
    world->DestroyAll();
}

TEST_F(PausePanelTest, SettingsAndPauseOverTheStartScreenAfterLevelOneCloseToExactlyWhatWasThere) {
    Launch(0);
    GameManager* gm = GameManager::Instance();
    TapToStart();
    gm->LevelVictory();
    StepFrames(2);
    ASSERT_NE(UI::Panel::VictoryPanel::Instance(), nullptr);
    UI::Panel::VictoryPanel::Instance()->OnNextLevelClicked();
    StepSeconds(0.5);
    ASSERT_EQ(gm->curLevel, 1);
    const std::string startScreen = ShownNow();
    EXPECT_EQ(PauseButtonGroup()->alpha(), 0.0f) << "no pause before the tap";
    EXPECT_FALSE(PauseButtonGroup()->blocksRaycasts());

    ClickOn("SettingsGear");
    ASSERT_TRUE(SettingsPanel::Instance() && SettingsPanel::Instance()->isOpen());
    UI::Panel::PauseOnFocusLost();  // the start screen under the settings is no run either
    EXPECT_FALSE(PauseOpen());
    ClickOn("CloseButton");
    EXPECT_EQ(ShownNow(), startScreen);

    TapToStart();
    StepSeconds(0.5);
    const std::string running = ShownNow();
    ClickOn("PauseButton");
    ASSERT_TRUE(PauseOpen());
    const std::string paused = Shown<SettingsPanel>();
    // The settings over the pause, and back to the pause.
    ClickOn("SettingsButton");
    ASSERT_TRUE(SettingsPanel::Instance()->isOpen());
    EXPECT_TRUE(PauseOpen());
    EXPECT_EQ(world->timeScale, 0.0f);
    ClickOn("CloseButton");
    EXPECT_EQ(gm->panelMgr->CurrentPanel(), Panel()->gameObject());
    EXPECT_EQ(Shown<SettingsPanel>(), paused);
    EXPECT_EQ(world->timeScale, 0.0f) << "still paused under the settings";
    ClickOn("ResumeButton");
    EXPECT_EQ(ShownNow(), running);
    EXPECT_EQ(world->timeScale, 1.0f);
    world->DestroyAll();
}

TEST_F(PausePanelTest, RestartFromThePauseGoesBackToTheTapWithTheTimeRunning) {
    Launch(0);
    GameManager* gm = GameManager::Instance();
    TapToStart();
    StepSeconds(2.0);
    auto* progress = UI::Panel::GamePanel::Instance()->GetComponentInChildren<UI::Panel::RunProgress>();
    EXPECT_GT(progress->fraction(), 0.0f);
    ClickOn("PauseButton");
    ASSERT_TRUE(PauseOpen());
    ClickOn("RestartButton");
    StepSeconds(0.5);  // the start panel's show clip
    EXPECT_FALSE(PauseOpen());
    EXPECT_EQ(world->timeScale, 1.0f);
    EXPECT_TRUE(gm->isLevelFirstTap);
    EXPECT_EQ(gm->curLevel, 0);
    EXPECT_FALSE(progress->shown());
    ASSERT_NE(Runner(), nullptr);
    const Vector3 start = Runner()->transform()->position();
    TapToStart();
    EXPECT_LT(progress->fraction(), 0.02f) << "the bar starts again with the level";
    StepSeconds(1.0);
    EXPECT_GT(Runner()->transform()->position().z, start.z);
    EXPECT_TRUE(progress->shown());
    world->DestroyAll();
}

}  // namespace

namespace {

// The pieces added to the game panel keep clear of what was there: the level's name and hint, and
// the wall's and the boss's bars (shown here all at once, as no level does, to try every place).
TEST_F(PausePanelTest, ThePauseButtonAndTheProgressBarKeepClearOfTheTitleTheHintAndTheBars) {
    Launch(0);
    TapToStart();
    StepSeconds(0.5);
    auto* panel = UI::Panel::GamePanel::Instance();
    ASSERT_NE(panel, nullptr);
    panel->hpBar->gameObject()->SetActive(true);
    panel->bossBar->gameObject()->SetActive(true);
    auto rectOf = [](GameObject* go) { return go->GetComponent<RectTransform>()->GetScreenRect(); };
    std::vector<GameObject*> theirs = {Named("LevelNumber"), Named("Hint"), panel->hpBar->gameObject(),
                                       panel->bossBar->gameObject()};
    for (RectTransform* r : panel->hpBar->GetComponentsInChildren<RectTransform>()) theirs.push_back(r->gameObject());
    for (RectTransform* r : panel->bossBar->GetComponentsInChildren<RectTransform>()) theirs.push_back(r->gameObject());
    std::vector<GameObject*> ours = {Named("PauseButton")};
    for (RectTransform* r : Named("RunProgress")->GetComponentsInChildren<RectTransform>()) ours.push_back(r->gameObject());
    const Rect screen{0, 0, (float)world->screenWidth, (float)world->screenHeight};
    for (GameObject* mine : ours) {
        const Rect a = rectOf(mine);
        EXPECT_TRUE(a.xMin() >= screen.xMin() && a.xMax() <= screen.xMax() && a.yMin() >= 0 && a.yMax() <= screen.yMax())
            << mine->name() << " off the screen";
        for (GameObject* other : theirs) {
            const Rect b = rectOf(other);
            const bool overlap = a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
            EXPECT_FALSE(overlap) << mine->name() << " overlaps " << other->name();
        }
    }
    world->DestroyAll();
}

}  // namespace

namespace {

// A puzzle pauses from its own panel's button: a roll under way holds still until the resume.
TEST_F(PausePanelTest, APuzzlePausesFromItsOwnButtonAndARollHoldsStill) {
    Launch(6);
    ASSERT_EQ(GameManager::Instance()->sceneSheet->LevelName(6), "Puzzle 1");
    TapToStart();
    StepSeconds(0.5);
    auto* blocks = Manager::BlockManager::Instance();
    ASSERT_TRUE(blocks && !blocks->blockRollers.empty());
    const std::string before = ShownNow();
    // The last block has room to roll the way its arrow points.
    TPhysics::BlockRoller* block = blocks->blockRollers.back().get();
    blocks->RotateBlock(block);
    StepFrames(2);
    ASSERT_TRUE(blocks->AnyBlockRotating());
    ClickOn("PuzzlePauseButton");
    ASSERT_TRUE(PauseOpen());
    const Quaternion held = block->transform()->rotation();
    StepSeconds(1.0);
    EXPECT_TRUE(blocks->AnyBlockRotating());
    EXPECT_EQ(block->transform()->rotation().w, held.w);
    EXPECT_EQ(block->transform()->rotation().x, held.x);
    ClickOn("ResumeButton");
    StepSeconds(1.0);
    EXPECT_FALSE(blocks->AnyBlockRotating());
    EXPECT_EQ(block->currentRotateCount, 1);
    EXPECT_EQ(ShownNow(), before);
    world->DestroyAll();
}

}  // namespace
