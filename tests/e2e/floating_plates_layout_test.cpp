// Every runner level played by the winning bot, frame by frame: no floating plate (the boss's, a
// total over a group of units) shows where the game panel shows something (the level's name and
// hint, a bar, the run's progress).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>

#include "TestWorld.h"
#include "app/RunExe.h"
#include "army/ModelParent.h"
#include "combat/Enemy.h"
#include "ui/LevelHUD.h"
#include "flow/GameManager.h"
#include "flow/SaveKey.h"
#include "nlohmann/json.hpp"
#include "platform/data/Resources.h"
#include "platform/data/Settings.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/UI.h"
#include "tools/Bot.h"
#include "tools/Game.h"
#include "tools/GameBot.h"
#include "tools/StartScene.h"
#include "ui/LevelPanels.h"

using namespace engine;
using namespace Scripts::TamskGameKit;
using UI::Panel::GamePanel;
using UI::Panel::VictoryPanel;

namespace {

// Rows (0-based) of the level table whose level carries a path runner, with their scene keys.
std::vector<std::pair<int, std::string>> RunnerRows() {
    const std::string data = testing_support::SourceDir() + "/data/Resources/";
    auto table = nlohmann::json::parse(testing_support::ReadAll(data + "Data/LevelSceneData.json"));
    std::vector<std::pair<int, std::string>> rows;
    int row = 0;
    for (auto& r : table["Table"]) {
        const std::string file = data + r["prefeb"]["template"].get<std::string>() + ".json";
        if (testing_support::ReadAll(file).find("\"PlayerWayLineMove\"") != std::string::npos)
            rows.emplace_back(row, r["sceneKey"].get<std::string>());
        ++row;
    }
    return rows;
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class FloatingPlatesLayoutE2E : public testing_support::TestWorld {};

TEST_F(FloatingPlatesLayoutE2E, NoFloatingPlateStandsUnderWhatTheGamePanelShows) {
    const auto rows = RunnerRows();
    ASSERT_GE(rows.size(), 4u);
    tools::RegisterAllTypes();
    tools::UseGameBot(tools::GameBotPlan{});
    for (const auto& [row, key] : rows) {
        SCOPED_TRACE(key);
        ReopenWorld();
        world->GetSystem<EventSystem>();
        Settings::SetInt(SaveKey::CurrentLevel, row);
        ASSERT_NE(tools::LoadStartScene(*world), nullptr) << Resources::lastError();
        tools::BotDriver driver(*world);
        int shown = 0, bossShown = 0, under = 0;
        std::ostringstream first;
        for (int frame = 0; frame < 60 * 300 && !VictoryPanel::Instance(); ++frame) {
            driver.BeforeFrame(*world);
            world->Step(1.0f / 60.0f);
            GamePanel* panel = GamePanel::Instance();
            ModelParent* army = ModelParent::Instance.get();
            Camera* cam = Camera::main();
            if (!panel || !army || !cam) continue;
            auto* group = panel->GetComponent<CanvasGroup>();
            if (!panel->gameObject()->activeInHierarchy() || (group && group->alpha() < 0.01f)) continue;
            // The floating plates: the boss's and every total over a group of units.
            std::vector<CanvasGroup*> plates;
            if (army->boss && army->boss->cg) plates.push_back(army->boss->cg.get());
            for (LevelHUD* hud : world->FindObjectsOfType<LevelHUD>())
                if (hud->cg) plates.push_back(hud->cg.get());
            for (CanvasGroup* plate : plates) {
                Text* label = plate->GetComponentInChildren<Text>();
                // What is seen of it: every group between the plate and its label.
                if (!label || !label->gameObject()->activeInHierarchy() ||
                    CanvasGroup::EffectOn(label->gameObject()).alpha < 0.01f)
                    continue;
                // The plate's rectangle on the screen, from its four world corners.
                float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
                bool inFront = true;
                for (const Vector3& c : plate->GetComponent<RectTransform>()->GetWorldCorners()) {
                    const Vector3 sp = cam->WorldToScreenPoint(c);
                    inFront = inFront && sp.z > cam->nearClipPlane;
                    x0 = std::min(x0, sp.x), y0 = std::min(y0, sp.y), x1 = std::max(x1, sp.x), y1 = std::max(y1, sp.y);
                }
                const Rect plateRect{x0, y0, x1 - x0, y1 - y0};
                if (!inFront || !Overlap(plateRect, Rect{0, 0, (float)Screen::width(), (float)Screen::height()})) continue;
                ++shown;
                if (label->text == "BOSS") ++bossShown;
                // Whatever the panel shows: the level's name and hint, a bar, the run's progress.
                for (Graphic* t : panel->GetComponentsInChildren<Graphic>()) {
                    if (CanvasGroup::EffectOn(t->gameObject()).alpha < 0.01f || t->color.a < 0.01f) continue;
                    const Rect r = t->GetComponent<RectTransform>()->GetScreenRect();
                    if (!Overlap(plateRect, r)) continue;
                    if (under++ == 0)
                        first << "at " << frame / 60.0f << " s the plate \"" << label->text << "\" of "
                              << plate->transform()->root()->gameObject()->name() << " (" << x0 << ".." << x1 << ", " << y0
                              << ".." << y1 << ") stands under " << t->gameObject()->name() << " (" << r.x << ".."
                              << r.x + r.width << ", " << r.y << ".." << r.y + r.height << ")";
                    break;
                }
            }
        }
        EXPECT_NE(VictoryPanel::Instance(), nullptr) << "the bot wins the level";
        EXPECT_GT(bossShown, 0) << "the boss's plate is seen on the way";
        EXPECT_EQ(under, 0) << under << " of " << shown << " frames; first " << first.str();
    }
}

}  // namespace
