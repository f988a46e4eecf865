// The level cycle: launch, tap, settle, next level, retry, gold; and the two stacks under it.
#include <climits>
#include <functional>
#include <memory>
#include <string>

#include "TestWorld.h"
#include "combat/BlockHPBar.h"
#include "combat/RegisterCombatTypes.h"
#include "flow/GameManager.h"
#include "flow/GameStop.h"
#include "combat/RegisterCombatTypes.h"
#include "combat/Trap.h"
#include "flow/RegisterFlowTypes.h"
#include "ui/RegisterInterfaceTypes.h"
#include "flow/SaveKey.h"
#include "platform/data/Settings.h"
#include "platform/data/Resources.h"
#include "platform/ui/UI.h"
#include "ui/LevelPanels.h"
#include "ui/SingletonMono.h"

using namespace engine;
using namespace Scripts::TamskGameKit;
using Data::PanelName;
using Manager::PanelManager;
using Manager::SceneManager;
using UI::Panel::FailurePanel;
using UI::Panel::GamePanel;
using UI::Panel::MainMenuPanel;
using UI::Panel::VictoryPanel;

namespace {

// A parse failure is recorded with the parser's own message, but EXPECT_TRUE does not stop the
// test, so the caller goes on with whatever Parse returned. The file name given here turns up
// again in the stop reasons compared below, such as "test.json: Level0: ...".
Prefab MakeTemplate(const std::string& json) {
    std::string err;
    auto t = Template::Parse(json, "test", "test.json", err);
    EXPECT_TRUE(t) << err;
    return t;
}

// The object's name and its second component's type are the same string. The extra text is pasted
// inside that component's braces right after the type, so it has to begin with a comma; left
// empty, the component has no further fields.
std::string PanelJson(const std::string& type, const std::string& extra = "") {
    return R"({"name": ")" + type + R"(", "components": [{"component": "CanvasGroup"}, {"component": ")" + type + "\"" +
           extra + "}]}";
}

// Fixture for the level cycle. A test that needs its own game panel, scene keys or level
// components sets those fields before calling Launch, because Launch reads them once while it
// fills the two sheets. After that, a row can still be changed through the manager's sheets.
class GameFlowTest : public testing_support::TestWorld {
protected:
    // Templates name their components by string, so the types have to be in the registry before a
    // level or panel is made from one; an unknown name stops the game, as
    // BrokenNextLevelStopsTheGameNamingItsFile shows.
    void SetUp() override {
        TestWorld::SetUp();
        RegisterUiTypes(TypeRegistry::Get());
        RegisterFlowTypes(TypeRegistry::Get());
        RegisterInterfaceTypes(TypeRegistry::Get());
        RegisterCombatTypes(TypeRegistry::Get());
        Debug::isDebugBuild = true;
    }
    void TearDown() override {
        TestWorld::TearDown();
    }

    // Builds the start scene in code: a manager with `levels` level rows and the four panels.
    GameManager* Launch(int levels = 3, int startGold = 0, const std::string& levelComponents = R"([{"component": "OriginScene"}])") {
        auto ui = GameObject::Create("UIRoot");
        auto scene = GameObject::Create("SceneRoot");
        auto panels = std::make_shared<Data::PanelData>();
        // Starting from an empty table fixes the row order: main menu 0, game 1, victory 2,
        // failure 3. PanelThatCannotBeMadeStopsTheGameWhenOpened erases by that index, so a
        // reordering here would make it remove another panel.
        panels->Table.clear();
        panels->Table.push_back({PanelName::MainMenu, false,
                                 MakeTemplate(R"({"name": "StartPanel", "components": [{"component": "CanvasGroup"},
                                   {"component": "MainMenuPanel", "tapToStartButton": {"ref": "#tap"}}],
                                   "children": [{"id": "tap", "name": "TapToStart"},
                                                {"name": "Gold", "components": [{"component": "Text"},
                                                  {"component": "GoldPanel", "bindText": {"ref": "#goldText", "component": "Text"}}],
                                                 "id": "goldText"}]})")});
        // Tests that look at the level name, the hint or the wall bar supply kFullGamePanel; the
        // others get a panel with nothing but its CanvasGroup and GamePanel.
        panels->Table.push_back({PanelName::Game, false, MakeTemplate(gamePanelJson.empty() ? PanelJson("GamePanel") : gamePanelJson)});
        // The pattern puts a plus sign before the amount, so a counter at 40 reads "+40", while
        // the main menu's counter, which has no pattern, reads "40".
        panels->Table.push_back({PanelName::Victory, false,
                                 MakeTemplate(R"({"name": "VictoryPanel", "components": [{"component": "CanvasGroup"},
                                   {"component": "VictoryPanel", "goldText": {"ref": "#g", "component": "GoldPanel"}}],
                                   "children": [{"id": "g", "name": "Reward", "components": [{"component": "Text"},
                                     {"component": "GoldPanel", "parttern": "+#GOLD", "bindText": {"ref": "#g", "component": "Text"}}]}]})")});
        panels->Table.push_back({PanelName::Failure, false, MakeTemplate(PanelJson("FailurePanel"))});
        auto levelsSheet = std::make_shared<Data::LevelSceneData>();
        levelsSheet->Table.clear();
        // A row past the end of sceneKeys gets an empty key. The template's name carries the row
        // index, so CurrentLevelName can tell which row was loaded, and levelJson takes precedence
        // over levelComponents when it is set.
        for (int i = 0; i < levels; ++i)
            levelsSheet->Table.push_back(
                {i < (int)sceneKeys.size() ? sceneKeys[(size_t)i] : "", true,
                 MakeTemplate(R"({"name": "Level)" + std::to_string(i) + R"(", "components": )" +
                              (levelJson ? levelJson(i) : levelComponents) + "}")});
        // The manager's fields are filled between this call and FinishConstruction, so its
        // start-up finds the roots, both sheets and the start gold in place.
        GameObject* go = GameObject::CreateUnderConstruction("GameManager", nullptr);
        auto* gm = go->AddComponent<GameManager>();
        gm->UIRoot = ui->transform();
        gm->sceneRoot = scene->transform();
        gm->panelSheet = panels;
        gm->sceneSheet = levelsSheet;
        gm->gold = startGold;
        world->FinishConstruction(go);
        // With this frame done, the launch has settled: callers read the loaded level, the main
        // menu and the stored values straight after Launch returns.
        StepFrames(1);
        return gm;
    }

    // Optional: the game panel's template, the rows' scene keys and each row's component list.
    std::string gamePanelJson;
    // May be shorter than the number of levels; the remaining rows are given an empty key.
    std::vector<std::string> sceneKeys;
    // Takes the row index and returns that row's components as a JSON array, brackets included.
    std::function<std::string(int)> levelJson;

    // An empty result means that no scene root is current, which is how a refused level shows.
    // Otherwise the name ends in "(Clone)", since the root is an instance of the row's template.
    std::string CurrentLevelName() {
        auto* s = SceneManager::Instance().currentSceneRoot.get();
        return s ? s->gameObject()->name() : "";
    }
    // A failed ASSERT in a helper returns from the helper alone, so a test whose main menu is
    // missing records the failure and then carries on after Tap.
    void Tap() {
        ASSERT_NE(MainMenuPanel::Instance(), nullptr);
        MainMenuPanel::Instance()->OnTapToStartPressed();
        StepFrames(1);
    }
    // The victory panel is not made inside the click but on a later update, so frames have to pass
    // before a caller may use VictoryPanel::Instance().
    void Win() {
        GamePanel::Instance()->OnBtnVictoryClicked();
        StepFrames(2);
    }
    // Reads the first Text found under the panel, which suits panels with a single Text; a panel
    // without one gives an empty string.
    std::string GoldText(Component* panelOwner) {
        auto* t = panelOwner->GetComponentInChildren<Text>(true);
        return t ? t->text : "";
    }
};

// A game panel with the level name, the hint and the wall bar, as the shipped one has them.
const char* const kFullGamePanel = R"({"name": "GamePanel", "components": [{"component": "CanvasGroup"},
        {"component": "GamePanel", "hpBar": {"ref": "#bar", "component": "BlockHPBar"}},
        {"component": "LevelInfo", "levelText": {"ref": "#n", "component": "Text"}, "hintText": {"ref": "#h", "component": "Text"}}],
      "children": [{"id": "n", "name": "Number", "components": [{"component": "Text"}]},
                   {"id": "h", "name": "Hint", "components": [{"component": "Text"}]},
                   {"id": "bar", "name": "WallBar", "active": false, "components": [{"component": "CanvasGroup"},
                     {"component": "BlockHPBar", "canvasGrp": {"ref": "#bar", "component": "CanvasGroup"}}]}]})";

TEST_F(GameFlowTest, FirstLaunchOnEmptyStoreLoadsRowZeroAndMarksTheLaunch) {
    GameManager* gm = Launch(3, 40);
    EXPECT_TRUE(gm->isFirstGame);
    EXPECT_EQ(gm->curLevel, 0);
    EXPECT_EQ(CurrentLevelName(), "Level0(Clone)");
    EXPECT_EQ(gm->gold, 40);
    EXPECT_EQ(GoldText(MainMenuPanel::Instance()), "40");
    EXPECT_TRUE(Settings::HasKey(SaveKey::IsFirstLoad));
    EXPECT_TRUE(Logged("Load Scene Success Level0(Clone)"));
    EXPECT_TRUE(Logged("TK==>Panel Stack Push StartPanel(Clone)"));
}

// The second launch passes a start gold of 0, so the 40 can come from nowhere but the settings,
// which outlive the reopened world.
TEST_F(GameFlowTest, StartGoldOfAFirstSessionWithoutGoldUpdatesComesBack) {
    Launch(3, 40);
    EXPECT_EQ(Settings::GetInt(SaveKey::CurrentGold, -1), 40) << "stored with the first-launch mark";
    ReopenWorld();
    GameManager* gm = Launch(3, 0);
    EXPECT_FALSE(gm->isFirstGame);
    EXPECT_EQ(gm->gold, 40);
    EXPECT_EQ(GoldText(MainMenuPanel::Instance()), "40");
}

TEST_F(GameFlowTest, LevelRootWithoutSceneComponentAtLaunchIsAnError) {
    // The empty component list makes a level root with nothing on it, so the missing scene root is
    // the one rule broken.
    Launch(2, 0, "[]");
    EXPECT_NE(MainMenuPanel::Instance(), nullptr) << "the start panel is still made";
    EXPECT_TRUE(world->quitRequested()) << "a level that cannot play stops the game";
    // The level rules name it, as the checker does, before anything of the level starts.
    EXPECT_EQ(Flow::GameStopReason(), "test.json: Level0: OriginScene: a level's root object carries its scene root "
                                      "(OriginScene); the game cannot load it without");
    EXPECT_EQ(CurrentLevelName(), "") << "a refused level is not made";
}

TEST_F(GameFlowTest, BrokenLevelOrPanelStopsTheGameNamingTheFile) {
    // A level row without a template, at launch.
    {
        // This manager is built by hand because Launch gives each row a template. The two rows
        // assigned here have none, and assetPath is what lets the stop reason name the sheet's
        // file.
        auto levels = std::make_shared<Data::LevelSceneData>();
        levels->assetPath = "Data/LevelSceneData";
        levels->Table.assign(2, {});
        GameObject* go = GameObject::CreateUnderConstruction("GameManager", nullptr);
        auto* gm = go->AddComponent<GameManager>();
        gm->UIRoot = GameObject::Create("UIRoot")->transform();
        gm->sceneRoot = GameObject::Create("SceneRoot")->transform();
        // This sheet is left as constructed, and its MainMenu row has no template. That makes a
        // second fault after the level row's: it is logged, while the stop reason stays with the
        // first.
        gm->panelSheet = std::make_shared<Data::PanelData>();
        gm->sceneSheet = levels;
        world->FinishConstruction(go);
        StepFrames(1);
        EXPECT_TRUE(world->quitRequested());
        EXPECT_EQ(Flow::GameStopReason(), "GameManager: " + world->options().dataRoot +
                                              "/Resources/Data/LevelSceneData.json: Table[0]: the row has no level "
                                              "template (\"prefeb\" is missing or null)");
        EXPECT_TRUE(LoggedAt(LogType::Error, "the row of panel MainMenu has no template")) << "later faults are logged too";
    }
}

TEST_F(GameFlowTest, BrokenNextLevelStopsTheGameNamingItsFile) {
    GameManager* gm = Launch(3);
    // The row is swapped after the launch, so level 0 plays normally and the bad template is met
    // when NEXT LEVEL loads row 1.
    gm->sceneSheet->Table[1].prefeb = MakeTemplate(R"({"name": "Level1", "components": [{"component": "NoSuchThing"}]})");
    Tap();
    Win();
    VictoryPanel::Instance()->OnNextLevelClicked();
    StepFrames(1);
    EXPECT_TRUE(world->quitRequested());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the message, after "expected a component type", is left open.
    EXPECT_EQ(Flow::GameStopReason().rfind("GameManager: level row 1 (test.json) could not be made: test.json: "
                                           "/components/0/component: expected a component type",
                                           0),
              0u)
        << Flow::GameStopReason();
    EXPECT_EQ(CurrentLevelName(), "Level0(Clone)") << "the level that played stays until the game ends";
}

TEST_F(GameFlowTest, NextLevelThatBreaksARuleStopsTheGameWithTheCheckersLineOnce) {
    GameManager* gm = Launch(3);
    // Loads fine, but its spikes take nothing: the trap's own rule refuses it.
    gm->sceneSheet->Table[1].prefeb = MakeTemplate(R"({"name": "Level1", "components": [{"component": "OriginScene"}],
        "children": [{"name": "Spikes", "components": [{"component": "Trap", "damage": 0}]}]})");
    Tap();
    Win();
    VictoryPanel::Instance()->OnNextLevelClicked();
    StepFrames(1);
    EXPECT_TRUE(world->quitRequested());
    const std::string line = "test.json: Level1/Spikes: Trap.damage: must be 1 to 100000 (cap Trap::kMaxDamage) (got 0): "
                             "the hit points a touch takes (damageMode Value)";
    EXPECT_EQ(Flow::GameStopReason(), line);
    // The app prints the reason as the game ends; the log does not say it a second time.
    EXPECT_FALSE(Logged("Trap.damage")) << "said once, by the app";
    EXPECT_EQ(world->FindObjectsOfType<Scripts::TamskGameKit::Tools::Trap>(true).size(), 0u) << "the refused level is gone";
}

TEST_F(GameFlowTest, PanelThatCannotBeMadeStopsTheGameWhenOpened) {
    GameManager* gm = Launch(3);
    // The launch has already opened the main menu from this sheet, so removing a row now goes
    // unnoticed until the victory asks for its panel.
    gm->panelSheet->Table.erase(gm->panelSheet->Table.begin() + 2);  // the victory row
    Tap();
    gm->LevelVictory();
    StepFrames(2);
    EXPECT_TRUE(world->quitRequested());
    EXPECT_NE(Flow::GameStopReason().find("no row for panel Victory"), std::string::npos) << Flow::GameStopReason();
}

TEST_F(GameFlowTest, StoredLevelAndGoldAreLoadedAtStart) {
    // With the first-launch mark present the manager takes the stored gold in place of its own
    // start value.
    Settings::SetInt(SaveKey::IsFirstLoad, 1);
    Settings::SetInt(SaveKey::CurrentLevel, 2);
    Settings::SetInt(SaveKey::CurrentGold, 250);
    GameManager* gm = Launch(5);
    EXPECT_FALSE(gm->isFirstGame);
    EXPECT_EQ(gm->curLevel, 2);
    EXPECT_EQ(CurrentLevelName(), "Level2(Clone)");
    EXPECT_EQ(gm->gold, 250);
    EXPECT_EQ(GoldText(MainMenuPanel::Instance()), "250");
}

TEST_F(GameFlowTest, WrongTypedStoredGoldIsReportedAndRewritten) {
    Settings::SetInt(SaveKey::IsFirstLoad, 1);
    Settings::SetString(SaveKey::CurrentGold, "250");
    // The start gold of 7 tells two outcomes apart: a value that cannot be read counts as 0 and
    // does not fall back to the manager's own amount.
    GameManager* gm = Launch(3, 7);
    EXPECT_TRUE(LoggedAt(LogType::Error, "settings: key \"CurrentGold\" holds a string, not an int; read as absent"));
    EXPECT_EQ(gm->gold, 0) << "an absent stored gold reads as 0";
    EXPECT_EQ(Settings::GetInt(SaveKey::CurrentGold, -1), 0) << "and is stored back as an int";
}

TEST_F(GameFlowTest, NegativeStoredGoldStartsFromZeroWithWarning) {
    Settings::SetInt(SaveKey::IsFirstLoad, 1);
    Settings::SetInt(SaveKey::CurrentGold, -5);
    GameManager* gm = Launch(3);
    EXPECT_TRUE(LoggedAt(LogType::Warning, "stored CurrentGold -5 is below 0; starting from 0"));
    EXPECT_EQ(gm->gold, 0);
    EXPECT_EQ(Settings::GetInt(SaveKey::CurrentGold, -1), 0) << "and the healed value is stored";
    EXPECT_EQ(GoldText(MainMenuPanel::Instance()), "0");
}

TEST_F(GameFlowTest, StoredLevelOutsideTheTableLoadsRowZeroWithWarning) {
    // Three rows allow 0 to 2. The first-launch mark is not set here, which shows that a stored
    // level is read on a first launch too.
    Settings::SetInt(SaveKey::CurrentLevel, 7);
    GameManager* gm = Launch(3);
    EXPECT_EQ(gm->curLevel, 0);
    EXPECT_EQ(CurrentLevelName(), "Level0(Clone)");
    EXPECT_TRUE(LoggedAt(LogType::Warning, "level 7 is not a row of the level table"));
}

TEST_F(GameFlowTest, TapHidesStartButtonAndOpensGamePanel) {
    GameManager* gm = Launch();
    MainMenuPanel* start = MainMenuPanel::Instance();
    Tap();
    EXPECT_FALSE(gm->isLevelFirstTap);
    EXPECT_FALSE(start->tapToStartButton->activeSelf());
    ASSERT_NE(GamePanel::Instance(), nullptr);
    EXPECT_EQ(gm->panelMgr->CurrentPanel(), GamePanel::Instance()->gameObject());
    EXPECT_FLOAT_EQ(start->Canvas()->alpha(), 0.0f) << "the game panel hides the start page";
}

TEST_F(GameFlowTest, VictoryOpensOnNextTweenUpdateAndPaysOnce) {
    GameManager* gm = Launch(3, 40);
    Tap();
    // Three calls arrive before the next update, and the first one settles the level. The reward
    // of 100 is therefore added once, 40 + 100 = 140, and no failure panel appears.
    gm->LevelVictory();
    EXPECT_EQ(VictoryPanel::Instance(), nullptr) << "not inside the caller";
    gm->LevelVictory();
    gm->LevelFailed();  // ignored once settled
    StepFrames(1);
    ASSERT_NE(VictoryPanel::Instance(), nullptr);
    EXPECT_EQ(FailurePanel::Instance(), nullptr);
    EXPECT_EQ(gm->gold, 140);
    EXPECT_EQ(Settings::GetInt(SaveKey::CurrentGold), 140);
    EXPECT_EQ(GoldText(MainMenuPanel::Instance()), "140");
    EXPECT_EQ(GoldText(VictoryPanel::Instance()), "+40") << "the panel's own counter shows the gold before the reward";
    EXPECT_EQ(LoggedCount("RecordGold ==>40"), 1u);
    // Further frames would bring out a second payment still waiting on a later update.
    StepFrames(5);
    EXPECT_EQ(gm->gold, 140);
}

TEST_F(GameFlowTest, AWonLevelStoresTheAdvanceWithItsRewardSoItIsPaidOnce) {
    GameManager* gm = Launch(3, 40);
    Tap();
    gm->LevelVictory();
    StepFrames(1);
    ASSERT_NE(VictoryPanel::Instance(), nullptr);
    EXPECT_EQ(gm->curLevel, 0) << "the level that was won stays under way until NEXT LEVEL";
    EXPECT_EQ(Settings::GetInt(SaveKey::CurrentLevel, -1), 1) << "stored as the victory settles";
    EXPECT_EQ(Settings::GetInt(SaveKey::CurrentGold), 140);

    // Quit before NEXT LEVEL: the next launch goes on with the next level and the reward paid once.
    ReopenWorld();
    gm = Launch(3, 0);
    EXPECT_EQ(gm->curLevel, 1);
    EXPECT_EQ(CurrentLevelName(), "Level1(Clone)");
    EXPECT_EQ(gm->gold, 140);

    // NEXT LEVEL loads the row the victory stored and stores nothing more.
    Tap();
    gm->LevelVictory();
    StepFrames(1);
    EXPECT_EQ(Settings::GetInt(SaveKey::CurrentLevel, -1), 2);
    // The key is removed as a probe: if NEXT LEVEL stored the advance again, the key would be back
    // after the click. The level still moves to row 2, so the click does not depend on the stored
    // value.
    Settings::DeleteKey(SaveKey::CurrentLevel);
    VictoryPanel::Instance()->OnNextLevelClicked();
    StepFrames(1);
    EXPECT_EQ(gm->curLevel, 2);
    EXPECT_EQ(CurrentLevelName(), "Level2(Clone)");
    EXPECT_FALSE(Settings::HasKey(SaveKey::CurrentLevel)) << "the advance was stored at the victory, not again here";
    EXPECT_EQ(gm->gold, 240);
}

TEST_F(GameFlowTest, GamePanelShowsEachLevelsNameAndHintFromTheFirstFrameItIsEntered) {
    gamePanelJson = kFullGamePanel;
    sceneKeys = {"Level1", "Puzzle1", "Level7"};
    levelJson = [](int i) {
        // The last row gives no hint of its own.
        return i == 2 ? std::string(R"([{"component": "OriginScene"}])")
                      : R"([{"component": "OriginScene"}, {"component": "LevelHint", "hint": "hint )" + std::to_string(i) + R"("}])";
    };
    GameManager* gm = Launch(3);
    Tap();
    auto* info = GamePanel::Instance()->GetComponent<UI::Panel::LevelInfo>();
    ASSERT_NE(info, nullptr);
    // Reads the same LevelInfo afresh at each call, so the one pointer serves across the level
    // changes: the game panel is kept while the levels are replaced.
    auto shown = [&] { return info->levelText->text + " / " + info->hintText->text; };
    EXPECT_EQ(shown(), "Level 1 / hint 0");
    GameObject* bar = GamePanel::Instance()->hpBar->gameObject();
    const size_t stackBefore = gm->panelMgr->panels.size();

    // NEXT LEVEL: right at once, before any tap, with no wall bar left over.
    GamePanel::Instance()->hpBar->ShowBlockHPBar();
    Win();
    VictoryPanel::Instance()->OnNextLevelClicked();
    // No frame is stepped between the click and this check, so the texts have to be right by the
    // time the click returns. The check after the next frame then covers the old level's
    // destruction.
    EXPECT_EQ(shown(), "Puzzle 1 / hint 1");
    EXPECT_FALSE(bar->activeSelf());
    StepFrames(1);
    EXPECT_EQ(shown(), "Puzzle 1 / hint 1") << "the replaced level's hint does not come back at the end of the frame";
    Tap();
    EXPECT_EQ(gm->panelMgr->panels.size(), stackBefore + 1) << "one more game-panel entry per level, as before";

    GamePanel::Instance()->OnBtnFailureClicked();
    // The failure panel can be used at once, without stepping a frame, because the failure opens
    // it inside the click; a victory waits for an update.
    FailurePanel::Instance()->OnRetryClicked();
    EXPECT_EQ(shown(), "Puzzle 1 / hint 1") << "and after a retry";
    Tap();
    Win();
    VictoryPanel::Instance()->OnNextLevelClicked();
    EXPECT_EQ(shown(), "Level 7 / " + info->defaultHint);
}

TEST_F(GameFlowTest, ARetryStartsWithoutTheWallBarOfTheLostRun) {
    gamePanelJson = kFullGamePanel;
    Launch(3);
    Tap();
    GameObject* bar = GamePanel::Instance()->hpBar->gameObject();
    GamePanel::Instance()->hpBar->ShowBlockHPBar();  // a wall took its first hit
    // Some time passes with the bar showing before the run is lost. The full second after the
    // retry then gives any fade that outlived the run the chance to show itself.
    StepSeconds(0.2);
    GamePanel::Instance()->OnBtnFailureClicked();
    FailurePanel::Instance()->OnRetryClicked();
    EXPECT_FALSE(bar->activeSelf());
    StepSeconds(1);
    EXPECT_FALSE(bar->activeSelf()) << "no fade left running brings it back";
    Tap();
    EXPECT_FALSE(bar->activeSelf()) << "until the new run's wall is hit";
}

TEST_F(GameFlowTest, LevelNamesComeFromTheSceneKeysAndTypedNamesFindTheirRows) {
    Data::LevelSceneData table;
    table.Table.clear();
    for (const char* key : {"Level1", "Puzzle1", "Level10", "Boss", "Level 3", "", "7"}) table.Table.push_back({key, true, {}});
    // A space goes between letters and digits, so "Puzzle1" reads "Puzzle 1"; a key with no such
    // joint stays as it is. An empty key falls back to the row number plus one, row 5 giving
    // "Level 6", and so does row 9, past the end of the table, giving "Level 10".
    const struct { int row; const char* name; } names[] = {
        {0, "Level 1"}, {1, "Puzzle 1"}, {2, "Level 10"}, {3, "Boss"}, {4, "Level 3"}, {5, "Level 6"}, {6, "7"}, {9, "Level 10"},
    };
    for (const auto& n : names) EXPECT_EQ(table.LevelName(n.row), n.name) << n.row;
    // Case and spaces do not count, so "Level3" finds the key "Level 3", but the whole name has to
    // match: "Level1x" finds nothing. An empty typed name gives -1 even though row 5 has an empty
    // key.
    const struct { const char* typed; int row; } finds[] = {
        {"Level1", 0}, {"level1", 0}, {"Level 1", 0}, {"PUZZLE1", 1}, {"Level10", 2}, {"Level3", 4},
        {"Level2", -1}, {"", -1}, {"Level", -1}, {"Level1x", -1},
    };
    for (const auto& f : finds) EXPECT_EQ(table.FindRow(f.typed), f.row) << f.typed;
}

TEST_F(GameFlowTest, NextLevelWrapsAfterLastRowAndReusesVictoryPanel) {
    GameManager* gm = Launch(3);
    GameObject* firstVictory = nullptr;
    // Four rounds over three rows pass the end once: the next levels are 1, 2, 0 and 1. Four
    // rewards of 100 from a start of 0 give the 400 checked after the loop.
    for (int level = 0; level < 4; ++level) {
        Tap();
        Win();
        ASSERT_NE(VictoryPanel::Instance(), nullptr);
        if (!firstVictory) firstVictory = VictoryPanel::Instance()->gameObject();
        EXPECT_EQ(VictoryPanel::Instance()->gameObject(), firstVictory);
        VictoryPanel::Instance()->OnNextLevelClicked();
        StepFrames(1);
        EXPECT_EQ(gm->curLevel, (level + 1) % 3);
        EXPECT_EQ(Settings::GetInt(SaveKey::CurrentLevel), (level + 1) % 3);
        EXPECT_EQ(CurrentLevelName(), "Level" + std::to_string((level + 1) % 3) + "(Clone)");
        EXPECT_TRUE(gm->isLevelFirstTap);
        EXPECT_TRUE(MainMenuPanel::Instance()->tapToStartButton->activeSelf());
        EXPECT_FALSE(firstVictory->activeSelf());
    }
    EXPECT_EQ(gm->gold, 400);
    EXPECT_EQ(world->FindObjectsOfType<Scene::OriginScene>().size(), 1u) << "old level roots are destroyed";
}

TEST_F(GameFlowTest, SingleRowReloadsRowZero) {
    GameManager* gm = Launch(1);
    // The old and the new level have the same name, so the name alone cannot prove a reload. This
    // Ref goes empty once the first root is destroyed, and that does.
    Ref<Scene::BaseScene> first = SceneManager::Instance().currentSceneRoot;
    gm->NextLevel();
    StepFrames(1);
    EXPECT_EQ(gm->curLevel, 0);
    EXPECT_FALSE(first);
    EXPECT_EQ(CurrentLevelName(), "Level0(Clone)");
}

TEST_F(GameFlowTest, GamePanelShowsAgainWhenReopenedOnTop) {
    GameManager* gm = Launch(3);
    Tap();
    Win();
    VictoryPanel::Instance()->OnNextLevelClicked();
    StepFrames(1);
    // The game panel is already on the stack from the first level, so this tap pushes it a second
    // time; the checks below make sure it comes back visible and usable.
    Tap();
    GameObject* game = GamePanel::Instance()->gameObject();
    EXPECT_EQ(gm->panelMgr->CurrentPanel(), game);
    EXPECT_FLOAT_EQ(game->GetComponent<CanvasGroup>()->alpha(), 1.0f);
    EXPECT_TRUE(game->GetComponent<CanvasGroup>()->interactable());
}

TEST_F(GameFlowTest, RetryReloadsSameLevelWithoutStoringIt) {
    GameManager* gm = Launch(3);
    Tap();
    GamePanel::Instance()->OnBtnFailureClicked();
    ASSERT_NE(FailurePanel::Instance(), nullptr);
    GamePanel::Instance()->OnBtnVictoryClicked();  // settled: ignored
    StepFrames(2);
    EXPECT_EQ(VictoryPanel::Instance(), nullptr);
    FailurePanel::Instance()->OnRetryClicked();
    StepFrames(1);
    EXPECT_EQ(gm->curLevel, 0);
    // This relies on a first launch not storing the level either: neither the launch, the loss nor
    // the retry writes the key.
    EXPECT_FALSE(Settings::HasKey(SaveKey::CurrentLevel));
    EXPECT_EQ(CurrentLevelName(), "Level0(Clone)");
    EXPECT_TRUE(MainMenuPanel::Instance()->tapToStartButton->activeSelf());
    EXPECT_FALSE(FailurePanel::Instance()->gameObject()->activeSelf());
}

TEST_F(GameFlowTest, ZeroGoldUpdateStillStoresGold) {
    GameManager* gm = Launch(3, 15);
    // With the key gone, finding 15 afterwards proves that the update wrote it, although adding 0
    // left the amount unchanged.
    Settings::DeleteKey(SaveKey::CurrentGold);
    gm->GameMangerGoldUpdate(0);
    EXPECT_EQ(Settings::GetInt(SaveKey::CurrentGold, -1), 15);
}

TEST_F(GameFlowTest, GoldSaturatesAtTheIntLimits) {
    GameManager* gm = Launch(1);
    // A sum past a limit stops at it: INT_MAX - 50 plus 100 would overshoot by 50 and stays at
    // INT_MAX. The limit does not stick, as taking 1 off INT_MAX shows. Negative gold is kept
    // here, unlike a negative stored value at launch, which restarts from 0.
    const struct { int start, add, want; } cases[] = {
        {INT_MAX - 50, 100, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN + 5, -10, INT_MIN},
        {INT_MAX, -1, INT_MAX - 1},
        {40, 100, 140},
    };
    for (const auto& c : cases) {
        gm->gold = c.start;
        gm->GameMangerGoldUpdate(c.add);
        EXPECT_EQ(gm->gold, c.want) << c.start << " + " << c.add;
        EXPECT_EQ(Settings::GetInt(SaveKey::CurrentGold), c.want);
    }
}

TEST_F(GameFlowTest, InstanceIsNoneAfterManagerDestroyed) {
    GameManager* gm = Launch(1);
    EXPECT_EQ(GameManager::Instance(), gm);
    // A later manager does not displace the registered one, so code that uses Instance() keeps
    // talking to the first for as long as it lives.
    auto* second = GameObject::Create("Second")->AddComponent<GameManager>();
    EXPECT_EQ(GameManager::Instance(), gm) << "the first manager stays registered";
    Destroy(second->gameObject());
    Destroy(gm->gameObject());
    StepFrames(1);
    EXPECT_EQ(GameManager::Instance(), nullptr);
}

// ---- panel stack ----

class PanelStackTest : public GameFlowTest {
protected:
    // The CanvasGroup is required: the stack shows and hides a panel through its alpha and
    // interactable flag, and Alpha reads it without a null check.
    GameObject* Panel(const std::string& name) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<CanvasGroup>();
        return go;
    }
    static float Alpha(GameObject* go) { return go->GetComponent<CanvasGroup>()->alpha(); }
};

TEST_F(PanelStackTest, PushPopAndPopupRules) {
    PanelManager& pm = PanelManager::Instance();
    GameObject* a = Panel("A");
    GameObject* b = Panel("B");
    GameObject* c = Panel("C");
    // A null panel is refused and leaves no entry behind.
    EXPECT_FALSE(pm.LoadPanel(PanelName::MainMenu, nullptr));
    EXPECT_TRUE(pm.panels.empty());
    EXPECT_TRUE(pm.LoadPanel(PanelName::MainMenu, a));
    EXPECT_TRUE(pm.LoadPanel(PanelName::Game, b));
    EXPECT_EQ(Alpha(a), 0.0f);
    EXPECT_FALSE(a->GetComponent<CanvasGroup>()->interactable());
    // The last argument marks a pop-up. Without it, loading a panel hides the one below, as B did
    // to A.
    EXPECT_TRUE(pm.LoadPanel(PanelName::Victory, c, true));
    EXPECT_EQ(Alpha(b), 1.0f) << "a pop-up leaves the page below as it was";
    EXPECT_EQ(pm.panels.size(), 3u);

    pm.PopoutPanel();
    EXPECT_FALSE(c->activeSelf());
    EXPECT_EQ(pm.CurrentPanel(), b);
    // The popped panel is still known by its name, so it can be reopened without loading it again.
    // Reopened this way it hides B, although its first load as a pop-up did not.
    pm.PopupPanel(PanelName::Victory);
    EXPECT_TRUE(c->activeSelf());
    EXPECT_EQ(pm.panelDict.size(), 3u);
    EXPECT_EQ(Alpha(b), 0.0f);

    // The stack is now A, B, C, C. The next pop removes one entry of C and the one after it
    // removes the other, and only then is C closed.
    pm.PopupPanel(PanelName::Victory);  // already on top: pushed again
    EXPECT_EQ(pm.panels.size(), 4u);
    pm.PopoutPanel();
    EXPECT_EQ(pm.CurrentPanel(), c);
    EXPECT_TRUE(c->activeSelf()) << "the panel still stands on the stack, so it stays open";
    EXPECT_EQ(Alpha(c), 1.0f);
    EXPECT_TRUE(c->GetComponent<CanvasGroup>()->interactable());
    pm.PopoutPanel();
    EXPECT_FALSE(c->activeSelf()) << "its last entry closes it";
    // This removes B and uncovers A, which gets back its alpha and its interaction.
    pm.PopoutPanel();
    EXPECT_EQ(Alpha(a), 1.0f);
    EXPECT_TRUE(a->GetComponent<CanvasGroup>()->interactable());
    pm.PopoutPanel();
    // The call before this one emptied the stack, so this pop finds nothing and just logs that.
    pm.PopoutPanel();
    EXPECT_EQ(pm.CurrentPanel(), nullptr);
    EXPECT_TRUE(Logged("TK==>Panel Stack Empty"));
}

// A minimal type to check the base's own instance rule, which differs from the panels' rule.
struct Army : SingletonMono<Army> {};

// Two rules side by side: the first GamePanel made keeps the instance until any GamePanel is
// destroyed, even one that never held it, while with SingletonMono the latest object made takes
// the instance over.
TEST_F(PanelStackTest, SingleInstanceRules) {
    auto* first = GameObject::Create("P1")->AddComponent<GamePanel>();
    auto* second = GameObject::Create("P2")->AddComponent<GamePanel>();
    EXPECT_EQ(GamePanel::Instance(), first);
    Destroy(second->gameObject());
    StepFrames(1);
    EXPECT_EQ(GamePanel::Instance(), nullptr) << "destroying any panel of the class ends its instance";

    auto* a1 = GameObject::Create("A1")->AddComponent<Army>();
    auto* a2 = GameObject::Create("A2")->AddComponent<Army>();
    EXPECT_EQ(Army::Instance.get(), a2);
    EXPECT_NE(a1, a2);
}

// ---- scene stack ----

TEST_F(GameFlowTest, SceneStackSingleAndStackedLoads) {
    SceneManager& sm = SceneManager::Instance();
    EXPECT_FALSE(sm.LoadScene("x", nullptr));
    EXPECT_EQ(sm.currentSceneRoot.get(), nullptr);
    std::vector<std::string> quits;
    auto make = [&](const std::string& name) {
        auto* s = GameObject::Create(name)->AddComponent<Scene::BaseScene>();
        s->levelName = name;
        // The handler runs long after make has returned, so it copies the name; the list is held
        // by reference and has to outlive the scenes' quitting.
        s->OnSceneQuit.Add([&quits, name] { quits.push_back(name); });
        return s;
    };
    auto* a = make("A");
    auto* b = make("B");
    auto* c = make("C");
    EXPECT_TRUE(sm.LoadScene("A", a));
    // Passing false stacks the scene on top of the current one, so A does not quit here.
    EXPECT_TRUE(sm.LoadScene("B", b, false));
    EXPECT_TRUE(sm.LoadScene("C", c, false));
    EXPECT_EQ(sm.scenes.size(), 3u);
    EXPECT_EQ(sm.currentSceneRoot.get(), c);
    auto* d = make("D");
    // A load without the flag replaces the whole stack. The scenes quit from the top down, C, B,
    // A, and D is left as the single entry in both the stack and the dictionary.
    EXPECT_TRUE(sm.LoadScene("D", d));
    EXPECT_EQ(quits, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(sm.scenes.size(), 1u);
    EXPECT_EQ(sm.sceneDict.size(), 1u);
    // Taken after A has quit: the object remains usable for the rest of this frame, and the Ref
    // goes empty once the frame has been stepped.
    Ref<Scene::BaseScene> ra(a);
    EXPECT_TRUE(ra) << "destroyed at the end of the frame";
    StepFrames(1);
    EXPECT_FALSE(ra);

    auto* origin = GameObject::Create("O")->AddComponent<Scene::OriginScene>();
    // The key does not follow the level name: it stays "originScene" whatever name is set here.
    origin->levelName = "Other";
    EXPECT_EQ(origin->SceneKey(), "originScene");
    // A handler is added first so that the check has something to lose: entering the scene clears
    // the earlier handlers, and with no manager registered none is bound in their place.
    origin->OnLevelPassed.Add([] {});
    origin->OnEnterScene();
    EXPECT_EQ(origin->OnLevelPassed.size(), 0u) << "no manager registered: nothing bound";
    // Pausing works through the world's time scale, so it stops scaled time for the whole world
    // and not for this scene alone; resuming sets it back to 1.
    origin->OnPauseScene();
    EXPECT_EQ(world->timeScale, 0.0f);
    origin->OnResumeScene();
    EXPECT_EQ(world->timeScale, 1.0f);
}

}  // namespace
