// Every runner level, played headless by the bot through the screen as a player would: the winning
// plan wins it at the boss, the losing plan loses the army; the developer buttons are not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestWorld.h"
#include "platform/data/SettingsStore.h"
#include "app/RunExe.h"
#include "nlohmann/json.hpp"

namespace {

using testing_support::ReadAll;

using testing_support::Count;

// The level file of a row of the level table (1-based).
std::string LevelText(int level) {
    const std::string data = testing_support::SourceDir() + "/data/Resources/";
    auto table = nlohmann::json::parse(ReadAll(data + "Data/LevelSceneData.json"));
    return ReadAll(data + table["Table"][(size_t)level - 1]["prefeb"]["template"].get<std::string>() + ".json");
}

// The level numbers (1-based) of the level table whose level carries a path runner.
std::vector<int> RunnerLevels() {
    const std::string data = testing_support::SourceDir() + "/data/Resources/";
    auto table = nlohmann::json::parse(ReadAll(data + "Data/LevelSceneData.json"));
    std::vector<int> levels;
    int n = 0;
    for (auto& row : table["Table"]) {
        ++n;
        const std::string file = data + row["prefeb"]["template"].get<std::string>() + ".json";
        if (ReadAll(file).find("\"PlayerWayLineMove\"") != std::string::npos) levels.push_back(n);
    }
    return levels;
}

class RunnerLevelsE2E : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override { dir = testing_support::MakeTempDir("troopline-runner"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_P(RunnerLevelsE2E, EachLevelIsSettledByItsFights) {
    const char plan = GetParam();
    const std::vector<int> levels = RunnerLevels();
    ASSERT_GE(levels.size(), 4u);
    for (int level : levels) {
        SCOPED_TRACE("level " + std::to_string(level) + " plan " + plan);
        const std::string log = dir + "/level" + std::to_string(level) + ".log";
        // Without --debug: the game panel's developer buttons are hidden, so only play settles the level.
        auto r = testing_support::RunTroopline({"--headless", "--fresh", "--save-dir", dir + "/save" + std::to_string(level),
                                                "--log", log, "--level", std::to_string(level), "--autoplay",
                                                "--autoplay-plan", std::string(1, plan), "--autoplay-levels", "1",
                                                "--seconds", "600"},
                                               testing_support::NoDisplay(), dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string text = ReadAll(log);
        EXPECT_NE(text.find("Bot: 1 levels settled, quitting"), std::string::npos) << text;
        EXPECT_EQ(text.find("[error]"), std::string::npos) << text;
        if (plan == 'w') {
            // The fights the level's road holds: a battle point and a wall where it has them.
            const std::string design = LevelText(level);
            EXPECT_EQ(Count(text, "---------------开始混战"), Count(design, "\"arriveState\": \"Attack\"")) << "its battle point";
            EXPECT_EQ(Count(text, "-----------------攻击城墙-----------------"), Count(design, "\"arriveState\": \"Wall\""));
            EXPECT_EQ(Count(text, "-----------------攻击Boss-----------------"), 1u);
            // The gold line is a diagnostic (off without --debug in a release build): read the store.
            EXPECT_EQ(engine::SettingsStore(dir + "/save" + std::to_string(level)).GetInt("CurrentGold", -1), 100)
                << "won once and paid";
            EXPECT_EQ(Count(text, "-----------------------游戏结束-----------------------"), 0u);
        } else {
            // The army may be lost at the doors, the battle point, the wall or the boss.
            EXPECT_EQ(Count(text, "-----------------------游戏结束-----------------------"), 1u) << "the army is gone";
            // Read from the store too: the gold line is not written in a release build without --debug.
            EXPECT_EQ(engine::SettingsStore(dir + "/save" + std::to_string(level)).GetInt("CurrentGold", 0), 0)
                << "a lost level pays nothing";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Plans, RunnerLevelsE2E, ::testing::Values('w', 'l'),
                         [](const ::testing::TestParamInfo<char>& i) { return i.param == 'w' ? "Winning" : "Losing"; });

}  // namespace
