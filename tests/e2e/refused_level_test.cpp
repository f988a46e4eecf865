// The game refuses what the checker refuses: each broken level of tests/check, played as the first
// level of the table (or as the table itself), stops the game before any window with exit 4 and the
// checker's own line, said once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestWorld.h"
#include "app/RunExe.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunTroopline;

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    for (std::string l; std::getline(ss, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

// Where a broken file goes in a copy of the data folder: a level as the table's first level, a
// level table as the table. Start-scene and panel pieces are the checker's alone here.
std::string PlaceOf(const fs::path& fixture) {
    const std::string text = testing_support::ReadAll(fixture.string());
    if (text.find("\"Table\"") != std::string::npos) return "Resources/Data/LevelSceneData.json";
    if (text.find("\"OriginScene\"") != std::string::npos) return "Resources/Levels/Level1.json";
    return "";
}

TEST(RefusedLevelE2E, EachBrokenLevelStopsTheGameAtLaunchWithTheCheckersLineOnce) {
    const std::string dir = testing_support::MakeTempDir("troopline-refused");
    const fs::path data = fs::path(dir) / "data";
    fs::copy(testing_support::SourceDir() + "/data", data, fs::copy_options::recursive);
    std::vector<fs::path> fixtures;
    for (auto& e : fs::directory_iterator(testing_support::SourceDir() + "/tests/check"))
        if (e.path().extension() == ".json" && e.path().filename().string().rfind("clean_", 0) != 0) fixtures.push_back(e.path());
    std::sort(fixtures.begin(), fixtures.end());
    size_t played = 0;
    for (const fs::path& f : fixtures) {
        const std::string place = PlaceOf(f);
        if (place.empty()) continue;
        SCOPED_TRACE(f.filename().string());
        const fs::path target = data / place;
        const fs::path keep = fs::path(dir) / "kept.json";
        fs::copy_file(target, keep, fs::copy_options::overwrite_existing);
        fs::copy_file(f, target, fs::copy_options::overwrite_existing);

        auto check = RunTroopline({"check", "--data-dir", data.string(), target.string()}, testing_support::NoDisplay(), dir);
        EXPECT_EQ(check.exitCode, 1) << check.out << check.err;
        const std::vector<std::string> said = LinesOf(check.out);
        ASSERT_EQ(said.size(), 2u) << "one problem and the count: " << check.out;
        // A level names itself (a table row names the file it reaches).
        if (place.find("Levels/") != std::string::npos) {
            EXPECT_NE(said[0].find("Levels/Level1.json"), std::string::npos) << said[0];
        }

        // No display at all: a window tried first would fail with another status.
        auto game = RunTroopline({"--frames", "30", "--save-dir", dir + "/save", "--data-dir", data.string()},
                                 testing_support::NoDisplay(), dir);
        EXPECT_EQ(game.exitCode, 4) << game.err;
        const std::vector<std::string> stop = LinesOf(game.err);
        ASSERT_EQ(stop.size(), 1u) << game.err;
        const size_t json = said[0].find("expected valid JSON");
        if (json == std::string::npos) {
            EXPECT_EQ(stop[0], "troopline: " + said[0]) << "the checker's line, once, and nothing else";
        } else {
            // The game reaches the file through its table row: the row and then the same words.
            EXPECT_NE(stop[0].find(said[0].substr(json)), std::string::npos) << stop[0];
        }
        EXPECT_EQ(game.out.find("Panel Stack Push"), std::string::npos) << "nothing of the game started";
        fs::copy_file(keep, target, fs::copy_options::overwrite_existing);
        ++played;
    }
    EXPECT_GT(played, 30u) << "the broken levels of tests/check were played";
    fs::remove_all(dir);
}

}  // namespace
