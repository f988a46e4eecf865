// Whole-game runs of the puzzle levels: the bot solves every one through the screen, whatever its
// plan, and the runner level after a puzzle shows its game panel as after any other level.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestWorld.h"
#include "tools/Bot.h"
#include "tools/GameBot.h"
#include "tools/Game.h"
#include "app/RunExe.h"
#include "tools/StartScene.h"
#include "flow/GameManager.h"
#include "flow/SaveKey.h"
#include "platform/data/Settings.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Canvas.h"
#include "puzzle/BlockManager.h"
#include "puzzle/ClickCheckPanel.h"
#include "puzzle/PuzzleLevelStart.h"
#include "ui/LevelPanels.h"

using namespace engine;
using namespace Scripts::TamskGameKit;

namespace {

using testing_support::ReadAll;

using testing_support::Count;

// Rows of the shipped level table (0-based) whose level is a puzzle level.
std::vector<int> PuzzleRows(int& rows) {
    tools::RegisterAllTypes();
    WorldOptions o;
    o.dataRoot = testing_support::SourceDir() + "/data";
    World world(o);
    world.GetSystem<PhysicsSystem>();
    std::vector<int> out;
    auto table = Resources::Load<Data::LevelSceneData>("Data/LevelSceneData");
    rows = table ? (int)table->Table.size() : 0;
    for (int i = 0; i < rows; ++i) {
        auto t = table->Table[(size_t)i].prefeb;
        if (!t || !t->root.contains("components")) continue;
        for (auto& c : t->root["components"])
            if (c.value("component", "") == "PuzzleLevelStart") out.push_back(i);
    }
    world.DestroyAll();
    return out;
}

class PuzzleCycleE2E : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::MakeTempDir("troopline-puzzle"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_F(PuzzleCycleE2E, BotSolvesEveryPuzzleLevelThroughTheScreenWhateverItsPlan) {
    int rows = 0;
    std::vector<int> puzzles = PuzzleRows(rows);
    ASSERT_GE(puzzles.size(), 3u);
    for (const char* plan : {"w", "l"}) {
        SCOPED_TRACE(plan);
        for (int row : puzzles) {
            const std::string log = dir + "/" + plan + std::to_string(row) + ".log";
            auto r = testing_support::RunTroopline(
                {"--headless", "--fresh", "--save-dir", dir + "/save" + plan + std::to_string(row), "--debug", "--log", log,
                 "--seconds", "240", "--level", std::to_string(row + 1), "--autoplay", "--autoplay-plan", plan,
                 "--autoplay-levels", "1"},
                testing_support::NoDisplay(), dir);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const std::string text = ReadAll(log);
            EXPECT_EQ(Count(text, "All Block Is Rotate Right"), 1u) << text;
            EXPECT_NE(text.find("Bot: taps block"), std::string::npos);
            // Planned once, before its first tap: every later tap follows that plan.
            EXPECT_EQ(Count(text, "Bot: plans the puzzle"), 1u) << text;
            EXPECT_NE(text.find("TK==>Panel Stack Push ClickedCheckPanel(Clone)"), std::string::npos);
            EXPECT_NE(text.find("RecordGold ==>0"), std::string::npos) << "the victory pays as after a runner level";
            EXPECT_NE(text.find("stars on Puzzle"), std::string::npos);
            EXPECT_NE(text.find("(0 undos; best 3)"), std::string::npos) << "solved straight: every star";
            EXPECT_EQ(text.find("Blocked"), std::string::npos) << "the bot's plan never runs into a block";
            EXPECT_EQ(text.find("[error]"), std::string::npos) << text;
            EXPECT_NE(text.find("Bot: 1 levels settled, quitting"), std::string::npos);
        }
    }
}

// In process, to look at the panels: from the first of a run of puzzle levels the bot solves each
// one (the block manager of the start scene serves them all, the input panel reads each level's own
// camera), presses next and taps start; the runner level after them has its game panel on top and
// visible, and the puzzle's panel is closed.
TEST_F(PuzzleCycleE2E, PuzzlesInARowThenTheRunnerLevelAfterShowsItsGamePanel) {
    int rows = 0;
    std::vector<int> puzzles = PuzzleRows(rows);
    auto isPuzzle = [&](int row) { return std::find(puzzles.begin(), puzzles.end(), row) != puzzles.end(); };
    ASSERT_FALSE(puzzles.empty());
    int from = puzzles.front();
    while (isPuzzle((from - 1 + rows) % rows) && (from - 1 + rows) % rows != puzzles.front()) from = (from - 1 + rows) % rows;
    int next = from;
    int inRow = 0;
    while (isPuzzle(next)) next = (next + 1) % rows, ++inRow;
    ASSERT_GE(inRow, 1);

    Debug::SetConsoleEnabled(false);
    {
        WorldOptions o;
        o.saveFolder = dir + "/save";
        o.dataRoot = testing_support::SourceDir() + "/data";
        World world(o);
        world.GetSystem<PhysicsSystem>();
        Settings::SetInt(SaveKey::IsFirstLoad, 1);
        Settings::SetInt(SaveKey::CurrentLevel, from);
        ASSERT_NE(tools::LoadStartScene(world), nullptr) << Resources::lastError();
        tools::GameBotPlan plan;
        plan.outcomes = "w";
        tools::UseGameBot(plan);
        tools::BotDriver driver(world);

        auto* gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        auto* manager = Manager::BlockManager::Instance();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(UI::Panel::ClickCheckPanel::Instance(), nullptr) << "not opened before the start tap";
        bool reachedNext = false;
        std::vector<int> won;
        for (int frame = 0; frame < 60 * 300 && !reachedNext; ++frame) {
            driver.BeforeFrame(world);
            world.Step(1.0f / 60.0f);
            if (gm->isAccountSettled() && (won.empty() || won.back() != gm->curLevel)) won.push_back(gm->curLevel);
            // The level after the puzzles has loaded and its start has been tapped.
            reachedNext = gm->curLevel == next && !gm->isLevelFirstTap;
        }
        ASSERT_TRUE(reachedNext);
        EXPECT_EQ((int)won.size(), inRow) << "every puzzle in the row was won";
        EXPECT_EQ(Manager::BlockManager::Instance(), manager) << "one manager for the whole run";
        EXPECT_FALSE(manager->transform()->IsChildOf(gm->sceneRoot.get()));
        for (int i = 0; i < 30; ++i) world.Step(1.0f / 60.0f);

        auto* game = UI::Panel::GamePanel::Instance();
        ASSERT_NE(game, nullptr);
        EXPECT_TRUE(game->gameObject()->activeInHierarchy());
        EXPECT_EQ(gm->panelMgr->CurrentPanel(), game->gameObject());
        auto* group = game->GetComponent<CanvasGroup>();
        ASSERT_NE(group, nullptr);
        EXPECT_FLOAT_EQ(group->alpha(), 1.0f) << "the game panel (its bar, its level number) is visible";
        EXPECT_TRUE(group->interactable());
        auto* puzzlePanel = UI::Panel::ClickCheckPanel::Instance();
        ASSERT_NE(puzzlePanel, nullptr);
        EXPECT_FALSE(puzzlePanel->gameObject()->activeSelf());
        for (auto& p : gm->panelMgr->panels) EXPECT_NE(p.get(), puzzlePanel->gameObject()) << "closed through the stack";
        world.DestroyAll();
    }
    Debug::SetConsoleEnabled(true);
    tools::SetBotFactory(nullptr);
}

}  // namespace
