/*
 * Keeps the open panels as a stack of objects, with a map from identifier to object beside it.
 * Opening a panel hides the page on top through its CanvasGroup and then pushes the new one;
 * closing pops the top, deactivates it and shows the page uncovered. The flags in `popups_` run
 * parallel to `panels` and decide at closing time whether there is a page to bring back.
 */
#include "ui/PanelManager.h"

#include "kit/LoggerSTD/MyLogger.h"
#include "platform/core/Debug.h"
#include "platform/ui/Canvas.h"

using namespace engine;
using Scripts::TamskGameKit::LoggerSTD::MyLogger;

namespace Scripts::TamskGameKit::Manager {

static std::string NameOfTop(const std::vector<Ref<GameObject>>& panels) {
    GameObject* go = panels.empty() ? nullptr : panels.back().get();
    return go ? go->name() : std::string();
}

bool PanelManager::LoadPanel(PanelName name, GameObject* panel, bool isPopup) {
    if (!panel) return false;
    if (HasPanel(name)) {
        // The map keeps one object per identifier; a second one would be unreachable.
        Debug::LogWarning("TK==>Panel " + std::to_string((int)name) + " is already loaded; " + panel->name() + " not pushed");
        return false;
    }
    // Must come before the push: it acts on whatever is on top, which afterwards would be the new
    // panel itself.
    HideCurrentPage(isPopup);
    panelDict[name] = panel;
    Push(panel, isPopup);
    MyLogger::Log("TK==>Panel Stack Push " + NameOfTop(panels));
    return true;
}

void PanelManager::PopupPanel(PanelName name, bool isPopup) {
    auto it = panelDict.find(name);
    GameObject* panel = it == panelDict.end() ? nullptr : it->second.get();
    if (!panel) {
        Debug::LogWarning("TK==>Panel " + std::to_string((int)name) + " is not loaded");
        return;
    }
    // A panel reopened while it is on top is the page being shown: do not hide it.
    if (CurrentPanel() != panel) HideCurrentPage(isPopup);
    Push(panel, isPopup);
    panel->SetActive(true);
    MyLogger::Log("TK==>Panel Stack Push " + NameOfTop(panels));
}

void PanelManager::PopoutPanel() {
    // Panels destroyed behind the stack's back are dropped.
    while (!panels.empty() && !panels.back()) PopTop();
    if (panels.empty()) {
        MyLogger::Log("TK==>Panel Stack Empty");
        return;
    }
    MyLogger::Log("TK==>Panel Stack Popout " + NameOfTop(panels));
    GameObject* top = panels.back().get();
    const bool wasPopup = PopTop();
    // Only a closed panel is deactivated: one pushed twice is still open below.
    bool stillOpen = false;
    for (const auto& p : panels) stillOpen |= p.get() == top;
    if (!stillOpen) top->SetActive(false);
    // When the last page closes there is no current panel, and this does nothing.
    if (!wasPopup) ShowCurrentPage();
}

void PanelManager::Push(GameObject* panel, bool isPopup) {
    // `panels` is public and may have changed length elsewhere: missing flags are filled in as
    // ordinary pages and surplus ones cut, so the new flag lands beside its own panel.
    popups_.resize(panels.size(), false);
    panels.emplace_back(panel);
    popups_.push_back(isPopup);
}

bool PanelManager::PopTop() {
    // The stack must not be empty here, since back() needs an element; PopoutPanel checks before
    // each call.
    popups_.resize(panels.size(), false);
    const bool popup = popups_.back();
    panels.pop_back();
    popups_.pop_back();
    return popup;
}

GameObject* PanelManager::CurrentPanel() const { return panels.empty() ? nullptr : panels.back().get(); }

// The hidden page stays an active object; just its group changes, and a page without a CanvasGroup
// stays visible.
void PanelManager::HideCurrentPage(bool isPopup) {
    if (isPopup) return;
    if (GameObject* top = CurrentPanel())
        if (auto* cg = top->GetComponent<CanvasGroup>()) {
            cg->set_alpha(0.0f);
            cg->set_interactable(false);
        }
}

void PanelManager::ShowCurrentPage() {
    if (GameObject* top = CurrentPanel())
        if (auto* cg = top->GetComponent<CanvasGroup>()) {
            cg->set_alpha(1.0f);
            cg->set_interactable(true);
        }
}

}  // namespace Scripts::TamskGameKit::Manager
