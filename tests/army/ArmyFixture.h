// An army in a test world over the shipped data: the army object with its framing group, total
// display, effect spawner and fallen-soldier place, and soldiers made from the shipped templates.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "support/GameWorld.h"
#include "army/LevelUpdater.h"
#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "army/ParticleManager.h"
#include "combat/HealthObject.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "platform/physics/Physics.h"
#include "platform/render/ParticleSystem.h"

namespace testing_support {

class ArmyTest : public GameWorld {
protected:
    using LevelUpdater = Scripts::TamskGameKit::Tools::LevelUpdater;
    using CharacterType = Scripts::TamskGameKit::Tools::CharacterType;

    void SetUp() override {
        GameWorld::SetUp();
        level = engine::GameObject::Create("Level");
        framing = engine::GameObject::Create("Framing", level->transform())->AddComponent<engine::FramingGroup>();
        fallen = engine::GameObject::Create("Fallen", level->transform());
        auto* fx = engine::GameObject::Create("Effects", level->transform())->AddComponent<ParticleManager>();
        fx->mergeEffect = engine::Resources::Load<engine::Template>("Pieces/ArmyMergeEffect");
        hudObj = engine::Instantiate(engine::Resources::Load<engine::Template>("Pieces/ArmyTotal"), level->transform());
        hud = hudObj->GetComponent<LevelHUD>();
        armyObj = engine::GameObject::Create("Army", level->transform());
        army = armyObj->AddComponent<ModelParent>();
        army->targetGroup = framing;
        army->sceneParent = fallen->transform();
        army->levelHUD = hud;
        hud->moveTaget = armyObj->transform();
    }

    // A soldier of the army (listed, framed, child of the army object) at a local position.
    ModelChild* Member(const std::string& unit, engine::Vector3 local, const std::string& extra = "") {
        engine::GameObject* go = Make(unit, armyObj->transform(), extra);
        go->transform()->set_localPosition(local);
        go->GetComponent<ModelChild>()->isOnQuene = true;
        army->childList.emplace_back(go);
        framing->AddMember(go->transform(), 1, 1);
        return go->GetComponent<ModelChild>();
    }
    // A stray standing in the level.
    ModelChild* Stray(const std::string& unit, engine::Vector3 pos, const std::string& extra = "") {
        engine::GameObject* go = Make(unit, level->transform(), extra);
        go->transform()->set_position(pos);
        return go->GetComponent<ModelChild>();
    }
    engine::GameObject* Make(const std::string& unit, engine::Transform* parent, const std::string& extra) {
        auto t = engine::Resources::Load<engine::Template>("Units/" + unit);
        EXPECT_TRUE(t) << engine::Resources::lastError();
        engine::GameObject* go = engine::Instantiate(t, parent);
        if (!extra.empty()) go->GetComponent<LevelUpdater>()->extra = extra;
        return go;
    }
    // "MeleeSoldier 2" for every present soldier in childList, in order.
    std::vector<std::string> Listed() const {
        std::vector<std::string> out;
        for (auto& r : army->childList)
            if (auto* go = r.get()) {
                auto* u = go->GetComponent<LevelUpdater>();
                out.push_back(Scripts::TamskGameKit::Tools::CharacterTypeName(u->type) + " " + std::to_string(u->level));
            }
        return out;
    }
    // The same, order aside (where merges finish in either order).
    std::vector<std::string> ListedSorted() const {
        std::vector<std::string> out = Listed();
        std::sort(out.begin(), out.end());
        return out;
    }
    int ArmyChildren() const { return armyObj->transform()->childCount(); }
    std::string HudText() const { return hud->levelText->text; }

    engine::GameObject* level = nullptr;
    engine::GameObject* armyObj = nullptr;
    engine::GameObject* fallen = nullptr;
    engine::GameObject* hudObj = nullptr;
    ModelParent* army = nullptr;
    LevelHUD* hud = nullptr;
    engine::FramingGroup* framing = nullptr;
};

}  // namespace testing_support
