/*
 * Makes the world current before loading the start template, keeps the instantiated root across
 * scene loads, and returns null if loading or instantiating fails.
 */
#include "app/StartScene.h"

#include "platform/core/World.h"
#include "platform/data/Resources.h"
#include "platform/data/Template.h"

namespace app {

engine::GameObject* LoadStartScene(engine::World& world) {
    world.MakeCurrent();
    auto t = engine::Resources::Load<engine::Template>(world, kStartScenePath);
    if (!t) return nullptr;
    engine::GameObject* root = engine::Instantiate(*t);
    if (root) engine::DontDestroyOnLoad(root);
    return root;
}

}  // namespace app
