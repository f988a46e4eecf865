#include "flow/GameManager.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "flow/GameStop.h"
#include "flow/SaveKey.h"
#include "kit/LoggerSTD/MyLogger.h"
#include "platform/core/Debug.h"
#include "platform/data/DataCheck.h"
#include "platform/data/Settings.h"
#include "platform/data/Resources.h"
#include "platform/tween/Tween.h"
#include "ui/LevelPanels.h"
#include "platform/audio/AudioSystem.h"

using namespace engine;
using namespace Scripts::TamskGameKit;
using Data::PanelName;
using UI::Panel::MainMenuPanel;

GameManager* GameManager::Instance() { return InstanceSlot<GameManager>::Get(); }

void GameManager::Awake() {
    // The first manager made is the one; a later one does not replace it.
    if (!InstanceSlot<GameManager>::ClaimFirst(this)) return;
    DontDestroyOnLoad(gameObject());
    world().Service<Tools::ColourAnimationQuestion>().OnAskSettings.Add<&GameManager::AnswerColourAnimation>(this);
}

void GameManager::AnswerColourAnimation(Tools::ColourAnimationSettings& s) {
    if (!gameConfig) return;
    s.alphaMat = gameConfig->alphaMat;
    s.dataList = std::shared_ptr<const std::vector<Tools::AnimationData>>(gameConfig, &gameConfig->dataList);
}

void GameManager::OnDestroy() { InstanceSlot<GameManager>::Quit(); }

// With 5 rows, 0 to 4 pass unchanged, while -1 and 5 give 0. An empty or absent table also gives
// 0, so MakeLevel has to check for rows itself.
int GameManager::ValidLevel(int index) const {
    const int rows = sceneSheet ? (int)sceneSheet->Table.size() : 0;
    if (index >= 0 && index < rows) return index;
    Debug::LogWarning("GameManager: level " + std::to_string(index) + " is not a row of the level table (" +
                      std::to_string(rows) + " rows); loading row 0");
    return 0;
}

namespace {
// The file a table asset came from (".../Resources/Data/LevelSceneData.json"), for messages.
std::string TableFile(const Asset* table, const char* fallback) {
    World* w = World::Current();
    if (!table || table->assetPath.empty() || !w) return fallback;
    return Resources::ResolvePath(*w, table->assetPath, ".json");
}
}  // namespace

GameObject* GameManager::MakeLevel(int index) {
    const std::string table = TableFile(sceneSheet.get(), "the level table");
    if (!sceneSheet || sceneSheet->Table.empty()) {
        Flow::StopTheGame("GameManager: " + table + ": the level table has no rows");
        return nullptr;
    }
    const Prefab& prefab = sceneSheet->Table[(size_t)index].prefeb;
    if (!prefab) {
        Flow::StopTheGame("GameManager: " + table + ": Table[" + std::to_string(index) +
                          "]: the row has no level template (\"prefeb\" is missing or null)");
        return nullptr;
    }
    GameObject* level = Instantiate(prefab, sceneRoot.get());
    if (!level) {
        Flow::StopTheGame("GameManager: level row " + std::to_string(index) + " (" + prefab->file +
                          ") could not be made: " + Resources::lastError());
        return nullptr;
    }
    // The same rules as the checker's, before any of the level's components starts: a refused level
    // never plays.
    DataReport report(ShownPath(prefab->file), level);
    CheckLevelTree(level, report);
    if (!report.empty()) {
        DestroyImmediate(level);
        Flow::StopTheGame(report.problems().front().Line());
        return nullptr;
    }
    return level;
}

void GameManager::EnterLevel(GameObject* level, int index) {
    if (!level) return;
    auto* scene = level->GetComponent<Scene::BaseScene>();
    if (!scene) {
        const Prefab& prefab = sceneSheet->Table[(size_t)index].prefeb;
        Flow::StopTheGame("GameManager: level row " + std::to_string(index) + " (" + (prefab ? prefab->file : "") +
                          ") has no scene root component");
        return;
    }
    sceneMgr->LoadScene(scene->SceneKey(), scene, true);
    // The game panel stays open from level to level, so it is told of each new one here and
    // shows the right level before the first tap.
    if (UI::Panel::GamePanel* panel = UI::Panel::GamePanel::Instance()) panel->ShowLevel();
}

void GameManager::LoadLevel(int index) { EnterLevel(MakeLevel(index), index); }

void GameManager::GameManagerInitData() {
    isFirstGame = !Settings::HasKey(SaveKey::IsFirstLoad);
    // Mark the first launch, so the gold stored from now on is restored at the next one; the
    // start gold is stored with the mark, or a first session that never updates gold would
    // come back with none.
    if (isFirstGame) {
        Settings::SetInt(SaveKey::IsFirstLoad, 1);
        Settings::SetInt(SaveKey::CurrentGold, gold);
    }
    panelMgr = &Manager::PanelManager::Instance();
    sceneMgr = &Manager::SceneManager::Instance();
    curLevel = Settings::HasKey(SaveKey::CurrentLevel) ? Settings::GetInt(SaveKey::CurrentLevel) : 0;
    curLevel = ValidLevel(curLevel);

    // The level's objects exist before any panel.
    GameObject* level = MakeLevel(curLevel);

    if (GameObject* startPanel = MakePanel(PanelName::MainMenu)) panelMgr->LoadPanel(PanelName::MainMenu, startPanel, false);

    EnterLevel(level, curLevel);
    Audio::Raise("menu");

    if (!isFirstGame) {
        gold = Settings::HasKey(SaveKey::CurrentGold) ? Settings::GetInt(SaveKey::CurrentGold) : 0;
        // Gold is only ever paid, never spent, so a negative store is damage, not a debt.
        if (gold < 0) {
            Debug::LogWarning("GameManager: stored CurrentGold " + std::to_string(gold) + " is below 0; starting from 0");
            gold = 0;
        }
        GameMangerGoldUpdate(0);
    }
}

void GameManager::GameManagerLoadPanel(PanelName name) {
    if (!panelMgr) return;
    if (panelMgr->HasPanel(name)) {
        const Data::PanelDataRow* row = panelSheet ? panelSheet->Find(name) : nullptr;
        panelMgr->PopupPanel(name, row && row->isPopup);
        return;
    }
    if (GameObject* panel = MakePanel(name)) panelMgr->LoadPanel(name, panel, panelSheet->Find(name)->isPopup);
}

GameObject* GameManager::MakePanel(PanelName name) {
    // A panel the cycle needs and cannot open would leave the player without a way on: stop instead.
    const std::string table = TableFile(panelSheet.get(), "the panel table");
    if (std::string problem = Data::PanelData::RowProblem(panelSheet.get(), name); !problem.empty()) {
        Flow::StopTheGame("GameManager: " + table + ": " + problem);
        return nullptr;
    }
    const Data::PanelDataRow* row = panelSheet->Find(name);
    GameObject* panel = Instantiate(row->prefeb, UIRoot.get());
    if (!panel)
        Flow::StopTheGame("GameManager: panel " + Data::PanelData::NameOf(name) + " (" + row->prefeb->file +
                          ") could not be made: " + Resources::lastError());
    return panel;
}

// A value of 0 keeps the total but still refreshes the counters and writes the store; launch and
// ReturnToStart use it that way.
void GameManager::GameMangerGoldUpdate(int value) {
    // Saturates at the int limits: a wrapped total would be stored as a negative fortune.
    long long sum = (long long)gold + value;
    gold = (int)std::clamp<long long>(sum, INT_MIN, INT_MAX);
    for (auto& counter : goldText)
        if (auto* c = counter.get()) c->UpdateGoldText(gold);
    Settings::SetInt(SaveKey::CurrentGold, gold);
}

int GameManager::NextRow(int index) const {
    const int rows = sceneSheet ? (int)sceneSheet->Table.size() : 0;
    return index < rows - 1 ? index + 1 : 0;
}

void GameManager::LevelVictory() {
    if (isAccount) return;
    isAccount = true;
    Audio::Raise("victory");
    // Opens on the tweening library's next update, not inside the caller.
    Ref<GameManager> self(this);
    Tweens::Sequence().SetTarget(this).OnComplete([self] {
        if (GameManager* gm = self.get()) gm->SettleVictory();
    });
}

void GameManager::SettleVictory() {
    // The advance is stored in the same frame as the reward the victory panel pays as it opens, so
    // both reach one save: a game quit or killed before NEXT LEVEL comes back at the next level
    // instead of playing the won one again for a second reward.
    advancedLevel = NextRow(curLevel);
    Settings::SetInt(SaveKey::CurrentLevel, advancedLevel);
    GameManagerLoadPanel(PanelName::Victory);
}

void GameManager::LevelFailed() {
    if (isAccount) return;
    isAccount = true;
    Audio::Raise("defeat");
    GameManagerLoadPanel(PanelName::Failure);
}

void GameManager::NextLevel() {
    isAccount = false;
    if (advancedLevel >= 0) {
        // Stored by the victory already.
        curLevel = ValidLevel(advancedLevel);
    } else {
        curLevel = NextRow(curLevel);
        Settings::SetInt(SaveKey::CurrentLevel, curLevel);
    }
    advancedLevel = -1;
    LoadLevel(curLevel);
    ReturnToStart();
}

void GameManager::RestartLevel() {
    isAccount = false;
    advancedLevel = -1;
    LoadLevel(ValidLevel(curLevel));
    ReturnToStart();
}

void GameManager::PopUnlessStartPanel() {
    MainMenuPanel* start = MainMenuPanel::Instance();
    GameObject* top = panelMgr ? panelMgr->CurrentPanel() : nullptr;
    // Without a start panel, whatever panel is on top is closed.
    if (top && (!start || top != start->gameObject())) panelMgr->PopoutPanel();
}

void GameManager::ReturnToStart() {
    PopUnlessStartPanel();
    if (MainMenuPanel* start = MainMenuPanel::Instance()) {
        if (Animator* a = start->My_Animator()) a->SetBool("isShow", true);
        if (GameObject* b = start->tapToStartButton.get()) b->SetActive(true);
    }
    GameMangerGoldUpdate(0);
    isLevelFirstTap = true;
    Audio::Raise("menu");
}

// The outcome takes the way through the scene root: SceneSuccess leads back to LevelVictory. A
// current root that is not an OriginScene reports nothing.
void GameManager::ReportSceneVictory() {
    PopUnlessStartPanel();
    if (sceneMgr)
        if (auto* s = dynamic_cast<Scene::OriginScene*>(sceneMgr->currentSceneRoot.get())) s->SceneSuccess();
}

void GameManager::ReportSceneFail() {
    // Has to come first: LevelFailed opens its panel at once, and a pop after it would close that
    // panel.
    PopUnlessStartPanel();
    if (sceneMgr)
        if (auto* s = dynamic_cast<Scene::OriginScene*>(sceneMgr->currentSceneRoot.get())) s->SceneFail();
}

void GameManager::ClearAllPrefs() { Settings::DeleteAll(); }

void GameManager::Reflect(Type<GameManager>& t) {
    t.base<Component>()
        .field("UIRoot", &GameManager::UIRoot)
        .field("sceneRoot", &GameManager::sceneRoot)
        .field("panelSheet", &GameManager::panelSheet)
        .field("sceneSheet", &GameManager::sceneSheet)
        .field("gameConfig", &GameManager::gameConfig)
        .field("isLevelFirstTap", &GameManager::isLevelFirstTap)
        .field("gold", &GameManager::gold)
        .method("LevelVictory", &GameManager::LevelVictory)
        .method("LevelFailed", &GameManager::LevelFailed)
        .method("NextLevel", &GameManager::NextLevel)
        .method("RestartLevel", &GameManager::RestartLevel)
        .method("Retry", &GameManager::Retry)
        .method("LevelStarted", &GameManager::LevelStarted)
        .method("ReportSceneVictory", &GameManager::ReportSceneVictory)
        .method("ReportSceneFail", &GameManager::ReportSceneFail)
        .method("ClearAllPrefs", &GameManager::ClearAllPrefs);
}

namespace Scripts::TamskGameKit::Data {
const PanelDataRow* PanelData::Find(PanelName name) const {
    for (auto& r : Table)
        if (r.name == name) return &r;
    return nullptr;
}

std::string PanelData::NameOf(PanelName name) {
    const EnumInfo* names = TypeRegistry::Get().FindEnum(typeid(PanelName));
    return names ? names->NameOf((long long)name) : std::to_string((int)name);
}

std::string PanelData::RowProblem(const PanelData* sheet, PanelName name) {
    const PanelDataRow* row = sheet ? sheet->Find(name) : nullptr;
    if (row && row->prefeb) return "";
    return row ? "the row of panel " + NameOf(name) + " has no template" : "no row for panel " + NameOf(name);
}

std::string LevelSceneData::LevelName(int row) const {
    const std::string key = row >= 0 && row < (int)Table.size() ? Table[(size_t)row].sceneKey : std::string();
    if (key.empty()) return "Level " + std::to_string(row + 1);
    size_t digits = key.size();
    while (digits > 0 && std::isdigit((unsigned char)key[digits - 1])) --digits;
    if (digits == 0 || digits == key.size() || !std::isalpha((unsigned char)key[digits - 1])) return key;
    return key.substr(0, digits) + " " + key.substr(digits);
}

namespace {
std::string Folded(const std::string& s) {
    std::string out;
    for (unsigned char c : s)
        if (!std::isspace(c)) out += (char)std::tolower(c);
    return out;
}
}  // namespace

int LevelSceneData::FindRow(const std::string& name) const {
    const std::string want = Folded(name);
    if (want.empty()) return -1;
    for (size_t i = 0; i < Table.size(); ++i)
        if (!Table[i].sceneKey.empty() && Folded(Table[i].sceneKey) == want) return (int)i;
    return -1;
}
}  // namespace Scripts::TamskGameKit::Data

namespace Scripts::TamskGameKit::UI::Panel {
// Does nothing without a manager, or before its Start has set panelMgr.
void PopoutThroughManager() {
    if (GameManager* gm = GameManager::Instance())
        if (gm->panelMgr) gm->panelMgr->PopoutPanel();
}
}  // namespace Scripts::TamskGameKit::UI::Panel

namespace Scripts::TamskGameKit::Flow {
void StopTheGame(const std::string& reason) {
    World* w = World::Current();
    if (!w) {
        Debug::LogError(reason);
        return;
    }
    GameStop& stop = w->Service<GameStop>();
    // The first fault is what the game ends with, said once by whoever ends it; later ones are logged.
    if (stop.reason.empty()) stop.reason = reason;
    else Debug::LogError(reason);
    w->RequestQuit();
}

std::string GameStopReason() {
    World* w = World::Current();
    // HasService is asked first, so a world without a fault gives "" and its service is not
    // requested.
    return w && w->HasService<GameStop>() ? w->Service<GameStop>().reason : std::string();
}
}  // namespace Scripts::TamskGameKit::Flow
