// The victory card of the shipped start scene: the stars of a win and the best kept per level, and
// the rewarded video that pays the reward three times in all, once, only for a countdown that ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "LaunchedGame.h"
#include "army/ModelParent.h"
#include "flow/GameManager.h"
#include "flow/SaveKey.h"
#include "platform/audio/AudioSystem.h"
#include "platform/data/Settings.h"
#include "platform/physics/Physics.h"
#include "platform/ui/UI.h"
#include "puzzle/BlockManager.h"
#include "puzzle/PuzzleSolver.h"
#include "services/AdvertisementManager.h"
#include "tools/Bot.h"
#include "tools/Game.h"
#include "tools/GameBot.h"
#include "tools/StartScene.h"
#include "ui/LevelPanels.h"
#include "ui/VictoryStars.h"

using namespace engine;
using namespace Scripts::TamskGameKit;
using Manager::AdvertisementManager;
using UI::Panel::MainMenuPanel;
using UI::Panel::VictoryPanel;

namespace {

struct StarCase {
    const char* what;
    bool puzzle;
    int kept, peak;  // runner: the army's total at the victory and its biggest
    int undos;       // puzzle
    int stars;
};

TEST(VictoryStars, FromTheKeptShareOfTheArmyOrThePuzzlesUndos) {
    const StarCase cases[] = {
        {"nothing lost", false, 12, 12, 0, 3},
        {"80% kept", false, 8, 10, 0, 3},
        {"just under 80%", false, 79, 100, 0, 2},
        {"40% kept", false, 4, 10, 0, 2},
        {"just under 40%", false, 39, 100, 0, 1},
        {"one of fifteen", false, 1, 15, 0, 1},
        {"heavy losses on a big army", false, 9, 20, 0, 2},
        {"more than ever (a late recruit)", false, 14, 12, 0, 3},
        {"no army ever counted", false, 0, 0, 0, 3},
        {"puzzle without an undo", true, 0, 0, 0, 3},
        {"puzzle with one undo", true, 0, 0, 1, 2},
        {"puzzle with many undos", true, 0, 0, 9, 2},
    };
    for (const StarCase& c : cases)
        EXPECT_EQ(c.puzzle ? UI::StarsForPuzzle(c.undos) : UI::StarsForKeptShare(c.kept, c.peak), c.stars) << c.what;
}

class VictoryCardTest : public testing_support::LaunchedGame {
protected:
    void SetUp() override {
        LaunchedGame::SetUp();
        Debug::isDebugBuild = true;  // the kit's lines (the reward, the countdown) are diagnostics
        Launch();
    }
    // Starts the game on what the settings hold, as a relaunch does.
    void Launch() {
        LaunchStored();
        gm = GameManager::Instance();
    }
    // Taps start and wins at once, the army having come through with `kept` of its biggest `peak`.
    VictoryPanel* WinWithArmy(int kept, int peak) {
        MainMenuPanel::Instance()->OnTapToStartPressed();
        StepFrames(2);
        ModelParent* army = ModelParent::Instance.get();
        EXPECT_NE(army, nullptr);
        if (army) {
            army->peakLevel = peak;
            army->currentlevel = kept;
        }
        gm->LevelVictory();
        StepFrames(2);
        EXPECT_NE(VictoryPanel::Instance(), nullptr);
        return VictoryPanel::Instance();
    }
    // Any object of the name, shown or not (the base's Named finds only active ones).
    GameObject* NamedAny(const std::string& name) {
        for (RectTransform* r : world->FindObjectsOfType<RectTransform>(true))
            if (r->gameObject()->name() == name) return r->gameObject();
        return nullptr;
    }
    bool Shown(const std::string& name) {
        GameObject* go = NamedAny(name);
        return go && go->activeInHierarchy();
    }
    std::string TextOf(const std::string& name) {
        GameObject* go = NamedAny(name);
        Text* t = go ? go->GetComponent<Text>() : nullptr;
        return t ? t->text : "(none)";
    }
    // A press and release where the named object stands, shown or not (a hidden button must do nothing).
    void ClickOn(const std::string& name) {
        GameObject* go = NamedAny(name);
        ASSERT_NE(go, nullptr) << name;
        const Rect r = go->GetComponent<RectTransform>()->GetScreenRect();
        Click({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
        StepFrames(1);
    }
    int StoredGold() { return Settings::GetInt(SaveKey::CurrentGold, -1); }

    GameManager* gm = nullptr;
};

TEST_F(VictoryCardTest, HeavyLossesLightTwoStarsAndTheBestIsKeptPerLevel) {
    VictoryPanel* card = WinWithArmy(9, 20);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->stars(), 2);
    EXPECT_TRUE(Logged("Victory: 2 stars on Level 1 (army 9 of its biggest 20; best 2)"));
    EXPECT_EQ(Settings::GetInt(UI::BestStarsKey("Level1"), -1), 2);
    EXPECT_EQ(TextOf("Total"), "Gold before this win: 0");
    EXPECT_EQ(TextOf("Amount"), "+100");
    // The stars light one after another; the third stays dim.
    UI::StarRow* row = card->starRow.get();
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->stars.size(), 3u);
    for (auto& s : row->stars) EXPECT_EQ(s->color, row->unlitColor);
    std::vector<std::string> raised;
    world->GetSystem<AudioSystem>().onRaise = [&raised](std::string_view e, double) { raised.emplace_back(e); };
    StepSeconds(1.5);
    EXPECT_EQ(row->stars[0]->color, row->litColor);
    EXPECT_EQ(row->stars[1]->color, row->litColor);
    EXPECT_EQ(row->stars[2]->color, row->unlitColor);
    EXPECT_EQ(std::count(raised.begin(), raised.end(), "star"), 2) << "a sound for each star that lights";
    world->GetSystem<AudioSystem>().onRaise = nullptr;
}

TEST_F(VictoryCardTest, TheBestStarsOfALevelOnlyRise) {
    struct BestCase {
        const char* what;
        std::function<void()> stored;
        int win, best;
        const char* warning;
    };
    const std::string key = UI::BestStarsKey("Level9");
    const BestCase cases[] = {
        {"first win", [&] { Settings::DeleteKey(key); }, 2, 2, nullptr},
        {"a better win", [&] { Settings::SetInt(key, 2); }, 3, 3, nullptr},
        {"a worse win", [&] { Settings::SetInt(key, 3); }, 1, 3, nullptr},
        {"a stored count out of range", [&] { Settings::SetInt(key, 7); }, 2, 2, "BestStars_Level9: expected a star count from 1 to 3, got 7"},
        {"a stored text", [&] { Settings::SetString(key, "three"); }, 1, 1, "BestStars_Level9"},
    };
    for (const BestCase& c : cases) {
        log->Clear();
        c.stored();
        EXPECT_EQ(UI::RecordBestStars("Level9", c.win), c.best) << c.what;
        EXPECT_EQ(Settings::GetInt(key, -1), c.best) << c.what;
        if (c.warning) {
            EXPECT_TRUE(LoggedAt(LogType::Warning, c.warning) || LoggedAt(LogType::Error, c.warning)) << c.what;
        }
    }
}

TEST_F(VictoryCardTest, TheVideoPaysTwiceTheRewardMoreOnceAndOnlyWhenItsCountdownEnds) {
    VictoryPanel* card = WinWithArmy(6, 6);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(gm->gold, 100);
    EXPECT_EQ(Settings::GetInt(VictoryPanel::kVideoPaidKey, -1), 0) << "a win opens the offer, stored with it";
    EXPECT_TRUE(Shown("VideoButton"));
    EXPECT_FALSE(Shown("VideoCountdown"));

    ClickOn("VideoButton");
    EXPECT_TRUE(card->videoCountingDown());
    EXPECT_FALSE(Shown("VideoButton"));
    EXPECT_TRUE(Shown("VideoCountdown"));
    EXPECT_EQ(TextOf("Seconds"), "Video ends in 5");
    ClickOn("VideoButton");  // where the button stood: the countdown is not started twice
    StepSeconds(2.2);
    EXPECT_EQ(TextOf("Seconds"), "Video ends in 3");
    // The panel stays up through the countdown: never closed and opened again, never paid again.
    for (int i = 0; i < 150; ++i) {
        StepFrames(1);
        ASSERT_TRUE(card->gameObject()->activeInHierarchy());
    }
    EXPECT_LT(AdvertisementManager::Instance().SecondsLeft(card->videoRewardKey), 0.4);
    EXPECT_EQ(gm->gold, 100) << "nothing before the countdown has ended";
    StepSeconds(0.4);
    EXPECT_EQ(gm->gold, 300);
    EXPECT_EQ(StoredGold(), 300);
    EXPECT_EQ(Settings::GetInt(VictoryPanel::kVideoPaidKey, -1), 1);
    EXPECT_EQ(TextOf("Amount"), "+300");
    EXPECT_EQ(TextOf("Total"), "Gold before this win: 0");
    EXPECT_FALSE(Shown("VideoButton"));
    EXPECT_FALSE(Shown("VideoCountdown"));
    EXPECT_EQ(LoggedCount("RecordGold ==>"), 1u);

    // Paid once: a late report of the same key, or a press on the button's place, pays nothing.
    AdvertisementManager::Instance().RewardedVideoCallBack(card->videoRewardKey);
    card->OnVideoClicked();
    StepSeconds(6.0);
    EXPECT_EQ(gm->gold, 300);

    // The next win offers the video again.
    ClickOn("NextLevelButton");
    EXPECT_EQ(gm->curLevel, 1);
    WinWithArmy(3, 3);
    EXPECT_EQ(gm->gold, 400);
    EXPECT_TRUE(Shown("VideoButton"));
    EXPECT_EQ(Settings::GetInt(VictoryPanel::kVideoPaidKey, -1), 0);
    EXPECT_EQ(TextOf("Amount"), "+100");
    card->OnVideoClicked();
    EXPECT_EQ(TextOf("Seconds"), "Video ends in 5") << "the new countdown from its first frame";
    StepSeconds(5.1);
    EXPECT_EQ(gm->gold, 600);
}

TEST_F(VictoryCardTest, NextLevelDuringTheCountdownCancelsItAndPaysNoExtra) {
    VictoryPanel* card = WinWithArmy(6, 6);
    ASSERT_NE(card, nullptr);
    ClickOn("VideoButton");
    StepSeconds(2.0);
    ClickOn("NextLevelButton");
    EXPECT_EQ(gm->curLevel, 1);
    EXPECT_FALSE(card->videoCountingDown());
    EXPECT_TRUE(Logged("TestAdvertisement cancelled " + card->videoRewardKey));
    EXPECT_LT(AdvertisementManager::Instance().SecondsLeft(card->videoRewardKey), 0);
    StepSeconds(6.0);
    EXPECT_EQ(gm->gold, 100);
    EXPECT_EQ(StoredGold(), 100);
    EXPECT_EQ(Settings::GetInt(VictoryPanel::kVideoPaidKey, -1), 0);
}

TEST_F(VictoryCardTest, AGameKilledDuringTheCountdownComesBackWithTheBaseRewardOnly) {
    VictoryPanel* card = WinWithArmy(6, 6);
    ASSERT_NE(card, nullptr);
    ClickOn("VideoButton");
    StepSeconds(2.0);
    ASSERT_TRUE(card->videoCountingDown());

    ReopenWorld();  // what the last frame stored is all there is
    Launch();
    EXPECT_EQ(gm->curLevel, 1) << "the advance was stored with the victory";
    EXPECT_EQ(gm->gold, 100);
    EXPECT_EQ(VictoryPanel::Instance(), nullptr) << "no card to watch the video from again";
    StepSeconds(6.0);
    EXPECT_EQ(gm->gold, 100);
    EXPECT_EQ(StoredGold(), 100);
    EXPECT_FALSE(Logged("Victory: the video paid"));
}

// A puzzle solved after taking a roll back earns two stars; the bot solves it from there.
TEST_F(VictoryCardTest, APuzzleSolvedAfterAnUndoEarnsTwoStars) {
    const int row = gm->sceneSheet->FindRow("Puzzle1");
    ASSERT_GE(row, 0);
    Settings::SetInt(SaveKey::CurrentLevel, row);
    ReopenWorld();
    Launch();
    ASSERT_EQ(gm->curLevel, row);
    ClickOn("TapToStart");
    StepSeconds(1.0);
    auto* puzzle = Manager::BlockManager::Instance();
    ASSERT_NE(puzzle, nullptr);
    ASSERT_FALSE(puzzle->blockRollers.empty());
    // The first roll of a solution, taken back.
    std::vector<TPhysics::BlockRoller*> blocks;
    for (auto& b : puzzle->blockRollers) blocks.push_back(b.get());
    auto plan = TPhysics::PuzzleSolver::Search(TPhysics::PuzzleSolver::StateOf(blocks));
    ASSERT_FALSE(plan.solution.moves.empty());
    puzzle->RotateBlock(blocks[(size_t)plan.solution.moves.front()]);
    StepSeconds(1.5);
    puzzle->BackToLastRotate();
    StepSeconds(1.5);
    EXPECT_EQ(puzzle->undoCount, 1);

    tools::UseGameBot(tools::GameBotPlan{});
    tools::BotDriver driver(*world);
    for (int frame = 0; frame < 60 * 120 && !VictoryPanel::Instance(); ++frame) {
        driver.BeforeFrame(*world);
        world->Step(1.0f / 60.0f);
    }
    ASSERT_NE(VictoryPanel::Instance(), nullptr);
    EXPECT_EQ(VictoryPanel::Instance()->stars(), 2);
    EXPECT_TRUE(Logged("Victory: 2 stars on Puzzle 1 (1 undo; best 2)"));
}

}  // namespace
