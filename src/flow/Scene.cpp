/*
 * Carries level roots from loading to their outcome. LoadScene quits the old roots, enters the new
 * one and then records it as current. On entry an OriginScene binds its outcome events to the
 * manager, so raising OnLevelPassed and calling SceneSuccess both end in
 * GameManager::LevelVictory. Pause and resume act on the time scale of the whole world.
 */
#include "flow/Scene.h"

#include "flow/GameManager.h"
#include "kit/LoggerSTD/MyLogger.h"

using namespace engine;

namespace Scripts::TamskGameKit::Scene {

void BaseScene::OnLoadScene() { OnSceneLoaded.Invoke(); }
void BaseScene::OnEnterScene() { OnSceneEnter.Invoke(); }

void BaseScene::OnQuitScene() {
    // Raised before Destroy, so handlers still find the level in place.
    OnSceneQuit.Invoke();
    Destroy(gameObject());
}

void BaseScene::OnPauseScene() {
    world().timeScale = 0.0f;
    OnScenePause.Invoke();
}

void BaseScene::OnResumeScene() {
    // Returns to 1 whatever the scale was before the pause.
    world().timeScale = 1.0f;
    OnSceneResume.Invoke();
}

void BaseScene::Reflect(Type<BaseScene>& t) {
    t.base<Component>()
        .field("levelName", &BaseScene::levelName)
        .method("OnLoadScene", &BaseScene::OnLoadScene)
        .method("OnPauseScene", &BaseScene::OnPauseScene)
        .method("OnResumeScene", &BaseScene::OnResumeScene);
}

void OriginScene::OnEnterScene() {
    BaseScene::OnEnterScene();
    // The outcome goes to the manager registered now; earlier handlers are replaced.
    GameManager* gm = GameManager::Instance();
    // Cleared even when there is no manager, so a root entered twice does not report its outcome
    // twice.
    OnLevelPassed.Clear();
    OnLevelFailed.Clear();
    OnLevelStarted.Clear();
    if (!gm) return;
    OnLevelPassed.Add<&GameManager::LevelVictory>(gm);
    OnLevelFailed.Add<&GameManager::LevelFailed>(gm);
    OnLevelStarted.Add<&GameManager::LevelStarted>(gm);
}

void OriginScene::SceneStart() {
    if (GameManager* gm = GameManager::Instance()) gm->LevelStarted();
}
void OriginScene::SceneSuccess() {
    if (GameManager* gm = GameManager::Instance()) gm->LevelVictory();
}
void OriginScene::SceneFail() {
    if (GameManager* gm = GameManager::Instance()) gm->LevelFailed();
}

void OriginScene::Reflect(Type<OriginScene>& t) {
    t.base<BaseScene>()
        .field("camera_scene", &OriginScene::camera_scene)
        .method("SceneStart", &OriginScene::SceneStart)
        .method("SceneSuccess", &OriginScene::SceneSuccess)
        .method("SceneFail", &OriginScene::SceneFail);
}

}  // namespace Scripts::TamskGameKit::Scene

namespace Scripts::TamskGameKit::Manager {

using LoggerSTD::MyLogger;
using Scene::BaseScene;

bool SceneManager::LoadScene(const std::string& key, BaseScene* scene, bool isSingle) {
    if (!scene) return false;
    // Quitting the old roots runs their handlers, which might destroy the new one; the Ref lets
    // the check below notice that.
    Ref<BaseScene> incoming(scene);
    if (isSingle) {
        if (BaseScene* cur = currentSceneRoot.get()) {
            // Entries are erased by the root's own key, so a root should be loaded under its
            // SceneKey(), as GameManager does.
            sceneDict.erase(cur->SceneKey());
            cur->OnQuitScene();
            // The current root is the last entry; taking it off here keeps the loop below from
            // quitting it again.
            if (!scenes.empty()) scenes.pop_back();
        }
        // Quit from the top of the stack down.
        while (!scenes.empty()) {
            Ref<BaseScene> top = scenes.back();
            scenes.pop_back();
            if (BaseScene* s = top.get()) {
                s->OnQuitScene();
                sceneDict.erase(s->SceneKey());
            }
        }
    }
    if (!incoming) return false;
    scene->OnEnterScene();
    // Written after the old entries are erased: OriginScene roots share the key "originScene", so
    // an earlier entry would go with the old level.
    sceneDict[key] = incoming;
    scenes.push_back(incoming);
    currentSceneRoot = incoming;
    MyLogger::Log("Load Scene Success " + scene->gameObject()->name());
    return true;
}

}  // namespace Scripts::TamskGameKit::Manager
