/*
 * Freezes a level under way while the pause panel is enabled and keeps the pause button in step
 * with it. The button, the return from the background and the loss of focus lead to
 * PausePanel::Open, which checks that a run is under way and loads the panel through the game
 * manager. From there the panel's activation drives the pause: OnEnable saves the time scale and
 * stops the level, OnDisable gives both back.
 */
#include "ui/PausePanel.h"

#include "flow/GameManager.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "ui/SettingsPanel.h"

using namespace engine;

namespace Scripts::TamskGameKit::UI::Panel {

bool PausePanel::RunUnderWay() {
    GameManager* gm = GameManager::Instance();
    return gm && gm->panelMgr && !gm->isLevelFirstTap && !gm->isAccountSettled();
}

void PausePanel::Open() {
    if (!RunUnderWay()) return;
    // An instance may exist without standing on the stack, so its existence alone does not mean
    // the panel is open.
    if (PausePanel* open = Instance(); open && open->isOpen()) return;
    GameManager::Instance()->GameManagerLoadPanel(PanelName::Pause);
}

bool PausePanel::isOpen() const {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->panelMgr) return false;
    for (const auto& p : gm->panelMgr->panels)
        if (p.get() == gameObject()) return true;
    return false;
}

void PausePanel::OnEnable() {
    // Drawn over the game panel and whatever else was made after it.
    transform()->SetAsLastSibling();
    PauseLevel();
    if (RectTransform* c = card.get()) {
        KillTweens(c->transform());
        c->transform()->set_localScale(Vector3::one() * 0.85f);
        // Game time stands still now: the pop-in keeps to real time.
        TweenScale(c->transform(), 1.0f, popInSeconds).SetEase(Ease::OutBack).SetUnscaledTime();
    }
}

void PausePanel::OnDisable() {
    if (RectTransform* c = card.get()) {
        // Closing in the middle of the pop-in would otherwise leave the tween running on a card
        // that is put back to full size here.
        KillTweens(c->transform());
        c->transform()->set_localScale(Vector3::one());
    }
    ResumeLevel();
}

void PausePanel::PauseLevel() {
    // A second pause would save the scale 0 set by the first, and resuming would then leave the
    // game frozen.
    if (pausing_) return;
    pausing_ = true;
    World& w = world();
    // Read before the scene's own pause call, which may change the scale; the 0 is written after
    // that call for the same reason. A game running at 1.5 goes to 0 and comes back to 1.5.
    scaleBefore_ = w.timeScale;
    GameManager* gm = GameManager::Instance();
    Scene::BaseScene* level = gm && gm->sceneMgr ? gm->sceneMgr->currentSceneRoot.get() : nullptr;
    if (level) level->OnPauseScene();
    w.timeScale = 0.0f;
}

void PausePanel::ResumeLevel() {
    // Without a pause in force `scaleBefore_` is a default or left from an earlier pause, and must
    // not be written over the current pace.
    if (!pausing_) return;
    pausing_ = false;
    GameManager* gm = GameManager::Instance();
    Scene::BaseScene* level = gm && gm->sceneMgr ? gm->sceneMgr->currentSceneRoot.get() : nullptr;
    if (level) level->OnResumeScene();
    // The pace the game had before the pause, whatever the scene's own resume sets.
    world().timeScale = scaleBefore_;
}

void PausePanel::OnResumeClicked() {
    // A click that arrives once the panel has left the stack does nothing.
    if (isOpen()) OnReturnButtonClicked();
}

void PausePanel::OnRestartClicked() {
    GameManager* gm = GameManager::Instance();
    // Closed (and the time running again) before the level is made anew.
    if (isOpen()) OnReturnButtonClicked();
    if (gm) gm->RestartLevel();
}

void PausePanel::OnSettingsClicked() { SettingsPanel::Open(); }

void PausePanel::Reflect(Type<PausePanel>& t) {
    t.base<BasePanel<PausePanel>>()
        .field("card", &PausePanel::card)
        .field("popInSeconds", &PausePanel::popInSeconds)
        .method("OnResumeClicked", &PausePanel::OnResumeClicked)
        .method("OnRestartClicked", &PausePanel::OnRestartClicked)
        .method("OnSettingsClicked", &PausePanel::OnSettingsClicked);
}

void PauseButton::LateUpdate() {
    CanvasGroup* g = group.get();
    if (!g) return;
    PausePanel* panel = PausePanel::Instance();
    const bool shown = PausePanel::RunUnderWay() && !(panel && panel->isOpen());
    // Writes to the group just when something differs; the exact comparison works because the
    // values set below are exactly 0 and 1.
    if (g->blocksRaycasts() == shown && g->alpha() == (shown ? 1.0f : 0.0f)) return;
    g->set_alpha(shown ? 1.0f : 0.0f);
    g->set_interactable(shown);
    g->set_blocksRaycasts(shown);
}

void PauseButton::OnApplicationPause(bool paused) {
    // Back from the background in the middle of a run: the player finds it paused.
    if (!paused) PausePanel::Open();
}

void PauseButton::Reflect(Type<PauseButton>& t) {
    t.base<Component>().field("group", &PauseButton::group).method("OnClicked", &PauseButton::OnClicked);
}

void PauseOnFocusLost() { PausePanel::Open(); }

}  // namespace Scripts::TamskGameKit::UI::Panel
