// The four panels of the level cycle: start, game, victory, failure.
#pragma once

#include "combat/BlockHPBar.h"
#include "flow/GameData.h"
#include "platform/anim/Animator.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "ui/BasePanel.h"
#include "ui/GoldPanel.h"

namespace Scripts::TamskGameKit::UI::Panel {

using Data::PanelName;

class MainMenuPanel : public BasePanel<MainMenuPanel> {
public:
    static constexpr PanelName panelName = PanelName::MainMenu;
    engine::Ref<engine::GameObject> tapToStartButton;

    engine::CanvasGroup* Canvas();
    engine::Animator* My_Animator();
    void InitData() override {}
    void OnTapToStartPressed();

    static void Reflect(engine::Type<MainMenuPanel>& t);

private:
    engine::Ref<engine::CanvasGroup> canvas;
    engine::Ref<engine::Animator> animator;
};

class GamePanel : public BasePanel<GamePanel> {
public:
    static constexpr PanelName panelName = PanelName::Game;
    // The wall's health bar; a wall binds it at its first hit.
    engine::Ref<Tools::BlockHPBar> hpBar;
    // The boss's health bar, in the wall bar's style; the two never show at once.
    engine::Ref<Tools::BlockHPBar> bossBar;

    void InitData() override {}
    // A level starts without a wall bar: one left over from the last level must not show.
    void OnEnable() override;
    // A new level (the next one, or the same again after a retry) entered while the panel stays
    // open: no wall bar, and the level's own name and hint.
    void ShowLevel();
    // Binds one bar to `health` and hides the other at once.
    void ShowWallBar(Tools::HealthObject* health);
    void ShowBossBar(Tools::HealthObject* health);
    void OnBtnVictoryClicked();
    void OnBtnFailureClicked();

    void CheckData(engine::DataReport& report) const;

    static void Reflect(engine::Type<GamePanel>& t);

private:
    void HideWallBar();
    static void HideBar(Tools::BlockHPBar* bar);
};

class VictoryPanel : public BasePanel<VictoryPanel> {
public:
    static constexpr PanelName panelName = PanelName::Victory;
    engine::Ref<Utils::GoldPanel> goldText;
    int accountGold = 100;

    // Each showing pays the level reward.
    void OnEnable() override;
    void OnNextLevelClicked();

    static void Reflect(engine::Type<VictoryPanel>& t);
};

class FailurePanel : public BasePanel<FailurePanel> {
public:
    static constexpr PanelName panelName = PanelName::Failure;

    void OnRetryClicked();

    static void Reflect(engine::Type<FailurePanel>& t);
};

// A developer aid: the object shows only when the game was started with --debug.
class DebugBuildOnly : public engine::Component {
public:
    static inline bool shown = false;
    void OnEnable() override;
    static void Reflect(engine::Type<DebugBuildOnly>& t) { t.base<engine::Component>(); }
};

// Level data on a level's root: the short line the game panel shows while the level plays.
class LevelHint : public engine::Component {
public:
    std::string hint;
    static void Reflect(engine::Type<LevelHint>& t) { t.base<engine::Component>().field("hint", &LevelHint::hint); }
};

// On the game panel: the name of the level under way ("Level 7", "Puzzle 1", from its row's scene
// key) and that level's hint, or `defaultHint` when it gives none; shown as the panel opens and
// each time a level is entered.
class LevelInfo : public engine::Component {
public:
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Text> hintText;
    std::string defaultHint = "Drag to steer your army";

    void OnEnable() override { Refresh(); }
    void Refresh();
    static void Reflect(engine::Type<LevelInfo>& t);
};

}  // namespace Scripts::TamskGameKit::UI::Panel
