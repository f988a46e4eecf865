// Runs the game from launch to shutdown: the level cycle, gold and the stored progress.
#pragma once

#include <memory>
#include <vector>

#include "effects/MaterialAnimation.h"
#include "flow/GameData.h"
#include "flow/Scene.h"
#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "ui/GoldPanel.h"
#include "ui/PanelManager.h"

using GameStatuEventHandler = engine::Event<void()>;
using GameLevelStatuEventHandler = engine::Event<void(int)>;

class GameManager : public engine::Component {
public:
    using PanelName = Scripts::TamskGameKit::Data::PanelName;

    // The registered manager (the first one made); none once it has been destroyed.
    static GameManager* Instance();

    engine::Ref<engine::Transform> UIRoot;
    engine::Ref<engine::Transform> sceneRoot;
    std::shared_ptr<Scripts::TamskGameKit::Data::PanelData> panelSheet;
    std::shared_ptr<Scripts::TamskGameKit::Data::LevelSceneData> sceneSheet;
    std::shared_ptr<Scripts::TamskGameKit::Data::GameConfig> gameConfig;
    bool isLevelFirstTap = true;
    bool isFirstGame = false;
    std::vector<engine::Ref<Scripts::TamskGameKit::UI::Utils::GoldPanel>> goldText;
    int gold = 0;
    int curLevel = 0;
    Scripts::TamskGameKit::Manager::PanelManager* panelMgr = nullptr;
    Scripts::TamskGameKit::Manager::SceneManager* sceneMgr = nullptr;

    GameStatuEventHandler OnGameFirstLoaded, OnGameLoaded, OnGameStart, OnGameExit;
    GameLevelStatuEventHandler OnLevelStart, OnLevelRestart, OnLevelComplete, OnLevelFailure, OnLevelVictory;

    void Awake() override;
    // The colour animation's question: the overlay material and animations of `gameConfig`.
    void AnswerColourAnimation(Scripts::TamskGameKit::Tools::ColourAnimationSettings& s);
    void Start() override { GameManagerInitData(); }
    void OnApplicationQuit() override { OnGameExit.Invoke(); }
    void OnDestroy() override;

    void GameManagerInitData();
    void GameManagerLoadPanel(PanelName name);
    void GameMangerGoldUpdate(int value = 0);
    void LevelVictory();
    void LevelFailed();
    void NextLevel();
    void RestartLevel();
    void Retry() { RestartLevel(); }
    void LevelStarted() {}
    void ReportSceneVictory();
    void ReportSceneFail();
    void ClearAllPrefs();

    bool isAccountSettled() const { return isAccount; }
    // The row a won level has stored as the one to play next, until NEXT LEVEL loads it; -1 otherwise.
    int advancedLevel = -1;

    static void Reflect(engine::Type<GameManager>& t);

private:
    // A stored or requested row that is not in the level table falls back to row 0.
    int ValidLevel(int index) const;
    // Instantiates the level row and loads it on the scene stack in single mode.
    void LoadLevel(int index);
    // The two halves of LoadLevel: at launch the start panel is made between them.
    engine::GameObject* MakeLevel(int index);
    void EnterLevel(engine::GameObject* level, int index);
    // Instantiates the panel of `name` from the panel table under UIRoot; stops the game when it cannot.
    engine::GameObject* MakePanel(PanelName name);
    // Closes the top panel unless it is the start panel.
    void PopUnlessStartPanel();
    // Back to waiting for the first tap: shared by the next level and a restart.
    void ReturnToStart();
    // The row after `index`; after the last row comes the first.
    int NextRow(int index) const;
    // A settled victory: stores the advance and opens the victory panel, which pays the reward.
    void SettleVictory();
    bool isAccount = false;
};
