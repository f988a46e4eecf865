// The pause pop-up over the game panel: resume, restart, settings. While it is open the level's
// time stands still (its tweens, timed routines, animators and physics with it); the panel's own
// pop-in runs on unscaled time, so it answers at once. It opens from the pause button, when the
// game comes back from the background during a run, and when the window loses focus.
#pragma once

#include "flow/GameData.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "ui/BasePanel.h"

namespace Scripts::TamskGameKit::UI::Panel {

using Data::PanelName;

class PausePanel : public BasePanel<PausePanel> {
public:
    static constexpr PanelName panelName = PanelName::Pause;

    // The card that pops in as the panel opens.
    engine::Ref<engine::RectTransform> card;
    float popInSeconds = 0.18f;

    // Opens the panel over a level under way; nothing before the tap, once the level is settled,
    // or while the panel is open already (under the settings, say).
    static void Open();
    // A level is being played: tapped to start and not yet won or lost.
    static bool RunUnderWay();
    // The panel stands on the stack (the settings may stand over it).
    bool isOpen() const;
    // The game's time stands still for the pause.
    bool isPausing() const { return pausing_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnResumeClicked();
    void OnRestartClicked();
    void OnSettingsClicked();

    static void Reflect(engine::Type<PausePanel>& t);

private:
    void PauseLevel();
    void ResumeLevel();
    bool pausing_ = false;
    float scaleBefore_ = 1.0f;
};

// On the game panel's pause button: its click opens the pause panel. It shows only while a level
// is under way, and it is what hears the game come back from the background.
class PauseButton : public engine::Component {
public:
    // The button's own group: hidden (and not pressable) outside a run.
    engine::Ref<engine::CanvasGroup> group;

    void OnClicked() { PausePanel::Open(); }
    void LateUpdate() override;
    void OnApplicationPause(bool paused) override;

    static void Reflect(engine::Type<PauseButton>& t);
};

// The app calls this when the window loses focus: a run under way pauses. Nothing happens without
// such an event (a window that never had focus, under a display with no window manager, plays on).
void PauseOnFocusLost();

}  // namespace Scripts::TamskGameKit::UI::Panel
