// The stack of open panels: opening one hides the page below (unless it is a pop-up).
#pragma once

#include <map>
#include <vector>

#include "flow/GameData.h"
#include "platform/core/World.h"

namespace Scripts::TamskGameKit::Manager {

class PanelManager {
public:
    using PanelName = Data::PanelName;
    static PanelManager& Instance() { return engine::World::Current()->Service<PanelManager>(); }

    std::vector<engine::Ref<engine::GameObject>> panels;  // the current page last
    std::map<PanelName, engine::Ref<engine::GameObject>> panelDict;

    // Registers a newly made panel under `name` and pushes it; false when there is no panel.
    bool LoadPanel(PanelName name, engine::GameObject* panel, bool isPopup = false);
    // Pushes and activates the panel registered under `name`.
    void PopupPanel(PanelName name, bool isPopup = false);
    // Closes the top panel and shows the page below; a pop-up never hid it, so closing one leaves
    // what stands below exactly as it was.
    void PopoutPanel();
    engine::GameObject* CurrentPanel() const;
    bool HasPanel(PanelName name) const { return panelDict.count(name) != 0; }

private:
    void Push(engine::GameObject* panel, bool isPopup);
    bool PopTop();  // true when the panel taken off was opened as a pop-up
    void HideCurrentPage(bool isPopup);
    void ShowCurrentPage();

    std::vector<bool> popups_;  // beside `panels`: how each entry was opened
};

}  // namespace Scripts::TamskGameKit::Manager
