// Shared set-up for the road hazard tests: the game's types, soldiers with health, shipped pieces.
#pragma once

#include <string>

#include "support/GameWorld.h"
#include "combat/HealthObject.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "platform/physics/Physics.h"

namespace testing_support {

class HazardTest : public GameWorld {
protected:
    // A soldier as the army's templates make it: tagged "Player", a body without gravity, a capsule.
    Scripts::TamskGameKit::Tools::HealthObject* Soldier(const std::string& name, engine::Vector3 pos, int hp = 7,
                                                       const std::string& tag = "Player") {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->set_tag(tag);
        go->set_layer(world->NameToLayer("Soldier"));
        go->transform()->set_position(pos);
        auto* rb = go->AddComponent<engine::Rigidbody>();
        rb->set_useGravity(false);
        auto* c = go->AddComponent<engine::CapsuleCollider>();
        c->set_radius(0.3f);
        c->set_height(1.6f);
        c->set_center({0, 0.8f, 0});
        auto* h = go->AddComponent<Scripts::TamskGameKit::Tools::HealthObject>();
        h->hp = hp;
        h->maxHp = hp;
        return h;
    }

    engine::GameObject* Piece(const std::string& path, engine::Vector3 pos = {}) {
        auto t = engine::Resources::Load<engine::Template>(*world, path);
        engine::GameObject* go = t ? engine::Instantiate(t, pos, engine::Quaternion::identity()) : nullptr;
        EXPECT_NE(go, nullptr) << path << ": " << engine::Resources::lastError();
        return go;
    }
};

}  // namespace testing_support
