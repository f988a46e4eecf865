// The shipped start scene launched in a test world, with the taps a player makes on it.
#pragma once

#include <sstream>
#include <string>

#include "TestWorld.h"
#include "flow/GameManager.h"
#include "path/PlayerWayLineMove.h"
#include "platform/data/Resources.h"
#include "platform/data/Settings.h"
#include "platform/physics/Physics.h"
#include "platform/ui/UI.h"
#include "tools/Game.h"
#include "tools/StartScene.h"
#include "ui/LevelPanels.h"
#include "ui/PanelManager.h"

namespace testing_support {

class LaunchedGame : public TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        tools::RegisterAllTypes();
    }
    // Starts the game at level row `row` (0: Level 1) and waits out the start panel's show clip.
    void Launch(int row = 0) {
        engine::Settings::SetInt("CurrentLevel", row);
        LaunchStored();
    }
    // Starts the game on what the settings hold, as a relaunch does.
    void LaunchStored() {
        world->GetSystem<engine::PhysicsSystem>();
        world->GetSystem<engine::EventSystem>();
        ASSERT_NE(tools::LoadStartScene(*world), nullptr) << engine::Resources::lastError();
        StepSeconds(0.5);
        ASSERT_NE(GameManager::Instance(), nullptr);
    }
    engine::GameObject* Named(const std::string& name) {
        engine::GameObject* go = nullptr;
        for (engine::RectTransform* r : world->FindObjectsOfType<engine::RectTransform>())
            if (r->gameObject()->name() == name) go = r->gameObject();
        return go;
    }
    engine::Vector2 CentreOf(const std::string& name) {
        engine::GameObject* go = Named(name);
        EXPECT_NE(go, nullptr) << name;
        if (!go) return {};
        const engine::Rect r = go->GetComponent<engine::RectTransform>()->GetScreenRect();
        return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    }
    // A press and release in the middle of the named object's screen rectangle, then a frame.
    void ClickOn(const std::string& name) {
        Click(CentreOf(name));
        StepFrames(1);
    }
    void TapToStart() {
        ClickOn("TapToStart");
        StepFrames(2);
    }
    // A drag on open ground (low on the screen, under any card): down, `dx` pixels sideways in steps, up.
    void DragSideways(float dx, int steps = 4) {
        engine::Vector2 at((float)world->screenWidth * 0.4f, (float)world->screenHeight * 0.12f);
        PointerDown(at);
        for (int i = 1; i <= steps; ++i) PointerMove({at.x + dx * (float)i / (float)steps, at.y});
        PointerUp({at.x + dx, at.y});
    }
    PlayerWayLineMove* Runner() {
        auto* root = Scripts::TamskGameKit::Manager::SceneManager::Instance().currentSceneRoot.get();
        return root ? root->GetComponentInChildren<PlayerWayLineMove>() : nullptr;
    }
    // What the player sees of the panels: the stack, and each panel's and group's state, leaving
    // out the groups under `skip` (a pop-up made on its first opening).
    template <class... Skip>
    std::string Shown() {
        std::ostringstream s;
        for (const auto& p : Scripts::TamskGameKit::Manager::PanelManager::Instance().panels)
            s << (p ? p->name() : "gone") << " ";
        s << "|";
        for (engine::CanvasGroup* g : world->FindObjectsOfType<engine::CanvasGroup>(true)) {
            if ((g->GetComponentInParent<Skip>() || ...)) continue;
            s << " " << g->gameObject()->name() << ":" << g->gameObject()->activeInHierarchy() << "/" << g->alpha() << "/"
              << g->interactable() << "/" << g->blocksRaycasts();
        }
        return s.str();
    }
};

}  // namespace testing_support
