#include "flow/RegisterFlowTypes.h"

#include "flow/GameManager.h"
#include "ui/LevelPanels.h"
#include "ui/PanelTextClearance.h"
#include "ui/PausePanel.h"
#include "ui/RunProgress.h"
#include "ui/SettingsPanel.h"
#include "ui/SteerTutorial.h"

using namespace engine;
using namespace Scripts::TamskGameKit;

void RegisterFlowTypes(TypeRegistry& r) {
    if (r.Find("GameManager")) return;
    r.Enum<Data::PanelName>("PanelName", {{"Default", Data::PanelName::Default},
                                          {"MainMenu", Data::PanelName::MainMenu},
                                          {"Failure", Data::PanelName::Failure},
                                          {"Victory", Data::PanelName::Victory},
                                          {"ClickedCheck", Data::PanelName::ClickedCheck},
                                          {"Game", Data::PanelName::Game},
                                          {"Settings", Data::PanelName::Settings},
                                          {"Pause", Data::PanelName::Pause}});
    r.Register<Tools::AnimationData>("AnimationData");
    r.Register<Data::PanelDataRow>("PanelDataRow");
    r.Register<Data::PanelData>("PanelData");
    r.Register<Data::LevelSceneDataRow>("LevelSceneDataRow");
    r.Register<Data::LevelSceneData>("LevelSceneData");
    r.Register<Data::GameConfig>("GameConfig");
    r.Register<Scene::BaseScene>("BaseScene");
    r.Register<Scene::OriginScene>("OriginScene");
    r.Register<GameManager>("GameManager");
    r.Register<UI::Panel::BasePanel<UI::Panel::MainMenuPanel>>("BasePanel<MainMenuPanel>");
    r.Register<UI::Panel::BasePanel<UI::Panel::GamePanel>>("BasePanel<GamePanel>");
    r.Register<UI::Panel::BasePanel<UI::Panel::VictoryPanel>>("BasePanel<VictoryPanel>");
    r.Register<UI::Panel::BasePanel<UI::Panel::FailurePanel>>("BasePanel<FailurePanel>");
    r.Register<UI::Panel::MainMenuPanel>("MainMenuPanel");
    r.Register<UI::Panel::GamePanel>("GamePanel");
    r.Register<UI::Panel::BasePanel<UI::Panel::SettingsPanel>>("BasePanel<SettingsPanel>");
    r.Register<UI::Panel::SettingsPanel>("SettingsPanel");
    r.Register<UI::Panel::SettingsButton>("SettingsButton");
    r.Register<UI::Panel::BasePanel<UI::Panel::PausePanel>>("BasePanel<PausePanel>");
    r.Register<UI::Panel::PausePanel>("PausePanel");
    r.Register<UI::Panel::PauseButton>("PauseButton");
    r.Register<UI::Panel::RunProgress>("RunProgress");
    r.Register<UI::Panel::SteerTutorial>("SteerTutorial");
    r.Register<UI::Panel::VictoryPanel>("VictoryPanel");
    r.Register<UI::StarRow>("StarRow");
    r.Register<UI::Panel::FailurePanel>("FailurePanel");
    r.Register<UI::Panel::DebugBuildOnly>("DebugBuildOnly");
    r.Register<UI::Panel::LevelHint>("LevelHint");
    r.Register<UI::Panel::LevelInfo>("LevelInfo");
    r.Register<UI::Utils::PanelTextClearance>("PanelTextClearance");
    r.Register<UI::Utils::GoldPanel>("GoldPanel");
}
