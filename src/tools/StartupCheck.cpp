#include "tools/StartupCheck.h"

#include <memory>
#include <set>
#include <vector>

#include "tools/HeldLog.h"
#include "tools/LevelCheck.h"
#include "tools/StartScene.h"
#include "army/LevelUpManager.h"
#include "army/LevelUpSheetData.h"
#include "flow/GameData.h"
#include "flow/GameManager.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "platform/physics/Physics.h"

namespace tools {

namespace {

using Scripts::TamskGameKit::Data::PanelName;

std::string TableFile(engine::World& w, const engine::Asset* table) {
    return engine::Resources::ResolvePath(w, table->assetPath, ".json");
}

std::string Check(engine::World& w) {
    auto& res = w.Service<engine::Resources>();
    // Everything is built under an inactive holder, so no component wakes and no game code runs.
    engine::GameObject* holder = engine::GameObject::Create("StartupCheck");
    holder->SetActive(false);
    auto start = engine::Resources::Load<engine::Template>(w, kStartScenePath);
    if (!start) return engine::Resources::lastError();
    if (!engine::Instantiate(*start, holder->transform())) return engine::Resources::lastError();

    // The tables of the manager: rows the cycle needs, and level rows that name a template.
    std::set<const engine::Template*> levels;
    for (GameManager* gm : w.FindObjectsOfType<GameManager>(true)) {
        if (!gm->panelSheet) return start->file + ": GameManager.panelSheet: no panel table";
        if (!gm->sceneSheet) return start->file + ": GameManager.sceneSheet: no level table";
        const std::string panels = TableFile(w, gm->panelSheet.get());
        // Every panel a tap can open: a missing row would end the game at that tap instead of here.
        for (PanelName n : Scripts::TamskGameKit::Data::kOpenedPanels)
            if (std::string problem = Scripts::TamskGameKit::Data::PanelData::RowProblem(gm->panelSheet.get(), n);
                !problem.empty())
                return panels + ": " + problem;
        const auto& rows = gm->sceneSheet->Table;
        if (rows.empty()) return TableFile(w, gm->sceneSheet.get()) + ": Table: the level table has no rows";
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i].prefeb)
                return TableFile(w, gm->sceneSheet.get()) + ": Table[" + std::to_string(i) +
                       "]: the row has no level template (\"prefeb\" is missing or null)";
            levels.insert(rows[i].prefeb.get());
        }
    }

    // The level-up table, which levels read by path, when the data has one.
    if (!engine::Resources::FindFile(w, Scripts::TamskGameKit::Manager::LevelUpManager::kSheetPath, {".json"}).empty() &&
        !engine::Resources::Load<Scripts::TamskGameKit::Data::LevelUpSheetData>(
            w, Scripts::TamskGameKit::Manager::LevelUpManager::kSheetPath))
        return engine::Resources::lastError();

    // Every other template reached so far (panels, their parts) is built too, until nothing new
    // turns up: a template's content is only checked when it is built.
    std::set<const engine::Template*> built{start.get()};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& a : res.Cached()) {
            auto* t = dynamic_cast<const engine::Template*>(a.get());
            if (!t || levels.count(t) || !built.insert(t).second) continue;
            grew = true;
            if (!engine::Instantiate(*t, holder->transform())) return engine::Resources::lastError();
        }
    }
    return "";
}

// Runs `check` in a world of its own over `dataRoot`. Its log is held back from the console (the
// caller prints the one line that matters) and the caller's world is current again afterwards.
template <class F>
std::string InScratchWorld(const std::string& dataRoot, F&& check) {
    engine::World::CurrentScope restore;
    HeldLog held;
    engine::WorldOptions o;
    o.dataRoot = dataRoot;
    engine::World w(o);
    w.MakeCurrent();
    std::string problem = check(w);
    w.DestroyAll();
    return problem;
}

}  // namespace

std::string CheckStartAssets(const std::string& dataRoot) {
    return InScratchWorld(dataRoot, [](engine::World& w) {
        w.GetSystem<engine::PhysicsSystem>();  // layer names, which templates use
        return Check(w);
    });
}

std::string CheckLevelsAtLaunch(const std::string& dataRoot) {
    return InScratchWorld(dataRoot, [](engine::World& w) {
        StartGameSystems(w);
        // A scene without levels (a test scene, a viewer) has nothing to check here.
        if (engine::Resources::FindFile(w, kLevelTablePath, {".json"}).empty()) return std::string();
        std::vector<CheckProblem> found = CheckShippedLevels(w);
        return found.empty() ? std::string() : found.front().Line();
    });
}

}  // namespace tools
