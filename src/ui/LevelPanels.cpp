#include "ui/LevelPanels.h"
#include "platform/data/DataCheck.h"

#include "flow/GameManager.h"
#include "kit/LoggerSTD/MyLogger.h"
#include "platform/core/Debug.h"
#include "platform/tween/Tween.h"
#include "platform/audio/AudioSystem.h"

using namespace engine;
using Scripts::TamskGameKit::LoggerSTD::MyLogger;

namespace Scripts::TamskGameKit::UI::Panel {

CanvasGroup* MainMenuPanel::Canvas() {
    if (!canvas) canvas = GetComponent<CanvasGroup>();
    return canvas.get();
}

Animator* MainMenuPanel::My_Animator() {
    if (!animator) animator = GetComponent<Animator>();
    return animator.get();
}

void MainMenuPanel::OnTapToStartPressed() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (gm->isLevelFirstTap) {
        gm->isLevelFirstTap = false;
        if (Animator* a = My_Animator()) a->SetBool("isShow", false);
    }
    if (GameObject* b = tapToStartButton.get()) b->SetActive(false);
    if (gm->sceneMgr)
        if (auto* s = dynamic_cast<Scene::OriginScene*>(gm->sceneMgr->currentSceneRoot.get())) s->SceneStart();
    Audio::Raise("start");
    gm->GameManagerLoadPanel(PanelName::Game);
}

void MainMenuPanel::Reflect(Type<MainMenuPanel>& t) {
    t.base<BasePanel<MainMenuPanel>>()
        .field("tapToStartButton", &MainMenuPanel::tapToStartButton)
        .method("OnTapToStartPressed", &MainMenuPanel::OnTapToStartPressed);
}

void GamePanel::OnBtnVictoryClicked() {
    if (GameManager* gm = GameManager::Instance()) gm->LevelVictory();
}
void GamePanel::OnBtnFailureClicked() {
    if (GameManager* gm = GameManager::Instance()) gm->LevelFailed();
}
void GamePanel::OnEnable() { HideWallBar(); }
void GamePanel::HideBar(Tools::BlockHPBar* bar) {
    if (!bar) return;
    if (CanvasGroup* cg = bar->canvasGrp.get()) {
        KillTweens(cg);
        cg->set_alpha(0.0f);
    }
    bar->gameObject()->SetActive(false);
}
void GamePanel::HideWallBar() {
    HideBar(hpBar.get());
    HideBar(bossBar.get());
}
void GamePanel::ShowWallBar(Tools::HealthObject* health) {
    HideBar(bossBar.get());
    if (Tools::BlockHPBar* bar = hpBar.get()) bar->BindInit(health);
}
void GamePanel::ShowBossBar(Tools::HealthObject* health) {
    HideBar(hpBar.get());
    if (Tools::BlockHPBar* bar = bossBar.get()) bar->BindInit(health);
}
void GamePanel::ShowLevel() {
    HideWallBar();
    for (LevelInfo* info : GetComponentsInChildren<LevelInfo>(true)) info->Refresh();
}
void GamePanel::Reflect(Type<GamePanel>& t) {
    t.base<BasePanel<GamePanel>>()
        .field("hpBar", &GamePanel::hpBar)
        .field("bossBar", &GamePanel::bossBar)
        .method("OnBtnVictoryClicked", &GamePanel::OnBtnVictoryClicked)
        .method("OnBtnFailureClicked", &GamePanel::OnBtnFailureClicked)
        .check(&GamePanel::CheckData);
}
void GamePanel::CheckData(DataReport& r) const {
    if (!hpBar) return r.Field("hpBar", "not set: the wall's health bar");
}


void VictoryPanel::OnEnable() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    const int g = gm->gold;
    gm->GameMangerGoldUpdate(accountGold);
    Audio::Raise("coins");
    MyLogger::Log("RecordGold ==>" + std::to_string(g));
    if (auto* counter = goldText.get()) counter->UpdateGoldText(g);
}
void VictoryPanel::OnNextLevelClicked() {
    if (GameManager* gm = GameManager::Instance()) gm->NextLevel();
}
void VictoryPanel::Reflect(Type<VictoryPanel>& t) {
    t.base<BasePanel<VictoryPanel>>()
        .field("goldText", &VictoryPanel::goldText)
        .field("accountGold", &VictoryPanel::accountGold)
        .method("OnNextLevelClicked", &VictoryPanel::OnNextLevelClicked);
}

void FailurePanel::OnRetryClicked() {
    if (GameManager* gm = GameManager::Instance()) gm->RestartLevel();
}
void FailurePanel::Reflect(Type<FailurePanel>& t) {
    t.base<BasePanel<FailurePanel>>().method("OnRetryClicked", &FailurePanel::OnRetryClicked);
}

void DebugBuildOnly::OnEnable() {
    if (!shown) gameObject()->SetActive(false);
}

void LevelInfo::Refresh() {
    GameManager* gm = GameManager::Instance();
    if (Text* t = levelText.get())
        t->text = gm && gm->sceneSheet ? gm->sceneSheet->LevelName(gm->curLevel) : std::string();
    if (Text* t = hintText.get()) {
        // The hint of the level entered last: the one it replaced may still stand until the frame ends.
        Scene::BaseScene* root = gm && gm->sceneMgr ? gm->sceneMgr->currentSceneRoot.get() : nullptr;
        LevelHint* level = root ? root->GetComponent<LevelHint>() : FindObjectOfType<LevelHint>();
        t->text = level && !level->hint.empty() ? level->hint : defaultHint;
    }
}

void LevelInfo::Reflect(Type<LevelInfo>& t) {
    t.base<Component>()
        .field("levelText", &LevelInfo::levelText)
        .field("hintText", &LevelInfo::hintText)
        .field("defaultHint", &LevelInfo::defaultHint);
}

}  // namespace Scripts::TamskGameKit::UI::Panel

namespace Scripts::TamskGameKit::UI::Utils {

void GoldPanel::Awake() {
    if (GameManager* gm = GameManager::Instance()) {
        gm->goldText.emplace_back(this);
        UpdateGoldText(gm->gold);
    }
}

void GoldPanel::UpdateGoldText(int count) {
    Text* t = bindText.get();
    if (!t) return;
    std::string out = parttern;
    const std::string number = std::to_string(count);
    for (size_t pos = out.find(replaceStr); pos != std::string::npos; pos = out.find(replaceStr, pos + number.size()))
        out.replace(pos, replaceStr.size(), number);
    t->text = out;
}

void GoldPanel::Reflect(Type<GoldPanel>& t) {
    t.base<Component>().field("bindText", &GoldPanel::bindText).field("parttern", &GoldPanel::parttern);
}

}  // namespace Scripts::TamskGameKit::UI::Utils
