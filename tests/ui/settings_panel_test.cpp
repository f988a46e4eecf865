// The settings pop-up in the shipped start scene: the gear opens it over whatever is shown, closing
// it shows exactly that again, and its switches are stored, applied at once and kept across runs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "LaunchedGame.h"
#include "flow/GameManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/data/Settings.h"
#include "platform/physics/Physics.h"
#include "platform/ui/UI.h"
#include "tools/Game.h"
#include "tools/StartScene.h"
#include "ui/LevelPanels.h"
#include "ui/PanelManager.h"
#include "ui/SettingsPanel.h"

using namespace engine;
using namespace Scripts::TamskGameKit;
using UI::Panel::MainMenuPanel;
using UI::Panel::SettingsPanel;
using UI::Panel::VictoryPanel;

namespace {

class SettingsPanelTest : public testing_support::LaunchedGame {
protected:
    void SetUp() override {
        LaunchedGame::SetUp();
        LaunchStored();
    }
    std::string Shown() { return LaunchedGame::Shown<SettingsPanel>(); }
    SettingsPanel* Panel() { return SettingsPanel::Instance(); }
    std::string Label(const Ref<Text>& t) { return t ? t->text : "(none)"; }
};

TEST_F(SettingsPanelTest, OpensOverTheStartScreenAfterLevelOneAndClosingShowsExactlyThatAgain) {
    GameManager* gm = GameManager::Instance();
    MainMenuPanel::Instance()->OnTapToStartPressed();
    StepFrames(2);
    gm->LevelVictory();
    StepFrames(2);
    ASSERT_NE(VictoryPanel::Instance(), nullptr);
    VictoryPanel::Instance()->OnNextLevelClicked();
    StepSeconds(0.5);
    ASSERT_EQ(gm->curLevel, 1);
    // The start screen of level 2, with the game panel standing on the stack under it.
    auto& stack = Manager::PanelManager::Instance().panels;
    ASSERT_GE(stack.size(), 2u);
    EXPECT_EQ(stack.back().get(), UI::Panel::GamePanel::Instance()->gameObject());
    const std::string before = Shown();

    ClickOn("SettingsGear");
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(gm->panelMgr->CurrentPanel(), Panel()->gameObject());
    EXPECT_TRUE(Panel()->gameObject()->activeInHierarchy());
    // The pop-up takes the taps: the start button under it does not start the level.
    ClickOn("TapToStart");
    EXPECT_TRUE(gm->isLevelFirstTap);
    ClickOn("SettingsGear");  // a second tap on the gear under the pop-up opens nothing more
    EXPECT_EQ(stack.size(), 3u);

    ClickOn("CloseButton");
    EXPECT_FALSE(Panel()->gameObject()->activeSelf());
    EXPECT_EQ(Shown(), before);

    // Again, and the start button works once it is closed.
    ClickOn("SettingsGear");
    EXPECT_EQ(gm->panelMgr->CurrentPanel(), Panel()->gameObject());
    ClickOn("CloseButton");
    EXPECT_EQ(Shown(), before);
    ClickOn("TapToStart");
    EXPECT_FALSE(gm->isLevelFirstTap);
    world->DestroyAll();
}

TEST_F(SettingsPanelTest, SwitchesAreStoredAppliedAtOnceAndKeptAcrossARestart) {
    AudioSystem& audio = world->GetSystem<AudioSystem>();
    ClickOn("SettingsGear");
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Label(Panel()->soundLabel), "SOUND: ON");
    EXPECT_EQ(Label(Panel()->musicLabel), "MUSIC: ON");
    EXPECT_EQ(Label(Panel()->vibrationLabel), "VIBRATION: ON");
    EXPECT_EQ(audio.mixer().music(), audio.mixer().FindSound("music_menu"));

    ClickOn("SoundSwitch");
    ClickOn("MusicSwitch");
    ClickOn("VibrationSwitch");
    EXPECT_EQ(Label(Panel()->soundLabel), "SOUND: OFF");
    EXPECT_EQ(Label(Panel()->musicLabel), "MUSIC: OFF");
    EXPECT_EQ(Label(Panel()->vibrationLabel), "VIBRATION: OFF");
    EXPECT_EQ(Panel()->soundSwitch->color, Panel()->offColor);
    EXPECT_FALSE(audio.mixer().busEnabled(AudioBus::Effects));
    EXPECT_FALSE(audio.mixer().busEnabled(AudioBus::Music));
    EXPECT_FALSE(audio.vibrationOn());
    EXPECT_EQ(Settings::GetInt(AudioSystem::kSoundKey, -1), 0);
    EXPECT_EQ(Settings::GetInt(AudioSystem::kMusicKey, -1), 0);
    EXPECT_EQ(Settings::GetInt(AudioSystem::kVibrationKey, -1), 0);
    ClickOn("SoundSwitch");  // and back on
    EXPECT_EQ(Label(Panel()->soundLabel), "SOUND: ON");
    EXPECT_TRUE(audio.mixer().busEnabled(AudioBus::Effects));
    ClickOn("CloseButton");

    world->DestroyAll();
    ReopenWorld();
    LaunchStored();
    AudioSystem& again = world->GetSystem<AudioSystem>();
    EXPECT_TRUE(again.soundOn());
    EXPECT_FALSE(again.musicOn());
    EXPECT_FALSE(again.vibrationOn());
    ClickOn("SettingsGear");
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Label(Panel()->soundLabel), "SOUND: ON");
    EXPECT_EQ(Label(Panel()->musicLabel), "MUSIC: OFF");
    EXPECT_EQ(Label(Panel()->vibrationLabel), "VIBRATION: OFF");
    world->DestroyAll();
}

class PopupStackTest : public testing_support::TestWorld {};

TEST_F(PopupStackTest, ClosingAPopUpLeavesThePageBelowAsItWas) {
    Manager::PanelManager& pm = Manager::PanelManager::Instance();
    auto make = [](const char* name) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<CanvasGroup>();
        return go;
    };
    GameObject* page = make("Page");
    GameObject* popup = make("Popup");
    ASSERT_TRUE(pm.LoadPanel(Data::PanelName::Game, page));
    // The page is half faded and takes no taps (an animation of its own is under way).
    page->GetComponent<CanvasGroup>()->set_alpha(0.4f);
    page->GetComponent<CanvasGroup>()->set_interactable(false);
    ASSERT_TRUE(pm.LoadPanel(Data::PanelName::Settings, popup, true));
    pm.PopoutPanel();
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_EQ(pm.CurrentPanel(), page);
    EXPECT_FLOAT_EQ(page->GetComponent<CanvasGroup>()->alpha(), 0.4f);
    EXPECT_FALSE(page->GetComponent<CanvasGroup>()->interactable());
    // Reopened as a pop-up, the same.
    pm.PopupPanel(Data::PanelName::Settings, true);
    EXPECT_FLOAT_EQ(page->GetComponent<CanvasGroup>()->alpha(), 0.4f);
    pm.PopoutPanel();
    EXPECT_FLOAT_EQ(page->GetComponent<CanvasGroup>()->alpha(), 0.4f);
    EXPECT_FALSE(page->GetComponent<CanvasGroup>()->interactable());
}

}  // namespace
