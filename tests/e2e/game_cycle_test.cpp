// Whole-game runs: the bot plays the shipped levels headless, and the progress survives a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestWorld.h"
#include "tools/Game.h"
#include "app/RunExe.h"
#include "tools/StartScene.h"
#include "flow/GameManager.h"
#include "platform/core/Runner.h"
#include "platform/data/SettingsStore.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Graphic.h"
#include "ui/LevelPanels.h"

using namespace engine;
using namespace Scripts::TamskGameKit;

namespace {

using testing_support::ReadAll;

// Each test gets a temporary folder of its own for saves, logs and replays. Play runs the game as
// a separate process over dir/save, while Relaunch opens the same folder inside the test process,
// so the progress it finds can only have come through the files on disk.
class GameCycleE2E : public ::testing::Test {
protected:
    void SetUp() override { dir = testing_support::MakeTempDir("troopline-cycle"); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The extra arguments go after the fixed ones. The tests keep their logs beside dir/save, not
    // in it, so the saves can be cleared while the logs stay readable.
    testing_support::ProcessResult Play(const std::vector<std::string>& extra, const std::string& log) {
        std::vector<std::string> args = {"--headless", "--save-dir", dir + "/save", "--debug", "--log", log, "--seconds", "120"};
        args.insert(args.end(), extra.begin(), extra.end());
        return testing_support::RunTroopline(args, testing_support::NoDisplay(), dir);
    }

    // Loads the shipped start scene in-process over the same save folder and lets it start.
    GameManager* Relaunch(World& world) {
        world.GetSystem<PhysicsSystem>();
        // EXPECT, because ASSERT cannot be used in a function that returns a value; the caller
        // stops at its own null check of the GameManager.
        EXPECT_NE(tools::LoadStartScene(world), nullptr) << Resources::lastError();
        for (int i = 0; i < 3; ++i) world.Step(1.0f / 60.0f);
        return GameManager::Instance();
    }

    std::string dir;
};

TEST_F(GameCycleE2E, BotWinsThreeLevelsThenTheNextLaunchResumesWithTheGold) {
    const std::string log = dir + "/run1.log";
    auto r = Play({"--fresh", "--autoplay", "--autoplay-levels", "3"}, log);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = ReadAll(log);
    // Each win logs the gold held before its reward is added: 0, 100 and 200 for three wins of
    // 100. Level4 loading shows that the third win moved the progress on as well. Only the
    // presence of each line is checked, not their order.
    for (const char* line : {"Load Scene Success Level1(Clone)", "RecordGold ==>0", "Load Scene Success Level2(Clone)",
                             "RecordGold ==>100", "Load Scene Success Level3(Clone)", "RecordGold ==>200",
                             "Load Scene Success Level4(Clone)", "Bot: 3 levels settled, quitting"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("[error]"), std::string::npos) << text;
    // The gold does reach 300, but only a fourth payment would log it as its starting sum.
    EXPECT_EQ(text.find("RecordGold ==>300"), std::string::npos) << "three wins pay three rewards";

    tools::RegisterAllTypes();
    WorldOptions o;
    o.saveFolder = dir + "/save";
    o.dataRoot = testing_support::SourceDir() + "/data";
    World world(o);
    GameManager* gm = Relaunch(world);
    ASSERT_NE(gm, nullptr);
    EXPECT_FALSE(gm->isFirstGame);
    // A zero-based row: three wins from row 0 lead to row 3, which is Level4, the root checked
    // below.
    EXPECT_EQ(gm->curLevel, 3);
    EXPECT_EQ(gm->gold, 300);
    auto* start = UI::Panel::MainMenuPanel::Instance();
    ASSERT_NE(start, nullptr);
    auto* counter = start->GetComponentInChildren<UI::Utils::GoldPanel>();
    ASSERT_NE(counter, nullptr);
    // The label itself must show the saved sum, and within the three steps that Relaunch makes.
    EXPECT_EQ(counter->bindText->text, "300");
    EXPECT_EQ(Manager::SceneManager::Instance().currentSceneRoot->gameObject()->name(), "Level4(Clone)");
    world.DestroyAll();
}

// Only with --autoplay-video does the bot take the victory card's video: it waits out the countdown
// and then presses NEXT LEVEL, so the level pays three rewards; the recorded run plays back the same.
TEST_F(GameCycleE2E, BotTakesTheVideoOnlyWhenAskedAndItsRunReplays) {
    const std::string log = dir + "/video.log", replay = dir + "/video.trp";
    auto r = Play({"--fresh", "--autoplay", "--autoplay-video", "--autoplay-levels", "1", "--record", replay}, log);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = ReadAll(log);
    for (const char* line : {"RecordGold ==>0", "Victory: the video for x3 starts", "TestAdvertisement Simulator 1",
                             "Victory: the video paid 200 more gold", "Bot: 1 levels settled, quitting"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("TestAdvertisement cancelled"), std::string::npos) << "NEXT LEVEL waits for the video";
    const std::string settings = ReadAll(dir + "/save/settings.json");
    // The win's 100 and the video's 200 make 300. The text is matched with its line break and six
    // spaces, so a new layout of settings.json fails here even if the gold is right.
    EXPECT_NE(settings.find("\"CurrentGold\": {\n      \"int\": 300"), std::string::npos) << settings;

    auto back = testing_support::RunTroopline({"--headless", "--replay", replay}, testing_support::NoDisplay(), dir);
    EXPECT_EQ(back.exitCode, 0) << back.out << back.err;
    EXPECT_NE(back.out.find("replay matched"), std::string::npos) << back.out << back.err;

    const std::string plain = dir + "/plain.log";
    // Clears the 300 saved by the first run, so the 100 checked at the end can only come from the
    // plain run.
    std::filesystem::remove_all(dir + "/save");
    r = Play({"--fresh", "--autoplay", "--autoplay-levels", "1"}, plain);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadAll(plain).find("Victory: the video"), std::string::npos);
    EXPECT_NE(ReadAll(dir + "/save/settings.json").find("\"CurrentGold\": {\n      \"int\": 100"), std::string::npos);
}

TEST_F(GameCycleE2E, LostLevelIsRetriedAndNothingIsPaid) {
    const std::string log = dir + "/lose.log";
    auto r = Play({"--fresh", "--autoplay", "--autoplay-plan", "l", "--autoplay-levels", "2"}, log);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("TK==>Panel Stack Push FailurePanel(Clone)"), std::string::npos) << text;
    // A win logs this word even when the sum is 0, so its absence rules out a payment of any size.
    EXPECT_EQ(text.find("RecordGold"), std::string::npos) << text;
    EXPECT_EQ(text.find("Level2(Clone)"), std::string::npos) << "a retry reloads the same level";
    const std::string settings = ReadAll(dir + "/save/settings.json");
    // The key must be missing altogether; a stored 0 would fail too.
    EXPECT_EQ(settings.find("CurrentLevel"), std::string::npos) << settings;
}

TEST_F(GameCycleE2E, LevelFlagStartsAtThatLevel) {
    const std::string log = dir + "/level.log";
    // A number counts from one, so 2 is Level2 in row 1. Names do not follow that count: Level7
    // sits in row 7 and would be number 8.
    auto r = Play({"--fresh", "--level", "2", "--frames", "5"}, log);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(ReadAll(log).find("Load Scene Success Level2(Clone)"), std::string::npos);
    // By its name: Level7 is the eighth row, after the first puzzle.
    const struct { const char* name; const char* root; int row; } named[] = {
        {"Level7", "Level7(Clone)", 7}, {"puzzle1", "Puzzle1(Clone)", 6}, {"Level 10", "Level10(Clone)", 11}};
    for (const auto& n : named) {
        const std::string namedLog = dir + "/" + n.name + ".log";
        auto byName = Play({"--fresh", "--level", n.name, "--frames", "5"}, namedLog);
        ASSERT_EQ(byName.exitCode, 0) << n.name << ": " << byName.err;
        EXPECT_NE(ReadAll(namedLog).find(std::string("Load Scene Success ") + n.root), std::string::npos) << n.name;
        // Read straight from the save folder, with -1 as the default so that a missing key cannot
        // pass for a row.
        EXPECT_EQ(engine::SettingsStore(dir + "/save").GetInt("CurrentLevel", -1), n.row) << "the stored level stays the row index";
    }
    auto unknown = Play({"--fresh", "--level", "Level99", "--frames", "5"}, dir + "/unknown.log");
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("--level Level99: no level named 'Level99' in "), std::string::npos) << unknown.err;
    EXPECT_NE(unknown.err.find("LevelSceneData.json"), std::string::npos) << unknown.err;
    // A row number past the table is refused the same way, not played as the first level.
    auto past = Play({"--fresh", "--level", "1000", "--frames", "5"}, dir + "/past.log");
    EXPECT_EQ(past.exitCode, 1);
    EXPECT_NE(past.err.find("--level 1000: no row 1000 in "), std::string::npos) << past.err;
    EXPECT_NE(past.err.find("LevelSceneData.json (it has "), std::string::npos) << past.err;
    // The exit status alone would not show whether a level had been loaded before the refusal.
    EXPECT_EQ(ReadAll(dir + "/past.log").find("Load Scene Success"), std::string::npos) << "no level was played";
}

}  // namespace
