// The settings pop-up: sound, music and vibration switches, stored under their own keys and
// applied at once. It opens over whatever is shown (the start screen, a pause panel) and closing
// it shows exactly that again. Any panel opens it with a SettingsButton on its gear.
#pragma once

#include "flow/GameData.h"
#include "platform/ui/Graphic.h"
#include "ui/BasePanel.h"

namespace Scripts::TamskGameKit::UI::Panel {

using Data::PanelName;

class SettingsPanel : public BasePanel<SettingsPanel> {
public:
    static constexpr PanelName panelName = PanelName::Settings;

    // Each switch: its label (reads "SOUND: ON") and the image that shows it on or off.
    engine::Ref<engine::Text> soundLabel, musicLabel, vibrationLabel;
    engine::Ref<engine::Image> soundSwitch, musicSwitch, vibrationSwitch;
    engine::Color onColor{0.36f, 0.72f, 0.32f, 1.0f};
    engine::Color offColor{0.55f, 0.55f, 0.58f, 1.0f};

    // Opens the panel over whatever is shown; nothing when it is already open on top.
    static void Open();
    bool isOpen() const;

    void OnEnable() override;
    void OnSoundClicked();
    void OnMusicClicked();
    void OnVibrationClicked();
    void OnCloseClicked() { OnReturnButtonClicked(); }

    static void Reflect(engine::Type<SettingsPanel>& t);

private:
    void Refresh();
};

// On a gear button: its click opens the settings.
class SettingsButton : public engine::Component {
public:
    void OnClicked() { SettingsPanel::Open(); }
    static void Reflect(engine::Type<SettingsButton>& t) {
        t.base<engine::Component>().method("OnClicked", &SettingsButton::OnClicked);
    }
};

}  // namespace Scripts::TamskGameKit::UI::Panel
