/*
 * Turns clicks on three switches into changes of the audio system's sound, music and vibration
 * flags. The panel keeps no copy of that state: a click negates what the audio system reports, and
 * Refresh then draws the labels and colours from what it reports afterwards. Opening goes through
 * the game manager's panel loader, and enabling the panel brings it to the front and draws the
 * current state.
 */
#include "ui/SettingsPanel.h"

#include "flow/GameManager.h"
#include "platform/audio/AudioSystem.h"

using namespace engine;

namespace Scripts::TamskGameKit::UI::Panel {

void SettingsPanel::Open() {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->panelMgr) return;
    // Existing is not enough to stop the load: isOpen compares against the current panel, so an
    // instance that another panel has replaced as current is loaded again.
    if (SettingsPanel* open = Instance(); open && open->isOpen()) return;
    gm->GameManagerLoadPanel(PanelName::Settings);
}

bool SettingsPanel::isOpen() const {
    GameManager* gm = GameManager::Instance();
    return gm && gm->panelMgr && gm->panelMgr->CurrentPanel() == gameObject();
}

void SettingsPanel::OnEnable() {
    // Drawn over every panel made before or after it.
    transform()->SetAsLastSibling();
    Refresh();
}

void SettingsPanel::OnSoundClicked() {
    if (AudioSystem* a = Audio::system()) a->SetSoundOn(!a->soundOn());
    Refresh();
}

void SettingsPanel::OnMusicClicked() {
    if (AudioSystem* a = Audio::system()) a->SetMusicOn(!a->musicOn());
    Refresh();
}

void SettingsPanel::OnVibrationClicked() {
    if (AudioSystem* a = Audio::system()) a->SetVibrationOn(!a->vibrationOn());
    Refresh();
}

void SettingsPanel::Refresh() {
    AudioSystem* a = Audio::system();
    // With no audio system the labels and colours stay as they were.
    if (!a) return;
    // Label and image are checked separately, so a switch that has only one of them still shows
    // its state there.
    auto show = [this](const Ref<Text>& label, const Ref<Image>& sw, const char* name, bool on) {
        if (Text* t = label.get()) t->text = std::string(name) + (on ? ": ON" : ": OFF");
        if (Image* i = sw.get()) i->color = on ? onColor : offColor;
    };
    show(soundLabel, soundSwitch, "SOUND", a->soundOn());
    show(musicLabel, musicSwitch, "MUSIC", a->musicOn());
    show(vibrationLabel, vibrationSwitch, "VIBRATION", a->vibrationOn());
}

void SettingsPanel::Reflect(Type<SettingsPanel>& t) {
    t.base<BasePanel<SettingsPanel>>()
        .field("soundLabel", &SettingsPanel::soundLabel)
        .field("musicLabel", &SettingsPanel::musicLabel)
        .field("vibrationLabel", &SettingsPanel::vibrationLabel)
        .field("soundSwitch", &SettingsPanel::soundSwitch)
        .field("musicSwitch", &SettingsPanel::musicSwitch)
        .field("vibrationSwitch", &SettingsPanel::vibrationSwitch)
        .field("onColor", &SettingsPanel::onColor)
        .field("offColor", &SettingsPanel::offColor)
        .method("OnSoundClicked", &SettingsPanel::OnSoundClicked)
        .method("OnMusicClicked", &SettingsPanel::OnMusicClicked)
        .method("OnVibrationClicked", &SettingsPanel::OnVibrationClicked)
        .method("OnCloseClicked", &SettingsPanel::OnCloseClicked);
}

}  // namespace Scripts::TamskGameKit::UI::Panel
