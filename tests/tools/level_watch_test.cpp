// Live reload: a saved level, piece or level table restarts the level in play with the new values
// and the start panel; a broken or half-written file keeps the last good version and shows its
// problems; the change is described value by value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestWorld.h"
#include "app/RunExe.h"
#include "army/LevelUpdater.h"
#include "combat/RegularMovingBody.h"
#include "flow/GameManager.h"
#include "flow/Scene.h"
#include "platform/anim/Animator.h"
#include "platform/data/Settings.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Graphic.h"
#include "support/Platform.h"
#include "tools/Game.h"
#include "tools/LevelWatch.h"
#include "tools/StartScene.h"
#include "ui/LevelPanels.h"

using namespace engine;
using Scripts::TamskGameKit::Tools::LevelUpdater;
using Scripts::TamskGameKit::Tools::RegularMovingBody;
namespace fs = std::filesystem;

namespace {

using testing_support::ReadAll;

// The temporary stream closes at the end of the statement, so the next look at the folder finds
// the finished file. Binary mode writes the bytes as given, which keeps the size of an edited text
// predictable.
void Write(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// `text` with the first `from` after `after` replaced by `to`.
std::string ReplaceAfter(const std::string& text, const std::string& after, const std::string& from, const std::string& to) {
    // If `after` is missing, the search that starts from npos finds nothing either, so the text
    // comes back unchanged with the failures already recorded.
    size_t at = text.find(after);
    EXPECT_NE(at, std::string::npos) << after;
    // Searching on from `after` picks the right one of several equal texts, such as the "hp" that
    // follows "Pieces/Boss" and not an earlier one.
    at = text.find(from, at);
    EXPECT_NE(at, std::string::npos) << from;
    if (at == std::string::npos) return text;
    return text.substr(0, at) + to + text.substr(at + from.size());
}

// Plays the game from a private copy of the data folder, which the tests edit while a LevelWatch
// looks on. The usual order is Start, Write, Settle, and then the checks.
class LevelWatchTest : public testing_support::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        tools::RegisterAllTypes();
        dir = testing_support::MakeTempDir("troopline-watch");
        fs::copy(testing_support::SourceDir() + "/data", dir + "/data", fs::copy_options::recursive);
        res = dir + "/data/Resources/";
        // The world has to point at the copy before anything is loaded, or the level in play would
        // come from files the tests never edit.
        world->set_dataRoot(dir + "/data");
        world->GetSystem<PhysicsSystem>();
    }
    void TearDown() override {
        // The watch was given a reference to the world, so it goes before the base class tears the
        // world down. The folder is removed last.
        watch.reset();
        TestWorld::TearDown();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Starts the game at a row of the level table (0-based) and the watch over its data.
    void Start(int row) {
        // The row is stored as a setting before the start scene is loaded, because Start hands it
        // to the scene in no other way.
        Settings::SetInt("CurrentLevel", row);
        ASSERT_NE(tools::LoadStartScene(*world), nullptr) << Resources::lastError();
        StepFrames(3);
        // Created after the scene has loaded, so the files it first sees are those the game is
        // playing and each edit made by a test comes later.
        watch = std::make_unique<tools::LevelWatch>(*world, dir + "/data");
    }
    // Two looks at the folder that agree, then a frame for the old level to go.
    void Settle() {
        // The time is passed in, so no test waits for a real clock: the first Settle looks at 101
        // and 102. Two looks are needed because one alone cannot tell a finished save from a file
        // still being written.
        watch->Tick(clock += 1);
        watch->Tick(clock += 1);
        StepFrames(2);
    }
    GameObject* LevelInPlay() {
        auto* root = Scripts::TamskGameKit::Manager::SceneManager::Instance().currentSceneRoot.get();
        return root ? root->gameObject() : nullptr;
    }
    GameObject* Find(const std::string& name) {
        GameObject* found = nullptr;
        // Walks the level depth first, parents before children. The first object with the name
        // wins, and the result stays null when there is no level or no match.
        std::function<void(Transform*)> walk = [&](Transform* t) {
            if (!found && t->gameObject()->name() == name) found = t->gameObject();
            for (Transform* c : t->children()) walk(c);
        };
        if (GameObject* level = LevelInPlay()) walk(level->transform());
        return found;
    }
    // The panel counts as showing only when all of this holds: it exists and is active, its
    // animator has "isShow" set, and the start button is switched on.
    bool StartPanelShows() {
        auto* start = Scripts::TamskGameKit::UI::Panel::MainMenuPanel::Instance();
        if (!start || !start->gameObject()->activeInHierarchy()) return false;
        Animator* a = start->My_Animator();
        GameObject* tap = start->tapToStartButton.get();
        return a && a->GetBool("isShow") && tap && tap->activeSelf();
    }
    std::string dir, res;
    std::unique_ptr<tools::LevelWatch> watch;
    double clock = 100;
};

TEST_F(LevelWatchTest, ABossHitPointEditRestartsTheLevelWithItAndTheStartPanel) {
    TROOPLINE_SKIP_ON_WEB("emscripten keeps file times in whole seconds, so an edit of the same size within the second goes unseen");
    Start(0);
    // A Ref reads as null once its object is destroyed, so it can be tested after the reload, when
    // a plain pointer would be dangling.
    Ref<GameObject> before(LevelInPlay());
    ASSERT_TRUE(before.get());
    // Start is pressed first, so that the panel showing at the end can only come from the reload.
    Scripts::TamskGameKit::UI::Panel::MainMenuPanel::Instance()->OnTapToStartPressed();
    StepFrames(30);
    ASSERT_FALSE(StartPanelShows());
    const int gold = GameManager::Instance()->gold;

    const std::string file = res + "Levels/Level1.json";
    // 18 and 25 have the same number of digits, so the file keeps its size and only its time gives
    // the edit away.
    Write(file, ReplaceAfter(ReadAll(file), "\"Pieces/Boss\"", "\"hp\": 18", "\"hp\": 25"));
    Settle();
    EXPECT_EQ(watch->reloads(), 1);
    EXPECT_TRUE(watch->problems().empty());
    EXPECT_EQ(before.get(), nullptr) << "the old level is gone";
    GameObject* boss = Find("Boss");
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->GetComponent<LevelUpdater>()->attribute.hp, 25);
    EXPECT_TRUE(StartPanelShows());
    // The restart keeps the player's place: the level row in play, the stored row and the gold are
    // the same as before the edit.
    EXPECT_EQ(GameManager::Instance()->curLevel, 0);
    EXPECT_EQ(Settings::GetInt("CurrentLevel"), 0);
    EXPECT_EQ(GameManager::Instance()->gold, gold);
    EXPECT_TRUE(Logged("watch: Levels/Level1.json: /children/"));
    EXPECT_TRUE(Logged("/LevelUpdater/attribute/hp: 18 -> 25"));
    // The log counts rows from 1, so table row 0 is reported as row 1.
    EXPECT_TRUE(Logged("watch: reloaded Level1 (row 1 of 18)"));
    EXPECT_TRUE(Logged("watch: LevelUpdater.attribute.hp = 25 in play on Boss"));

    // Nothing changed since: no second reload.
    Settle();
    EXPECT_EQ(watch->reloads(), 1);
}

TEST_F(LevelWatchTest, APieceEditReachesEveryInstanceOfItInTheLevel) {
    TROOPLINE_SKIP_ON_WEB("emscripten keeps file times in whole seconds, so an edit of the same size within the second goes unseen");
    Start(7);  // Level7 places a saw
    const std::string file = res + "Pieces/Saw.json";
    std::string text = ReadAll(file);
    // Replaces every occurrence; 21 is the length of the text searched for. The loop ends because
    // the replacement does not contain that text.
    for (size_t at; (at = text.find("\"rotateDuration\": 0.5")) != std::string::npos;)
        text.replace(at, 21, "\"rotateDuration\": 0.3");
    Write(file, text);
    Settle();
    ASSERT_EQ(watch->reloads(), 1) << (watch->problems().empty() ? "" : watch->problems()[0]);
    GameObject* saw = Find("Saw0");
    ASSERT_NE(saw, nullptr);
    // The moving bodies may sit on children of the saw, so the whole instance is searched and each
    // one must have the new value.
    auto spinners = saw->GetComponentsInChildren<RegularMovingBody>();
    ASSERT_FALSE(spinners.empty());
    for (auto* s : spinners) EXPECT_FLOAT_EQ(s->rotateDuration, 0.3f);
    EXPECT_TRUE(Logged("watch: RegularMovingBody.rotateDuration = 0.3 in play on Saw1"));
}

TEST_F(LevelWatchTest, ALevelTableEditPlaysWhatTheRowNowNames) {
    TROOPLINE_SKIP_ON_WEB("emscripten keeps file times in whole seconds, so an edit of the same size within the second goes unseen");
    Start(1);
    ASSERT_NE(LevelInPlay()->name().find("Level2"), std::string::npos);
    const std::string file = res + "Data/LevelSceneData.json";
    // The row keeps its key "Level2" and only the template it names changes, so the row number
    // must stay 1 while another level is played.
    Write(file, ReplaceAfter(ReadAll(file), "\"sceneKey\": \"Level2\"", "\"Levels/Level2\"", "\"Levels/Level5\""));
    Settle();
    ASSERT_EQ(watch->reloads(), 1);
    EXPECT_NE(LevelInPlay()->name().find("Level5"), std::string::npos) << LevelInPlay()->name();
    EXPECT_EQ(GameManager::Instance()->curLevel, 1);
    EXPECT_TRUE(StartPanelShows());
}

TEST_F(LevelWatchTest, ABrokenOrHalfWrittenFileKeepsTheLastGoodVersionAndShowsItsProblem) {
    Start(0);
    const std::string level = res + "Levels/Level1.json", saw = res + "Pieces/Saw.json";
    const std::string goodLevel = ReadAll(level), goodSaw = ReadAll(saw);
    // Each text differs in length from the good file, so this test needs no skip in the web build.
    // In the last case 100000 nested brackets must come back as a problem line, not exhaust the
    // stack; the added "x" key takes over the rest of the old hint string, so the text is still
    // valid JSON.
    const struct {
        const char* what;
        std::string file, text;
        const char* says;
    } cases[] = {
        {"hit points as text", level, ReplaceAfter(goodLevel, "\"Pieces/Boss\"", "\"hp\": 18", "\"hp\": \"lots\""),
         "LevelUpdater.attribute.hp: expected an integer"},
        {"half written", level, goodLevel.substr(0, goodLevel.size() / 2), "expected valid JSON"},
        {"an empty file", level, "", "expected valid JSON"},
        {"a rule broken", level, ReplaceAfter(goodLevel, "\"#runner\"", "\"currentWayLine\": {\"ref\": \"#wayLine\", \"component\": \"WayLineControl\"}", "\"currentWayLine\": null"),
         "the runner has no path"},
        {"a piece half written", saw, goodSaw.substr(0, 3000), "Pieces/Saw.json: expected valid JSON"},
        {"nested past any level", level,
         ReplaceAfter(goodLevel, "\"LevelHint\"", "\"hint\": \"", "\"hint\": " + std::string(100000, '[') + std::string(100000, ']') + ", \"x\": \""),
         "LevelHint.hint"},
    };
    // Counts one reload per case: a broken file must add none, and mending it must add exactly
    // one.
    int restored = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<GameObject> before(LevelInPlay());
        Write(c.file, c.text);
        Settle();
        ASSERT_FALSE(watch->problems().empty());
        EXPECT_NE(watch->problems()[0].find(c.says), std::string::npos) << watch->problems()[0];
        // Compares identity, so a level rebuilt with the same contents would fail too.
        EXPECT_EQ(LevelInPlay(), before.get()) << "the level in play goes on";
        EXPECT_TRUE(LoggedAt(LogType::Error, "watch: "));
        EXPECT_TRUE(Logged("the game keeps the last good version"));
        // The lines are on screen, over the game.
        auto texts = FindObjectsOfType<Text>();
        bool shown = false;
        for (Text* t : texts) shown = shown || t->text.find(c.says) != std::string::npos;
        EXPECT_TRUE(shown);
        // Further frames show that the game keeps running while the problem is on screen.
        StepFrames(30);
        ASSERT_NE(GameManager::Instance(), nullptr);
        // Mended, it reloads and the lines go.
        Write(c.file, c.file == level ? goodLevel : goodSaw);
        // Going back to the good text is itself a change, so it reloads even though the contents
        // equal what is in play.
        Settle();
        EXPECT_TRUE(watch->problems().empty());
        EXPECT_EQ(watch->reloads(), ++restored);
        for (Text* t : FindObjectsOfType<Text>()) EXPECT_EQ(t->text.find(c.says), std::string::npos);
    }
}

TEST_F(LevelWatchTest, AFileReadOnlyAtLaunchIsNamedAndReloadsNothing) {
    Start(0);
    Ref<GameObject> before(LevelInPlay());
    const std::string sheet = res + "Data/LevelUpSheet.json";
    // The added newline changes the file's size but none of its values, so the change is seen on
    // every platform.
    Write(sheet, ReadAll(sheet) + "\n");
    Settle();
    EXPECT_EQ(watch->reloads(), 0);
    EXPECT_EQ(LevelInPlay(), before.get());
    EXPECT_TRUE(LoggedAt(LogType::Warning, "watch: Data/LevelUpSheet.json changed; it is read at launch only"));
}

TEST(LevelWatchParts, ChangesAreFoundByFileAndByValue) {
    // A.json has a new stamp, B.json is gone and D.json is new, so all three count as changed;
    // C.json is equal in both and is left out.
    tools::FolderStamps a = {{"Levels/A.json", {1, 10}}, {"Levels/B.json", {1, 10}}, {"Pieces/C.json", {1, 10}}};
    tools::FolderStamps b = {{"Levels/A.json", {2, 10}}, {"Pieces/C.json", {1, 10}}, {"Pieces/D.json", {1, 1}}};
    EXPECT_EQ(tools::ChangedFiles(a, b), (std::vector<std::string>{"Levels/A.json", "Levels/B.json", "Pieces/D.json"}));

    // The Data folder is split by file: the level table reloads, the level-up sheet does not. A
    // temporary name beside a level is ignored although it lies in a folder that reloads.
    for (auto [p, reloads] : std::vector<std::pair<std::string, bool>>{{"Levels/Level1.json", true},
                                                                        {"Pieces/Saw.json", true},
                                                                        {"Units/EnemyMelee1.json", true},
                                                                        {"Puzzle/Block.json", true},
                                                                        {"Data/LevelSceneData.json", true},
                                                                        {"Data/LevelUpSheet.json", false},
                                                                        {"UI/GamePanel.json", false},
                                                                        {"Textures/RoundRect.png", false},
                                                                        {"Levels/Level1.json.tmp-4", false}})
        EXPECT_EQ(tools::ReloadsWithTheLevel(p), reloads) << p;

    const Json before = Json::parse(R"({"components": [{"component": "Trap", "damage": 1, "size": [1, 2, 3]}],
        "children": [{"instance": "Pieces/Boss", "position": [0, 0, 4],
                      "overrides": {".": {"LevelUpdater": {"attribute": {"hp": 18}}, "GameObject": {"active": true}}}}]})");
    Json after = before;
    after["components"][0]["damage"] = 2;
    // Only the last number differs, yet the list is reported as one change to "size", not as a
    // change to one element.
    after["components"][0]["size"] = {1, 2, 4};
    after["children"][0]["position"] = {0, 0, 5};
    after["children"][0]["overrides"]["."]["LevelUpdater"]["attribute"]["hp"] = 25;
    after["children"][0]["overrides"]["."]["GameObject"]["active"] = false;
    auto changes = tools::JsonChanges(before, after);
    ASSERT_EQ(changes.size(), 5u);
    // The changes come ordered by path, not in the order of the edits above. Component and field
    // stay empty for a position or a GameObject entry, as neither belongs to a component.
    struct Want {
        const char* path;
        const char* component;
        std::vector<std::string> field;
    } want[] = {
        {"/children/0/overrides/./GameObject/active", "", {}},
        {"/children/0/overrides/./LevelUpdater/attribute/hp", "LevelUpdater", {"attribute", "hp"}},
        {"/children/0/position", "", {}},
        {"/components/0/damage", "Trap", {"damage"}},
        {"/components/0/size", "Trap", {"size"}},
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].path, want[i].path);
        EXPECT_EQ(changes[i].component, want[i].component) << changes[i].path;
        EXPECT_EQ(changes[i].field, want[i].field) << changes[i].path;
    }
    EXPECT_EQ(changes[1].Line(), "/children/0/overrides/./LevelUpdater/attribute/hp: 18 -> 25");
    EXPECT_EQ(tools::JsonChanges(before, before).size(), 0u);
    // The third argument limits how many changes are returned: 2 of the 5.
    EXPECT_EQ(tools::JsonChanges(before, after, 2).size(), 2u);
    // A null document counts as nothing there before, so the whole new value is one change at the
    // root.
    EXPECT_EQ(tools::JsonChanges(Json(), Json::object({{"a", 1}}))[0].Line(), "/: (none) -> {\"a\":1}");
}

// The command line: --watch is a switch, and the game starts with it headless.
TEST(LevelWatchCommandLine, TheGameRunsWatchingAndSaysSo) {
    const std::string dir = testing_support::MakeTempDir("troopline-watch-cli");
    // The run ends by itself after 30 frames; the log goes to a file so that the watch's opening
    // line can be read afterwards.
    auto r = testing_support::RunTroopline({"--watch", "--headless", "--fresh", "--save-dir", dir + "/save", "--log",
                                            dir + "/game.log", "--frames", "30"},
                                           testing_support::NoDisplay(), dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(ReadAll(dir + "/game.log").find("watch: watching "), std::string::npos);
    // A value given to the switch is refused, and the program ends with status 1 instead of
    // starting the game.
    auto bad = testing_support::RunTroopline({"--watch=yes", "--headless"}, testing_support::NoDisplay(), dir);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("--watch takes no value"), std::string::npos) << bad.err;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
