#pragma once

#include <string>

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace tools {

// Resource paths of the start scene template and of the level table the tools read.
inline constexpr const char* kStartScenePath = "Scenes/Start";
inline constexpr const char* kLevelTablePath = "Data/LevelSceneData";

// The systems a game world starts before it loads any template: input, UI events, and physics
// (the layer names templates refer to).
void StartGameSystems(engine::World& world);

// Instantiates the start scene (cameras, light, UI root, scene root) into the world. Null when the
// template is missing or bad; the reason is logged and kept in Resources::lastError().
engine::GameObject* LoadStartScene(engine::World& world);

}  // namespace tools
