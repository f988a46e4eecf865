// A level's army for the benchmarks: soldiers from the shipped unit templates under an army that
// sways from side to side as a player's drag does, with its effects and framing, on a level with
// what the shipped levels have under an army: a ground that is drawn, not collided with (soldiers
// fly no gravity), and a camera looking on.
#pragma once

#include "GameWorld.h"

#include <chrono>
#include <cmath>
#include <memory>

#include "army/ModelChild.h"
#include "army/ModelParent.h"
#include "army/ParticleManager.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "platform/framing/FramingGroup.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

namespace bench {

constexpr float kFrame = 1.0f / 60.0f;

// Steers the army from side to side, as a player's drag does.
struct Sway : engine::Component {
    void Update() override {
        transform()->set_position({2.0f * std::sin((float)world().time()), 0, transform()->position().z});
    }
};

struct ArmyLevel {
    explicit ArmyLevel(int soldiers) {
        using namespace engine;
        world = MakeGameWorld();
        GameObject* level = GameObject::Create("Level");
        GameObject* ground = GameObject::Create("Ground", level->transform());
        ground->transform()->set_position({0, -0.5f, 0});
        ground->transform()->set_localScale({40, 1, 160});
        ground->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Cube);
        ground->AddComponent<MeshRenderer>()->set_sharedMaterial(Resources::Load<Material>(*world, "Materials/Ground"));
        GameObject* camera = GameObject::Create("Camera", level->transform());
        camera->set_tag("MainCamera");
        camera->transform()->set_position({0, 14, -16});
        camera->transform()->set_rotation(Quaternion::Euler(40, 0, 0));
        this->camera = camera->AddComponent<Camera>();
        auto* fx = GameObject::Create("Effects", level->transform())->AddComponent<ParticleManager>();
        fx->mergeEffect = Resources::Load<Template>(*world, "Pieces/ArmyMergeEffect");
        framing = GameObject::Create("Framing", level->transform())->AddComponent<FramingGroup>();
        GameObject* a = GameObject::Create("Army", level->transform());
        army = a->AddComponent<ModelParent>();
        army->targetGroup = framing;
        army->sceneParent = level->transform();
        a->AddComponent<Sway>();
        // No level-2 melee soldier: a merged level-1 pair stays a level-2 soldier, no chain follows.
        const char* kinds[] = {"Units/MeleeSoldier1", "Units/RangedSoldier1", "Units/MeleeSoldier3", "Units/RangedSoldier2"};
        // Ten across, 0.75 apart: neighbours stand clear.
        for (int i = 0; i < soldiers; ++i) AddMember(kinds[i % 4], {-3.4f + 0.75f * float(i % 10), 0, -0.75f * float(i / 10)});
        for (int i = 0; i < 30; ++i) world->Step(kFrame);
    }
    ~ArmyLevel() {
        world->MakeCurrent();
        world->DestroyAll();
    }
    engine::GameObject* AddMember(const char* unit, engine::Vector3 local) {
        using namespace engine;
        GameObject* s = Instantiate(Resources::Load<Template>(*world, unit), army->transform());
        s->transform()->set_localPosition(local);
        s->GetComponent<ModelChild>()->isOnQuene = true;
        army->childList.emplace_back(s);
        framing->AddMember(s->transform(), 1, 1);
        return s;
    }
    // One frame; its wall time in seconds.
    double Step() {
        world->MakeCurrent();
        auto t0 = std::chrono::steady_clock::now();
        world->Step(kFrame);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    std::unique_ptr<engine::World> world;
    ModelParent* army = nullptr;
    engine::FramingGroup* framing = nullptr;
    engine::Camera* camera = nullptr;
};

}  // namespace bench
