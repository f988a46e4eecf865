// The progress bar on the game panel: the share of the way line covered, the battle's and the boss's
// marks where they stand on it, hidden on puzzles, and nothing of one level left on the next.
#include <gtest/gtest.h>

#include <vector>

#include "LaunchedGame.h"
#include "puzzle/BlockManager.h"
#include "puzzle/BlockRoller.h"
#include "ui/RunProgress.h"

using namespace engine;
using namespace Scripts::TamskGameKit;
using UI::Panel::RunProgress;

namespace {

TEST(RunProgressShare, IsTheLineCoveredBehindTheRunnerAndAlongItsStretch) {
    // Stretches of 10, 20 and 10 along z, then x: 40 in all.
    const std::vector<Vector3> line = {{0, 0, 0}, {0, 0, 10}, {0, 0, 30}, {10, 0, 30}};
    struct Case {
        const char* what;
        int reached;
        Vector3 at;
        float share;
    } cases[] = {
        {"waiting on the first point", 0, {0, 0, 0}, 0.0f},
        {"half the first stretch", 0, {0, 0, 5}, 5.0f / 40},
        {"a sideways step adds nothing", 0, {1.5f, 0, 5}, 5.0f / 40},
        {"a jump's height adds nothing", 1, {0, 2, 20}, 20.0f / 40},
        {"not back behind the point reached", 1, {0, 0, 8}, 10.0f / 40},
        {"not past the next point", 1, {0, 0, 35}, 30.0f / 40},
        {"on the turned last stretch", 2, {5, 0, 30}, 35.0f / 40},
        {"at the boss", 3, {10, 0, 30}, 1.0f},
        {"no point reached yet", -1, {0, 0, 5}, 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(RunProgress::Fraction(line, c.reached, c.at), c.share, 1e-5f) << c.what;

    EXPECT_EQ(RunProgress::Fraction({}, 0, {}), 0.0f);
    EXPECT_EQ(RunProgress::Fraction({{0, 0, 0}}, 0, {}), 0.0f) << "one point is no line";
    // Two points in one place: a stretch of no length neither divides by zero nor moves the share.
    EXPECT_NEAR(RunProgress::Fraction({{0, 0, 0}, {0, 0, 0}, {0, 0, 10}}, 0, {0, 0, 0}), 0.0f, 1e-6f);
    const std::vector<float> shares = RunProgress::PointShares(line);
    ASSERT_EQ(shares.size(), 4u);
    EXPECT_FLOAT_EQ(shares[1], 0.25f);
    EXPECT_FLOAT_EQ(shares[2], 0.75f);
    EXPECT_EQ(shares[3], 1.0f);
}

class RunProgressTest : public testing_support::LaunchedGame {
protected:
    RunProgress* Bar() {
        auto* panel = UI::Panel::GamePanel::Instance();
        return panel ? panel->GetComponentInChildren<RunProgress>(true) : nullptr;
    }
    // Where a mark stands along the bar, as a share of its length.
    float MarkShare(const Ref<RectTransform>& mark) { return mark->anchoredPosition().x / Bar()->track->sizeDelta().x; }
    int Row(const char* key) { return GameManager::Instance()->sceneSheet->FindRow(key); }
};

TEST_F(RunProgressTest, FillsAsTheArmyRunsWithTheBattleMarkedWhereItStands) {
    Launch(2);  // Level 3: a squad to fight on the way
    TapToStart();
    RunProgress* bar = Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->shown());
    StepSeconds(1.0);
    const float early = bar->fraction();
    StepSeconds(2.0);
    const float later = bar->fraction();
    EXPECT_GT(early, 0.0f);
    EXPECT_GT(later, early);
    EXPECT_LT(later, 1.0f);
    EXPECT_FLOAT_EQ(bar->fill->fillAmount(), later);

    // The marks: the battle at its point's share of the line, the boss at the end.
    std::vector<Vector3> points;
    int battle = -1;
    for (const auto& p : Runner()->currentWayLine->wayPointList) {
        if (p->arriveState == ArriveState::Attack && battle < 0) battle = (int)points.size();
        points.push_back(p->transform()->position());
    }
    ASSERT_GE(battle, 0);
    EXPECT_TRUE(bar->battleMark->gameObject()->activeSelf());
    EXPECT_NEAR(MarkShare(bar->battleMark), RunProgress::PointShares(points)[(size_t)battle], 1e-5f);
    EXPECT_NEAR(MarkShare(bar->bossMark), 1.0f, 1e-5f);
    world->DestroyAll();
}

TEST_F(RunProgressTest, HiddenOnAPuzzleAndBeforeTheTapAndStartsAfreshAfterNextLevelAndRetry) {
    Launch(5);
    GameManager* gm = GameManager::Instance();
    ASSERT_EQ(gm->curLevel, Row("Level6"));
    TapToStart();
    StepSeconds(2.0);
    ASSERT_TRUE(Bar()->shown());
    ASSERT_GT(Bar()->fraction(), 0.0f);

    // Won: the next row is the first puzzle.
    gm->LevelVictory();
    StepFrames(2);
    UI::Panel::VictoryPanel::Instance()->OnNextLevelClicked();
    StepSeconds(0.5);
    ASSERT_EQ(gm->curLevel, Row("Puzzle1"));
    EXPECT_FALSE(Bar()->shown());
    EXPECT_EQ(Bar()->fraction(), 0.0f);
    TapToStart();
    StepSeconds(1.0);
    EXPECT_FALSE(Bar()->shown()) << "a puzzle has no road";
    EXPECT_EQ(Bar()->fraction(), 0.0f);

    // Solved (every block standing right), and on to the runner level after it: from the start,
    // with its own marks.
    auto* blocks = Manager::BlockManager::Instance();
    ASSERT_NE(blocks, nullptr);
    for (auto& b : blocks->blockRollers) b->isRotateRightPosition = true;
    blocks->CheckAllBlockIsRotateRight();
    StepFrames(2);
    UI::Panel::VictoryPanel::Instance()->OnNextLevelClicked();
    StepSeconds(0.5);
    EXPECT_FALSE(Bar()->shown()) << "not before the tap";
    TapToStart();
    EXPECT_TRUE(Bar()->shown());
    EXPECT_LT(Bar()->fraction(), 0.02f);
    bool hasBattle = false;
    for (const auto& p : Runner()->currentWayLine->wayPointList) hasBattle |= p->arriveState == ArriveState::Attack;
    EXPECT_EQ(Bar()->battleMark->gameObject()->activeSelf(), hasBattle);
    StepSeconds(2.0);
    const float run = Bar()->fraction();
    EXPECT_GT(run, 0.0f);

    // Lost and retried: back to nothing.
    gm->LevelFailed();
    StepFrames(2);
    UI::Panel::FailurePanel::Instance()->OnRetryClicked();
    StepSeconds(0.5);
    EXPECT_FALSE(Bar()->shown());
    EXPECT_EQ(Bar()->fraction(), 0.0f);
    TapToStart();
    EXPECT_LT(Bar()->fraction(), run);
    world->DestroyAll();
}

TEST_F(RunProgressTest, TheFightAndBossLabelsNeverTouchOnAnyRunnerLevel) {
    Launch(0);
    GameManager* gm = GameManager::Instance();
    const int rows = (int)gm->sceneSheet->Table.size();
    int runners = 0;
    for (int row = 0; row < rows; ++row) {
        ASSERT_EQ(gm->curLevel, row);
        TapToStart();
        StepFrames(2);
        if (Bar()->shown() && Bar()->battleMark->gameObject()->activeSelf()) {
            ++runners;
            auto label = [](const Ref<RectTransform>& mark) {
                return mark->transform()->GetChild(0)->GetComponent<RectTransform>()->GetScreenRect();
            };
            const Rect fight = label(Bar()->battleMark), boss = label(Bar()->bossMark);
            EXPECT_LT(fight.x + fight.width, boss.x) << gm->sceneSheet->LevelName(row);
        }
        if (auto* blocks = Manager::BlockManager::Instance(); blocks && !Bar()->shown()) {
            for (auto& b : blocks->blockRollers) b->isRotateRightPosition = true;
            blocks->CheckAllBlockIsRotateRight();
        } else {
            gm->LevelVictory();
        }
        StepFrames(2);
        UI::Panel::VictoryPanel::Instance()->OnNextLevelClicked();
        StepSeconds(0.5);
    }
    EXPECT_GT(runners, 10) << "most runner levels fight a squad on the way";
    world->DestroyAll();
}

}  // namespace
