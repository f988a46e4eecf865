#include "tools/Game.h"

#include "RegisterGameTypes.h"
#include "tools/LevelCheck.h"
#include "flow/GameStop.h"
#include "ui/LevelPanels.h"

namespace tools {

void RegisterAllTypes() {
    RegisterGameTypes();
    RegisterLevelRules();
}

void ShowDeveloperButtons() { Scripts::TamskGameKit::UI::Panel::DebugBuildOnly::shown = true; }

std::string GameStopReason() { return Scripts::TamskGameKit::Flow::GameStopReason(); }

}  // namespace tools
