/*
 * Gets a fresh world ready for play: StartGameSystems comes first, because the templates that
 * LoadStartScene then builds refer to physics layer names.
 */
#include "tools/StartScene.h"

#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/ui/EventSystem.h"

namespace tools {

void StartGameSystems(engine::World& world) {
    world.GetSystem<engine::InputSystem>();
    world.GetSystem<engine::EventSystem>();
    world.GetSystem<engine::PhysicsSystem>();
}

engine::GameObject* LoadStartScene(engine::World& world) {
    // Instantiate gets no world argument, so the target has to be the current world by then.
    world.MakeCurrent();
    auto t = engine::Resources::Load<engine::Template>(world, kStartScenePath);
    if (!t) return nullptr;
    engine::GameObject* root = engine::Instantiate(*t);
    if (root) engine::DontDestroyOnLoad(root);
    return root;
}

}  // namespace tools
