/*
 * Runs the panels around a level and passes their button presses to the game manager. The victory
 * panel pays its gold on being enabled and may then offer a video that pays more; videoPending_
 * and videoPaid_ steer that offer through click, countdown, settlement and cancelling. Level
 * labels read the manager's current level, while gold counters register with the manager and
 * redraw from a text pattern.
 */
#include "ui/LevelPanels.h"
#include "platform/data/DataCheck.h"

#include "flow/GameManager.h"
#include "kit/LoggerSTD/MyLogger.h"
#include "platform/core/Debug.h"
#include "platform/tween/Tween.h"
#include "platform/audio/AudioSystem.h"
#include "platform/data/Settings.h"
#include "services/AdvertisementManager.h"

#include <algorithm>
#include <cmath>

using namespace engine;
using Scripts::TamskGameKit::LoggerSTD::MyLogger;

namespace Scripts::TamskGameKit::UI::Panel {

// Looked up on first use and kept; the result is null when the object has no such component.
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
    // The flag is cleared on the first tap, so the hiding animation is not triggered again until
    // something outside this method sets it.
    if (gm->isLevelFirstTap) {
        gm->isLevelFirstTap = false;
        if (Animator* a = My_Animator()) a->SetBool("isShow", false);
    }
    if (GameObject* b = tapToStartButton.get()) b->SetActive(false);
    // A root of another scene type is skipped without an error, and the game panel is loaded all
    // the same.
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
        // A fade still running would go on writing the alpha after it is set to 0 here.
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
    // The wall and the boss take turns: each show method hides the other's bar first, so a switch
    // needs no separate hide call.
    HideBar(bossBar.get());
    if (Tools::BlockHPBar* bar = hpBar.get()) bar->BindInit(health);
}
void GamePanel::ShowBossBar(Tools::HealthObject* health) {
    HideBar(hpBar.get());
    if (Tools::BlockHPBar* bar = bossBar.get()) bar->BindInit(health);
}
void GamePanel::ShowLevel() {
    // Bars bound in the level before are hidden before the labels are refreshed for the new one.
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
// Only the wall's bar is required; a missing boss bar is not reported, and the show and hide
// methods skip it.
void GamePanel::CheckData(DataReport& r) const {
    if (!hpBar) return r.Field("hpBar", "not set: the wall's health bar");
}


// Awake calls this for the first panel of the class only, so a later copy never hears about
// settled videos.
void VictoryPanel::InitData() {
    Manager::AdvertisementManager::Instance().OnRewardedVideoSettled.Add<&VictoryPanel::OnVideoSettled>(this);
}

void VictoryPanel::OnEnable() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    // Read before the payment, because the card shows the gold from before the win next to the
    // reward. With 100 gold and a reward of 50 the counter reads 100 and the reward text +50.
    const int g = gm->gold;
    gm->GameMangerGoldUpdate(accountGold);
    Audio::Raise("coins");
    MyLogger::Log("RecordGold ==>" + std::to_string(g));
    // Must follow the gold update, which refreshes the registered counters and would overwrite
    // this older number.
    if (auto* counter = goldText.get()) counter->UpdateGoldText(g);
    goldBefore_ = g;

    // Stored in this frame with the reward and the advance: a new win opens a new offer.
    Settings::SetInt(kVideoPaidKey, 0);
    videoPending_ = false;
    videoPaid_ = false;
    if (Text* t = rewardText.get()) t->text = "+" + std::to_string(accountGold);
    ShowVideoState();

    const UI::WinTally win = UI::TallyTheWin();
    stars_ = win.stars;
    const std::string level = gm->sceneSheet ? gm->sceneSheet->LevelName(gm->curLevel) : std::string();
    // Best stars are filed under the row's own key, which stays valid when rows of the table move.
    // A row without a key, or a level outside the table, falls back to its position: level index 4
    // becomes Row5.
    const std::string key = gm->sceneSheet && gm->curLevel >= 0 && gm->curLevel < (int)gm->sceneSheet->Table.size() &&
                                    !gm->sceneSheet->Table[(size_t)gm->curLevel].sceneKey.empty()
                                ? gm->sceneSheet->Table[(size_t)gm->curLevel].sceneKey
                                : "Row" + std::to_string(gm->curLevel + 1);
    const int best = UI::RecordBestStars(key, stars_);
    Debug::Log("Victory: " + std::to_string(stars_) + " stars on " + (level.empty() ? key : level) + " (" +
               win.Describe() + "; best " + std::to_string(best) + ")");
    if (StarRow* row = starRow.get()) row->Show(stars_);
}

// Hiding the panel in any way drops a running countdown, so the extra gold needs the card to stay
// open.
void VictoryPanel::OnDisable() { CancelVideo(); }

void VictoryPanel::Update() {
    if (!videoPending_) return;
    auto& ads = Manager::AdvertisementManager::Instance();
    const double left = ads.SecondsLeft(videoRewardKey);
    if (left < 0) return;  // settled this frame, or by a service outside the simulation
    if (Text* t = videoCountdownText.get()) {
        std::string out = countdownPattern;
        // Rounded up, so 2.3 seconds read as 3 and the text does not reach 0 early. The small
        // subtraction keeps a 3.0000001 left by floating point from reading as 4.
        const std::string seconds = std::to_string((int)std::ceil(left - 1e-6));
        if (size_t at = out.find("#S"); at != std::string::npos) out.replace(at, 2, seconds);
        t->text = out;
    }
    const double whole = ads.defaultAdvDelayValue();
    // The bar fills as time passes: 2 of 5 seconds left gives 0.6. A delay of zero shows a full
    // bar instead of dividing by it.
    if (Image* bar = videoCountdownBar.get()) bar->set_fillAmount(whole > 0 ? (float)(1.0 - left / whole) : 1.0f);
}

void VictoryPanel::OnVideoClicked() {
    if (videoPending_ || videoPaid_ || !GameManager::Instance()) return;
    // Set before the service is called, since OnVideoSettled ignores any settlement that arrives
    // while nothing is pending.
    videoPending_ = true;
    ShowVideoState();
    Debug::Log("Victory: the video for x" + std::to_string(videoRewardTimes) + " starts");
    Manager::AdvertisementManager::Instance().ShowRewardedVideo(videoRewardKey);
    Update();  // the countdown's first second, not what the last card's showed
}

void VictoryPanel::OnVideoSettled(const std::string& key) {
    // Only a countdown this card started and nobody left pays, and only once per win.
    if (key != videoRewardKey || !videoPending_) return;
    videoPending_ = false;
    GameManager* gm = GameManager::Instance();
    // The stored mark is checked besides the member flag; OnEnable resets both for a new win.
    if (gm && !videoPaid_ && Settings::GetInt(kVideoPaidKey, 0) == 0) {
        // The plain reward was already paid in OnEnable, so only the rest is added. A reward of 50
        // with a factor of 3 pays 100 more and the text becomes +150; a factor of 1 pays nothing
        // more.
        const int extra = accountGold * std::max(0, videoRewardTimes - 1);
        // The extra and its mark go out in one save.
        gm->GameMangerGoldUpdate(extra);
        Settings::SetInt(kVideoPaidKey, 1);
        videoPaid_ = true;
        // Every counter shows the new gold; the card's own goes on saying what it was before the win.
        if (auto* counter = goldText.get()) counter->UpdateGoldText(goldBefore_);
        Audio::Raise("coins");
        if (Text* t = rewardText.get()) t->text = "+" + std::to_string(accountGold + extra);
        Debug::Log("Victory: the video paid " + std::to_string(extra) + " more gold");
    }
    ShowVideoState();
}

void VictoryPanel::CancelVideo() {
    if (!videoPending_) return;
    // Cleared before the service is told, so a settlement raised during the cancelling pays
    // nothing. It also makes a second call return at once, as when OnNextLevelClicked is followed
    // by OnDisable.
    videoPending_ = false;
    Manager::AdvertisementManager::Instance().CancelRewardedVideo(videoRewardKey);
    Debug::Log("Victory: the video was left; no extra gold");
    ShowVideoState();
}

void VictoryPanel::ShowVideoState() {
    // The offer and the countdown never show together, and after a payment both are hidden.
    if (GameObject* b = videoButton.get()) b->SetActive(!videoPending_ && !videoPaid_);
    if (GameObject* c = videoCountdown.get()) c->SetActive(videoPending_);
}

void VictoryPanel::OnNextLevelClicked() {
    // The countdown ends before the level changes, so it cannot pay out during the switch.
    CancelVideo();
    if (GameManager* gm = GameManager::Instance()) gm->NextLevel();
}

// Stops at the first problem, so a later one is reported only once the earlier is corrected. The
// video key is required only when there is a video button.
void VictoryPanel::CheckData(DataReport& r) const {
    if (accountGold < 0) return r.Field("accountGold", "expected 0 or more gold, got " + std::to_string(accountGold));
    if (videoButton && videoRewardKey.empty()) return r.Field("videoRewardKey", "empty: the video's reward needs a key");
    if (videoRewardTimes < 1 || videoRewardTimes > 10)
        return r.Field("videoRewardTimes", "expected 1 to 10, got " + std::to_string(videoRewardTimes));
    if (countdownPattern.find("#S") == std::string::npos)
        return r.Field("countdownPattern", "has no #S for the seconds left");
}

void VictoryPanel::Reflect(Type<VictoryPanel>& t) {
    t.base<BasePanel<VictoryPanel>>()
        .field("goldText", &VictoryPanel::goldText)
        .field("accountGold", &VictoryPanel::accountGold)
        .field("starRow", &VictoryPanel::starRow)
        .field("rewardText", &VictoryPanel::rewardText)
        .field("videoButton", &VictoryPanel::videoButton)
        .field("videoCountdown", &VictoryPanel::videoCountdown)
        .field("videoCountdownText", &VictoryPanel::videoCountdownText)
        .field("videoCountdownBar", &VictoryPanel::videoCountdownBar)
        .field("videoRewardKey", &VictoryPanel::videoRewardKey)
        .field("videoRewardTimes", &VictoryPanel::videoRewardTimes)
        .field("countdownPattern", &VictoryPanel::countdownPattern)
        .method("OnNextLevelClicked", &VictoryPanel::OnNextLevelClicked)
        .method("OnVideoClicked", &VictoryPanel::OnVideoClicked)
        .check(&VictoryPanel::CheckData);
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
    // Without a manager or a level table the label is emptied, not left with the previous level's
    // name.
    if (Text* t = levelText.get())
        t->text = gm && gm->sceneSheet ? gm->sceneSheet->LevelName(gm->curLevel) : std::string();
    if (Text* t = hintText.get()) {
        // The hint of the level entered last: the one it replaced may still stand until the frame ends.
        Scene::BaseScene* root = gm && gm->sceneMgr ? gm->sceneMgr->currentSceneRoot.get() : nullptr;
        // The search through all objects is used only when there is no current scene root. A root
        // without a hint component gives the default hint, as does an empty hint.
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
        // Registering lets the manager reach this counter later; the call after it fills the text
        // at once instead of waiting for the next change in gold.
        gm->goldText.emplace_back(this);
        UpdateGoldText(gm->gold);
    }
}

void GoldPanel::UpdateGoldText(int count) {
    Text* t = bindText.get();
    if (!t) return;
    // Works on a copy, so the placeholders are still in the pattern for the next update.
    std::string out = parttern;
    const std::string number = std::to_string(count);
    // Each search resumes behind the number just written. With 25 gold, "#GOLD / #GOLD" becomes
    // "25 / 25".
    for (size_t pos = out.find(replaceStr); pos != std::string::npos; pos = out.find(replaceStr, pos + number.size()))
        out.replace(pos, replaceStr.size(), number);
    t->text = out;
}

void GoldPanel::Reflect(Type<GoldPanel>& t) {
    t.base<Component>().field("bindText", &GoldPanel::bindText).field("parttern", &GoldPanel::parttern);
}

}  // namespace Scripts::TamskGameKit::UI::Utils
