// A world with the game's types registered and the shipped configuration (overlay template, flashes).
#pragma once

#include "support/GameWorld.h"
#include "effects/MaterialAnimation.h"
#include "platform/render/Renderer.h"

namespace testing_support {

class EffectsTest : public GameWorld {
protected:
    // An object with a mesh renderer holding `slots` plain materials.
    engine::MeshRenderer* RendererObject(const std::string& name, int slots = 1) {
        auto* go = engine::GameObject::Create(name);
        auto* r = go->AddComponent<engine::MeshRenderer>();
        std::vector<std::shared_ptr<engine::Material>> mats;
        for (int i = 0; i < slots; ++i) mats.push_back(std::make_shared<engine::Material>("Standard"));
        r->set_sharedMaterials(mats);
        return r;
    }
};

}  // namespace testing_support
