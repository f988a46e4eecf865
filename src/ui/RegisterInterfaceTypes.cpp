/*
 * Enters the interface's panels and components in the type registry under their text names. A
 * repeated call on the same registry does nothing.
 */
#include "ui/RegisterInterfaceTypes.h"

#include "platform/core/Reflection.h"
#include "ui/GoldPanel.h"
#include "ui/LevelHUD.h"
#include "ui/LevelNewsBadge.h"
#include "ui/LevelPanels.h"
#include "ui/PanelClearance.h"
#include "ui/PausePanel.h"
#include "ui/RunProgress.h"
#include "ui/SettingsPanel.h"
#include "ui/SteerTutorial.h"
#include "ui/VictoryStars.h"

using namespace engine;
using namespace Scripts::TamskGameKit;

void RegisterInterfaceTypes(TypeRegistry& r) {
    // This one name stands for the whole set: once it is found, none of the types below are
    // registered, so it has to match a name registered here.
    if (r.Find("MainMenuPanel")) return;
    // Each BasePanel instance is a type of its own and goes in ahead of the panel derived from it;
    // a new panel needs both entries, in that order.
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
    // A plain component, not a panel, so it has no BasePanel entry.
    r.Register<UI::Panel::PauseButton>("PauseButton");
    r.Register<UI::Panel::RunProgress>("RunProgress");
    r.Register<UI::Panel::SteerTutorial>("SteerTutorial");
    r.Register<UI::Panel::VictoryPanel>("VictoryPanel");
    r.Register<UI::StarRow>("StarRow");
    r.Register<UI::Panel::FailurePanel>("FailurePanel");
    r.Register<UI::Panel::DebugBuildOnly>("DebugBuildOnly");
    r.Register<UI::Panel::LevelHint>("LevelHint");
    r.Register<UI::Panel::LevelInfo>("LevelInfo");
    // The names leave out the namespace, so two classes of the same name in different namespaces
    // would need different strings.
    r.Register<UI::Utils::GoldPanel>("GoldPanel");
    r.Register<UI::Utils::PanelClearance>("PanelClearance");
    r.Register<LevelHUD>("LevelHUD");
    r.Register<UI::Utils::LevelNewsBadge>("LevelNewsBadge");
}
