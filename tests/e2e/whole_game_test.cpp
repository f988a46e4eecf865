// The whole game: every shipped level in table order from a fresh save, and what the level files
// are made of (shared pieces, never copies of them; every mechanic somewhere along the way).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "TestWorld.h"
#include "tools/Game.h"
#include "app/RunExe.h"
#include "tools/StartScene.h"
#include "flow/GameManager.h"
#include "nlohmann/json.hpp"
#include "platform/data/Settings.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "support/Platform.h"
#include "ui/LevelPanels.h"

using namespace engine;
using Json = nlohmann::json;

namespace {

using testing_support::ReadAll;

using testing_support::Count;

const std::string& DataDir() {
    static const std::string d = testing_support::SourceDir() + "/data/Resources/";
    return d;
}

struct Row {
    std::string key, level;  // scene key, level template path
    Json file;
    bool runner = false;
};

std::vector<Row> Rows() {
    std::vector<Row> rows;
    const Json table = Json::parse(ReadAll(DataDir() + "Data/LevelSceneData.json"));
    for (auto& r : table["Table"]) {
        Row row{r["sceneKey"].get<std::string>(), r["prefeb"]["template"].get<std::string>(), {}, false};
        row.file = Json::parse(ReadAll(DataDir() + row.level + ".json"));
        row.runner = row.file.dump().find("\"PlayerWayLineMove\"") != std::string::npos;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The hint a level gives: on its own root, or set on the runner frame it is an instance of.
std::string HintOf(const Json& level) {
    if (level.contains("components"))
        for (auto& c : level["components"])
            if (c["component"] == "LevelHint") return c.value("hint", std::string());
    if (level.contains("overrides") && level["overrides"].contains(".") && level["overrides"]["."].contains("LevelHint"))
        return level["overrides"]["."]["LevelHint"].value("hint", std::string());
    return {};
}

// Calls `f` with each object the level file writes itself (not the insides of its instances).
void EachOwnObject(const Json& o, const std::function<void(const Json&)>& f) {
    f(o);
    if (o.contains("children"))
        for (auto& c : o["children"]) EachOwnObject(c, f);
}

// Every template instance the file names, nested ones (children of instances) included.
void EachInstance(const Json& o, std::multiset<std::string>& out) {
    if (o.contains("instance")) out.insert(o["instance"].get<std::string>());
    if (o.contains("children"))
        for (auto& c : o["children"]) EachInstance(c, out);
}

TEST(WholeGameE2E, EveryLevelInOrderFromAFreshSaveEndsAtTheFirstAgainWithTheGoldOfEveryWin) {
    const std::vector<Row> rows = Rows();
    ASSERT_GE(rows.size(), 18u);
    const std::string dir = testing_support::MakeTempDir("troopline-whole-game");
    const std::string log = dir + "/game.log";
    const int n = (int)rows.size();
    // --debug: the scene and gold lines read below are diagnostics, written in every build type only with it.
    auto r = testing_support::RunTroopline({"--headless", "--debug", "--fresh", "--save-dir", dir + "/save", "--log", log,
                                            "--autoplay", "--autoplay-levels", std::to_string(n), "--seconds", "6000"},
                                           testing_support::NoDisplay(), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("Bot: " + std::to_string(n) + " levels settled, quitting"), std::string::npos);
    EXPECT_EQ(text.find("[error]"), std::string::npos) << text.substr(text.find("[error]"), 400);
    EXPECT_EQ(Count(text, "-----------------------游戏结束-----------------------"), 0u) << "the winning plan loses no level";

    // The levels come in table order, each once, and the last win leads back to the first.
    size_t at = 0;
    for (int i = 0; i <= n; ++i) {
        const std::string line = "Load Scene Success " + rows[(size_t)(i % n)].key + "(Clone)";
        size_t next = text.find(line, at);
        ASSERT_NE(next, std::string::npos) << "row " << i << ": " << line;
        at = next + line.size();
        if (i < n) {
            EXPECT_NE(text.find("RecordGold ==>" + std::to_string(100 * i)), std::string::npos) << "win " << i + 1;
        }
    }
    EXPECT_EQ(text.find("RecordGold ==>" + std::to_string(100 * n)), std::string::npos) << "one reward per win";

    // What the next launch finds in the save: the first level again and the gold of every win.
    tools::RegisterAllTypes();
    WorldOptions o;
    o.saveFolder = dir + "/save";
    o.dataRoot = testing_support::SourceDir() + "/data";
    {
        World world(o);
        world.GetSystem<PhysicsSystem>();
        ASSERT_NE(tools::LoadStartScene(world), nullptr) << Resources::lastError();
        for (int i = 0; i < 3; ++i) world.Step(1.0f / 60.0f);
        GameManager* gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        EXPECT_EQ(gm->curLevel, 0);
        EXPECT_EQ(gm->gold, 100 * n);
        EXPECT_EQ(Scripts::TamskGameKit::Manager::SceneManager::Instance().currentSceneRoot->gameObject()->name(),
                  rows[0].key + "(Clone)");
        world.DestroyAll();
    }
    std::filesystem::remove_all(dir);
}

TEST(WholeGameE2E, LevelsAreBuiltFromTheSharedPiecesAndHoldEveryMechanic) {
    // A runner level is an instance of the runner frame (scene root, camera, framing groups, the
    // army's displays, the runner with its steering and army) and writes only its way line itself.
    // Everything seen or fought is a piece.
    const std::set<std::string> wayLine = {"WayLineControl", "WayPoint", "TweenPath"};
    // What no level writes itself, runner or puzzle: the parts of its pieces and units.
    const std::set<std::string> pieceParts = {"SelecDoor", "Trap", "ShotTower", "RegularMovingBody", "RoadStrip",
                                              "LevelUpdater", "Enemy", "HealthObject", "ModelParent", "ModelChild",
                                              "LevelHUD", "BlockRoller", "ScopeController", "AttackObject"};
    std::multiset<std::string> used;
    std::set<std::string> behaviours;
    int runners = 0, hinted = 0;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.level);
        EachOwnObject(row.file, [&](const Json& o) {
            if (o.contains("instance") || !o.contains("components")) return;
            for (auto& c : o["components"]) {
                const std::string type = c["component"].get<std::string>();
                EXPECT_FALSE(pieceParts.count(type)) << o.value("name", "?") << " writes a " << type << " itself";
                if (row.runner) {
                    EXPECT_TRUE(wayLine.count(type)) << o.value("name", "?") << " writes a " << type << " itself";
                }
                if (type == "WayPoint") behaviours.insert(c["nextBehavior"].get<std::string>());
            }
        });
        EachInstance(row.file, used);
        if (!row.runner) continue;
        ++runners;
        EXPECT_EQ(row.file.value("instance", std::string()), "Pieces/RunnerFrame");
        const std::string text = row.file.dump();
        EXPECT_LE(Count(text, "\"arriveState\":\"Attack\""), 1u) << "one battle point at most";
        EXPECT_EQ(Count(text, "\"arriveState\":\"Stop\""), 1u) << "it ends at the boss";
        EXPECT_EQ(Count(text, "\"Pieces/Boss\""), 1u);
        EXPECT_EQ(Count(text, "\"Pieces/Road\""), 1u);
        if (runners <= 6 && !HintOf(row.file).empty()) ++hinted;
    }
    EXPECT_GE(runners, 15);
    EXPECT_EQ(hinted, 6) << "each of the first six runner levels gives its hint";
    for (const char* b : {"StraightLineMove", "CurveMove", "Jump", "StarightLineAndTurn", "JumpAndTurn", "PathMove"})
        EXPECT_TRUE(behaviours.count(b)) << "no level moves by " << b;
    for (const char* p : {"Pieces/Road", "Pieces/DoorPair", "Pieces/Blade", "Pieces/Saw", "Pieces/Spikes", "Pieces/Tower",
                          "Pieces/EnemySquad", "Pieces/Wall", "Pieces/BossArena", "Pieces/Boss", "Pieces/StrayCluster",
                          "Pieces/StrayRow", "Pieces/StrayPair", "Pieces/StrayFile", "Pieces/Ground", "Pieces/Tree",
                          "Units/EnemyMelee1", "Units/EnemyMelee2", "Units/EnemyMelee3", "Units/EnemyRanged1",
                          "Units/EnemyRanged2", "Units/EnemyRanged3", "Puzzle/Block", "Puzzle/Rim"})
        EXPECT_TRUE(used.count(p)) << "no level places " << p;
}

// The rise of the challenge, as the simulator measures it: the random plan (a seeded player who
// picks doors by coin toss and wanders across the road) wins most of the first three runner levels
// and few of the last three.
TEST(WholeGameE2E, TheRandomPlanWinsTheFirstRunnerLevelsAndLosesTheLast) {
    TROOPLINE_SKIP_ON_WEB(kWebCannotSpawn);
    std::vector<int> runners;
    int row = 0;
    for (const Row& r : Rows()) {
        ++row;
        if (r.runner) runners.push_back(row);
    }
    ASSERT_GE(runners.size(), 6u);
    const std::string dir = testing_support::MakeTempDir("troopline-ramp");
    auto winRate = [&](int level) {
        const std::string out = dir + "/L" + std::to_string(level);
        auto r = testing_support::RunTroopline({"simulate", "--levels", std::to_string(level), "--plan", "random", "--runs",
                                                "20", "--seed", "1", "--jobs", "6", "--out", out},
                                               testing_support::NoDisplay(), dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::istringstream csv(ReadAll(out + "/simulation.csv"));
        std::string line;
        std::getline(csv, line);  // header
        int runs = 0, wins = 0;
        while (std::getline(csv, line)) {
            ++runs;
            wins += line.find(",win,") != std::string::npos;
        }
        EXPECT_EQ(runs, 20) << "level " << level;
        return runs ? (double)wins / runs : 0.0;
    };
    for (size_t i = 0; i < 3; ++i) EXPECT_GE(winRate(runners[i]), 0.8) << "runner level " << i + 1;
    for (size_t i = runners.size() - 3; i < runners.size(); ++i) EXPECT_LE(winRate(runners[i]), 0.4) << "runner level " << i + 1;
    std::filesystem::remove_all(dir);
}

// The game panel names the level under way and gives its hint once the player taps to start.
class GamePanelInfoE2E : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        tools::RegisterAllTypes();
    }
};

TEST_F(GamePanelInfoE2E, TheTapShowsTheLevelNumberAndItsHint) {
    const std::vector<Row> rows = Rows();
    const int row = 4;
    ASSERT_TRUE(rows[(size_t)row].runner);
    const std::string hint = HintOf(rows[(size_t)row].file);
    ASSERT_FALSE(hint.empty());
    world->GetSystem<PhysicsSystem>();
    Settings::SetInt("CurrentLevel", row);
    ASSERT_NE(tools::LoadStartScene(*world), nullptr) << Resources::lastError();
    StepFrames(3);
    using namespace Scripts::TamskGameKit::UI::Panel;
    ASSERT_NE(MainMenuPanel::Instance(), nullptr);
    MainMenuPanel::Instance()->OnTapToStartPressed();
    StepFrames(2);
    LevelInfo* info = FindObjectOfType<LevelInfo>();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->levelText && info->hintText);
    EXPECT_EQ(info->levelText->text, "Level " + std::to_string(row + 1));
    EXPECT_EQ(info->hintText->text, hint);
    // Each stands on a translucent dark backing drawn before it, readable on sand and doors alike;
    // the backings keep clear of the start screen's gear and gold, which the panel stays over
    // between levels.
    Transform* panel = info->transform();
    std::vector<Rect> startRow;
    for (RectTransform* r : world->FindObjectsOfType<RectTransform>(true))
        if (r->gameObject()->name() == "SettingsGear" || r->gameObject()->name() == "GoldBar") startRow.push_back(r->GetScreenRect());
    ASSERT_EQ(startRow.size(), 2u);
    auto overlap = [](const Rect& a, const Rect& b) {
        return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
    };
    for (Text* t : {info->levelText.get(), info->hintText.get()}) {
        const Rect r = t->GetComponent<RectTransform>()->GetScreenRect();
        Image* backing = nullptr;
        for (Transform* c : panel->children()) {
            if (c == t->transform()) break;
            auto* img = c->GetComponent<Image>();
            if (img && c->GetComponent<RectTransform>()->GetScreenRect().Contains(r.center())) backing = img;
        }
        ASSERT_NE(backing, nullptr) << "no backing before " << t->gameObject()->name();
        EXPECT_LT(backing->color.r + backing->color.g + backing->color.b, 0.6f);
        EXPECT_GT(backing->color.a, 0.25f);
        EXPECT_LT(backing->color.a, 0.8f);
        const Rect under = backing->GetComponent<RectTransform>()->GetScreenRect();
        EXPECT_GE(under.height, (float)t->fontSize) << t->gameObject()->name() << ": a line of text fits on it";
        for (const Rect& s : startRow) EXPECT_FALSE(overlap(under, s)) << backing->gameObject()->name();
    }
}

// After NEXT LEVEL the panel stays open under the start panel: it names the new level at once.
TEST_F(GamePanelInfoE2E, EachLevelIsShownByItsOwnNameAndHintFromTheFrameItIsEntered) {
    const std::vector<Row> rows = Rows();
    auto hintOf = [&](size_t row) { return HintOf(rows[row].file); };
    world->GetSystem<PhysicsSystem>();
    ASSERT_NE(tools::LoadStartScene(*world), nullptr) << Resources::lastError();
    StepFrames(3);
    using namespace Scripts::TamskGameKit::UI::Panel;
    MainMenuPanel::Instance()->OnTapToStartPressed();
    StepFrames(2);
    LevelInfo* info = FindObjectOfType<LevelInfo>();
    ASSERT_NE(info, nullptr);
    GameManager* gm = GameManager::Instance();
    for (size_t row = 1; row < rows.size(); ++row) {
        gm->LevelVictory();
        StepFrames(2);
        VictoryPanel::Instance()->OnNextLevelClicked();
        StepFrames(1);
        SCOPED_TRACE(rows[row].key);
        std::string name = rows[row].key;
        name.insert(name.find_first_of("0123456789"), " ");
        EXPECT_EQ(info->levelText->text, name) << "before any tap";
        EXPECT_FALSE(hintOf(row).empty()) << "every level gives its hint";
        EXPECT_EQ(info->hintText->text, hintOf(row));
        MainMenuPanel::Instance()->OnTapToStartPressed();
        StepFrames(1);
        if (rows[row].key == "Puzzle1" || rows[row].key == "Level7") {
            // Past the first puzzle the names part from the row numbers.
            EXPECT_EQ(info->levelText->text, rows[row].key == "Puzzle1" ? "Puzzle 1" : "Level 7");
        }
    }
}

}  // namespace
