// Level scene roots and the stack that loads them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"

namespace Scripts::TamskGameKit::Scene {

using SceneEventHandler = engine::Event<void()>;

// Base of a scene root: its lifecycle events and its key.
class BaseScene : public engine::Component {
public:
    SceneEventHandler OnSceneLoaded, OnSceneEnter, OnSceneQuit, OnScenePause, OnSceneResume;
    std::string levelName = "Jail";

    virtual std::string SceneKey() const { return levelName; }
    virtual void OnLoadScene();
    virtual void OnEnterScene();
    // Raises OnSceneQuit, then destroys the root with the whole level under it (end of frame).
    virtual void OnQuitScene();
    virtual void OnPauseScene();
    virtual void OnResumeScene();

    static void Reflect(engine::Type<BaseScene>& t);
};

using LevelEventHandler = engine::Event<void()>;

// The root of every level: binds the level's outcome to the game manager and holds the level camera.
class OriginScene : public BaseScene {
public:
    static inline const std::string sceneKey = "originScene";
    engine::Ref<engine::Camera> camera_scene;
    LevelEventHandler OnLevelPassed, OnLevelFailed, OnLevelPaused, OnLevelStarted;

    std::string SceneKey() const override { return sceneKey; }
    void OnEnterScene() override;
    void SceneStart();
    void SceneSuccess();
    void SceneFail();

    static void Reflect(engine::Type<OriginScene>& t);
};

}  // namespace Scripts::TamskGameKit::Scene

namespace Scripts::TamskGameKit::Manager {

// Keeps the loaded scene roots; a single-mode load quits and destroys every root loaded before.
class SceneManager {
public:
    static SceneManager& Instance() { return engine::World::Current()->Service<SceneManager>(); }

    engine::Ref<Scene::BaseScene> currentSceneRoot;
    std::vector<engine::Ref<Scene::BaseScene>> scenes;  // the current root last
    std::map<std::string, engine::Ref<Scene::BaseScene>> sceneDict;

    bool LoadScene(const std::string& key, Scene::BaseScene* scene, bool isSingle = true);
};

}  // namespace Scripts::TamskGameKit::Manager
